# Builds the Debian package with CPack and checks it: its name and fields, that its dependencies are
# Debian's Qt 6 runtime packages (found by dpkg-shlibdeps), and that it holds exactly the installed files,
# owned by root, with stripped programs.
# -DBUILD_DIR=<build folder> -DVERSION=<version> -DFILES=<comma-separated paths below /usr> -DWORK=<scratch>
include(${CMAKE_CURRENT_LIST_DIR}/installcheck.cmake)

file(REMOVE_RECURSE "${BUILD_DIR}/package" "${WORK}")
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config "${BUILD_DIR}/CPackConfig.cmake"
  WORKING_DIRECTORY "${BUILD_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed (${status}):\n${out}")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
file(GLOB debs "${BUILD_DIR}/package/*.deb")
set(deb "${BUILD_DIR}/package/ponteva_${VERSION}-1_${arch}.deb")
if(NOT debs STREQUAL deb)
  message(FATAL_ERROR "cpack made ${debs}, expected ${deb}:\n${out}")
endif()

function(field name out)
  execute_process(COMMAND dpkg-deb --field "${deb}" ${name} OUTPUT_VARIABLE value
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

field(Package package)
field(Version version)
field(Architecture architecture)
field(Depends depends)
if(NOT package STREQUAL "ponteva" OR NOT version STREQUAL "${VERSION}-1" OR NOT architecture STREQUAL arch)
  message(FATAL_ERROR "Package ${package}, version ${version}, architecture ${architecture}")
endif()
# Each library the programs link, as its Debian runtime package with a lower bound on the version.
foreach(runtime libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialport6 libqt6svg6 libc6
                libstdc\\+\\+6)
  if(NOT depends MATCHES "(^|, )${runtime} \\(>= [^)]+\\)(,|$)")
    message(FATAL_ERROR "Depends lacks ${runtime}: ${depends}")
  endif()
endforeach()
if(depends MATCHES "-dev( |,|$)")
  message(FATAL_ERROR "Depends names a development package: ${depends}")
endif()

execute_process(COMMAND dpkg-deb --contents "${deb}" OUTPUT_VARIABLE contents COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" entries "${contents}")
foreach(entry ${entries})
  if(NOT entry MATCHES "^[-d]rw[-x]r-[-x]r-[-x] root/root ")
    message(FATAL_ERROR "Not a plain file or folder of root's, readable by all: ${entry}")
  endif()
endforeach()

file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND dpkg-deb --extract "${deb}" "${WORK}" COMMAND_ERROR_IS_FATAL ANY)
check_installed_files("${WORK}/usr" "${FILES}")
foreach(program ponteva pontebox-sim)
  execute_process(COMMAND readelf --section-headers "${WORK}/usr/bin/${program}" OUTPUT_VARIABLE sections
    COMMAND_ERROR_IS_FATAL ANY)
  if(sections MATCHES "\\.debug_info" OR sections MATCHES "\\.symtab")
    message(FATAL_ERROR "${program} is not stripped")
  endif()
endforeach()
message(STATUS "${deb}\nDepends: ${depends}")
