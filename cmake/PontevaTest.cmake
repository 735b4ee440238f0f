# ponteva_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [GUI])
# One Qt Test executable per call, registered with CTest. Every test runs offscreen, with its
# settings and temporary files under the build tree, never in the developer's home.
function(ponteva_add_test)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;RESOURCE_LOCK" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  if(T_GUI OR "ponteva_app" IN_LIST T_LIBS OR "ponteva_print" IN_LIST T_LIBS)
    ponteva_precompile(${T_NAME} WIDGETS)
  else()
    ponteva_precompile(${T_NAME} CORE)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(home "${CMAKE_BINARY_DIR}/test-home/${T_NAME}")
  file(MAKE_DIRECTORY "${home}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${PONTEVA_TIMEOUT_FACTOR}")
  set(env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=${home}/config XDG_RUNTIME_DIR=${home}/run HOME=${home})
  list(APPEND env ${PONTEVA_TEST_ENVIRONMENT})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "${env}"
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}")
  if(T_RESOURCE_LOCK)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
endfunction()
