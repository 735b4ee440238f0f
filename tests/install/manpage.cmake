# Keeps a man page in step with its program: every option that <program> --help lists is in the page's
# OPTIONS section, every option that section names is one that --help lists, and groff formats the page
# without a warning. With COMMANDS, the same for the options of `<program> COMMAND --help` and the page's
# COMMANDS section, which names every command, as its EXAMPLES section shows each.
# -DPROGRAM=<program> -DPAGE=<man page source> [-DCOMMANDS=<comma-separated commands>]

# The options named in a text: long ones anywhere, short ones where an option list gives them ("-h, --help").
function(options_in text out)
  string(REGEX MATCHALL "--[a-z0-9][a-z0-9-]*[a-z0-9]" long "${text}")
  string(REGEX MATCHALL "(^|\n)[ \t]*-[a-zA-Z]," short "${text}")
  list(TRANSFORM short REPLACE "^[\n \t]*(-[a-zA-Z]),$" "\\1")
  set(all ${long} ${short})
  list(REMOVE_DUPLICATES all)
  list(SORT all)
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# The options a page's section names: long ones anywhere, short ones in an option list.
function(section_options section out)
  # In roff a minus sign is written \- ; the options read as typed once that is undone.
  string(REPLACE "\\-" "-" text "${section}")
  options_in("${text}" options)
  # Short options stand in an option list of the page as ".BR \-h "," \-\-help".
  string(REGEX MATCHALL "\n\\.BR -[a-zA-Z] \"," short "${text}")
  list(TRANSFORM short REPLACE "^\n\\.BR (-[a-zA-Z]) \",$" "\\1")
  list(APPEND options ${short})
  list(REMOVE_DUPLICATES options)
  set(${out} ${options} PARENT_SCOPE)
endfunction()

execute_process(COMMAND "${PROGRAM}" --help RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${status}):\n${help}${err}")
endif()
options_in("${help}" help_options)
if(NOT help_options)
  message(FATAL_ERROR "${PROGRAM} --help lists no option:\n${help}")
endif()

file(READ "${PAGE}" page)
if(NOT page MATCHES "\n\\.SH OPTIONS\n(.*)")
  message(FATAL_ERROR "${PAGE} has no OPTIONS section")
endif()
string(REGEX REPLACE "\n\\.SH .*" "" options_section "${CMAKE_MATCH_1}")
section_options("${options_section}" page_options)

set(missing ${help_options})
list(REMOVE_ITEM missing ${page_options})
set(unknown ${page_options})
list(REMOVE_ITEM unknown ${help_options})
if(missing OR unknown)
  message(FATAL_ERROR "${PAGE} is out of step with ${PROGRAM} --help.\n"
    "Options of --help missing from the page: ${missing}\nOptions of the page unknown to --help: ${unknown}")
endif()


if(COMMANDS)
  string(REPLACE "," ";" commands "${COMMANDS}")
  if(NOT page MATCHES "\n\\.SH COMMANDS\n(.*)")
    message(FATAL_ERROR "${PAGE} has no COMMANDS section")
  endif()
  string(REGEX REPLACE "\n\\.SH .*" "" commands_section "${CMAKE_MATCH_1}")
  string(REGEX REPLACE ".*\n\\.SH EXAMPLES\n" "" examples "${page}")
  string(REPLACE "\\-" "-" examples "${examples}")
  set(command_options "")
  foreach(command ${commands})
    execute_process(COMMAND "${PROGRAM}" ${command} --help RESULT_VARIABLE status OUTPUT_VARIABLE help
      ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${PROGRAM} ${command} --help failed (${status}):\n${help}${err}")
    endif()
    options_in("${help}" options)
    list(APPEND command_options ${options})
    if(NOT commands_section MATCHES "\n\\.BI? ${command}( |\n)")
      message(FATAL_ERROR "The COMMANDS section of ${PAGE} does not name ${command}")
    endif()
    if(NOT examples MATCHES "\nponteva ${command} ")
      message(FATAL_ERROR "The EXAMPLES section of ${PAGE} shows no ${command}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES command_options)
  section_options("${commands_section}" page_command_options)
  set(missing ${command_options})
  list(REMOVE_ITEM missing ${page_command_options})
  set(unknown ${page_command_options})
  list(REMOVE_ITEM unknown ${command_options})
  if(missing OR unknown)
    message(FATAL_ERROR "The COMMANDS section of ${PAGE} is out of step with the commands' --help.\n"
      "Options of the commands missing from it: ${missing}\nOptions it names that no command takes: ${unknown}")
  endif()
  list(LENGTH commands count)
  message(STATUS "${count} commands, all documented with their options: ${command_options}")
endif()

execute_process(COMMAND groff -man -ww -z "${PAGE}" RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR warnings)
  message(FATAL_ERROR "groff finds fault with ${PAGE}:\n${warnings}")
endif()
list(LENGTH help_options count)
message(STATUS "${count} options, all documented: ${help_options}")
