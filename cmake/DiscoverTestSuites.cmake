# Script mode, run after a test program is linked: lists the program's test
# suites and writes one ctest test per suite, which runs every case of that
# suite in one process (--gtest_filter=<suite>.*). A process per case would
# pay the sanitizers' start-up once for every case.
#
#   cmake -D TEST_EXECUTABLE=<program> -D CTEST_FILE=<output> -D LABEL=<label>
#         -D WORKING_DIRECTORY=<dir> -P DiscoverTestSuites.cmake
cmake_minimum_required(VERSION 3.16)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  TIMEOUT 120
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot list the tests of ${TEST_EXECUTABLE}: ${result}\n${listing}")
endif()

# A suite line starts in the first column and ends in "." (a typed suite's
# line goes on with "  # TypeParam = ..."); its cases follow, indented.
set(script "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      continue()
    endif()
    # Named after the folder too: two programs may have suites of one name.
    # A suite that hangs fails after 5 minutes, not ctest's 25: the longest
    # takes under a minute on two loaded cores under a sanitizer.
    set(name "${LABEL}:${suite}")
    string(APPEND script
      "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${LABEL}]==]"
      " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] TIMEOUT 300)\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
