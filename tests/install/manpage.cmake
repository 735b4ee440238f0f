# Keeps a man page in step with its program: every option that <program> --help lists is in the page's
# OPTIONS section, every option that section names is one that --help lists, and groff formats the page
# without a warning.
# -DPROGRAM=<program> -DPAGE=<man page source>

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
# In roff a minus sign is written \- ; the options read as typed once that is undone.
string(REPLACE "\\-" "-" page_text "${options_section}")
options_in("${page_text}" page_options)
# Short options stand in an option list of the page as ".BR \-h "," \-\-help".
string(REGEX MATCHALL "\n\\.BR -[a-zA-Z] \"," page_short "${page_text}")
list(TRANSFORM page_short REPLACE "^\n\\.BR (-[a-zA-Z]) \",$" "\\1")
list(APPEND page_options ${page_short})
list(REMOVE_DUPLICATES page_options)

set(missing ${help_options})
list(REMOVE_ITEM missing ${page_options})
set(unknown ${page_options})
list(REMOVE_ITEM unknown ${help_options})
if(missing OR unknown)
  message(FATAL_ERROR "${PAGE} is out of step with ${PROGRAM} --help.\n"
    "Options of --help missing from the page: ${missing}\nOptions of the page unknown to --help: ${unknown}")
endif()

execute_process(COMMAND groff -man -ww -z "${PAGE}" RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR warnings)
  message(FATAL_ERROR "groff finds fault with ${PAGE}:\n${warnings}")
endif()
list(LENGTH help_options count)
message(STATUS "${count} options, all documented: ${help_options}")
