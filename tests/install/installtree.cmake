# Installs the build into a staging folder, as `cmake --install` does for a user, and checks that exactly
# the expected files are there, with the right modes, and that the installed programs run.
# -DBUILD_DIR=<build folder> -DSTAGE=<scratch folder> -DFILES=<comma-separated paths below the prefix>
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

# The desktop entry starts the installed program and names the installed icon.
file(READ "${prefix}/share/applications/ponteva.desktop" entry)
foreach(line "Exec=ponteva" "Icon=ponteva")
  if(NOT entry MATCHES "(^|\n)${line}\n")
    message(FATAL_ERROR "The desktop entry lacks the line ${line}")
  endif()
endforeach()
message(STATUS "Installed and ran: ${FILES}")
