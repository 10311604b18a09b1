# Waits written without co_await must not compile: the awaiters are [[nodiscard]].
#
#   cmake -DCXX=<compiler> -DSRC=<repo>/src -DFILE=discarded_wait.cpp -P check_nodiscard.cmake
#
# The file compiles as written (so a failure below is the discarded wait, nothing else),
# and each of its DISCARD cases fails with the compiler's nodiscard diagnostic.

set(flags -std=c++20 -fsyntax-only -Werror=unused-result "-I${SRC}")
execute_process(COMMAND "${CXX}" ${flags} "${FILE}" RESULT_VARIABLE status
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the waits with co_await do not compile:\n${errors}")
endif()
foreach(case 1 2 3 4 5)
  execute_process(COMMAND "${CXX}" ${flags} -DDISCARD=${case} "${FILE}"
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(status EQUAL 0)
    message(FATAL_ERROR "case ${case}: a wait without co_await compiles")
  endif()
  if(NOT errors MATCHES "nodiscard")
    message(FATAL_ERROR "case ${case}: failed, but not for the discarded wait:\n${errors}")
  endif()
endforeach()
message(STATUS "every discarded wait is refused")
