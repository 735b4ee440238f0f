# Installs the build into a staging folder, as `cmake --install` does for a user, and checks that exactly
# the expected files are there, with the right modes, and that the installed programs run.
# -DBUILD_DIR=<build folder> -DSTAGE=<scratch folder> -DFILES=<comma-separated paths below the prefix>
# -DCOMPLETION_TEST=<completion.sh>
include(${CMAKE_CURRENT_LIST_DIR}/installcheck.cmake)

file(REMOVE_RECURSE "${STAGE}")
set(prefix "${STAGE}/usr")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}" --strip
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}")
endif()

check_installed_files("${prefix}" "${FILES}")
check_program_help("${prefix}/bin/ponteva" "--settings")
check_program_help("${prefix}/bin/pontebox-sim" "--pty")

# A command of the installed program runs with no display and no platform plugin to be had, and the
# installed completion completes for it.
set(capture "${STAGE}/capture.txt")
file(WRITE "${capture}" "ponteva-bus-capture 1\n2026-12-16T01:47:00.123+01:00\tCOM2 /dev/ttyUSB0\tKNX\t"
  "BC 11 01 0B 13 E1 00 81 2B\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=none-such
  "${prefix}/bin/ponteva" replay "${capture}" --settings "${STAGE}/settings.ini"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "BC 11 01 0B 13 E1 00 81 2B \n")
  message(FATAL_ERROR "The installed ponteva replay failed (${status}):\n${out}${err}")
endif()
execute_process(COMMAND "${COMPLETION_TEST}" "${prefix}/share/bash-completion/completions/ponteva"
  "${prefix}/bin/ponteva" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The installed bash completion fails:\n${out}")
endif()

# The desktop entry starts the installed program and names the installed icon.
file(READ "${prefix}/share/applications/ponteva.desktop" entry)
foreach(line "Exec=ponteva" "Icon=ponteva")
  if(NOT entry MATCHES "(^|\n)${line}\n")
    message(FATAL_ERROR "The desktop entry lacks the line ${line}")
  endif()
endforeach()
message(STATUS "Installed and ran: ${FILES}")
