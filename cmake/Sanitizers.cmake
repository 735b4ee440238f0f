# PONTEVA_SANITIZE: every target, tests and pontebox-sim included, is built with AddressSanitizer (with its
# leak checker) and UndefinedBehaviorSanitizer, and any finding ends the program with a failure.
# Use a build folder of its own: ./scripts/test.sh --sanitize builds into build-sanitize/ and runs the suite.
#
# PONTEVA_TEST_ENVIRONMENT holds the sanitizer options; every add_test of the project appends it to the
# test's environment, so ctest run by hand in that folder behaves as the script does. Child processes
# inherit it; pontebox-sim, which tests start and stop without reading its errors, writes its reports to
# files in PONTEVA_SANITIZER_REPORTS instead (tests/sanitizers/childreports.cpp), and the script fails
# when it finds one there after the suite.
if(PONTEVA_FUZZ)
  message(FATAL_ERROR "PONTEVA_SANITIZE and PONTEVA_FUZZ each need a build folder of their own")
endif()

set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${sanitizer_flags})
# The instrumented build is for finding faults, not for stepping through: -O1 and line tables only keep
# it fast to build and to run.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
add_link_options(${sanitizer_flags})

set(PONTEVA_SANITIZER_REPORTS "${PROJECT_BINARY_DIR}/sanitizer-reports")
file(MAKE_DIRECTORY "${PONTEVA_SANITIZER_REPORTS}")
set(suppressions "${PROJECT_SOURCE_DIR}/tests/sanitizers")
set(PONTEVA_TEST_ENVIRONMENT
  "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
  "LSAN_OPTIONS=suppressions=${suppressions}/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${suppressions}/ubsan.supp")
# Instrumented code runs two to three times slower; the machine may be shared.
set(PONTEVA_TIMEOUT_FACTOR 3)
