# Run after a test program is built (cmake -P), by morvane_add_test in the
# sanitizer builds: lists the program's cases and writes OUTPUT, the CTest
# file that declares one test per suite, NAME:Suite, which runs the suite's
# cases in one process. COST, the suite's number of cases, starts the largest
# first.
execute_process(
    COMMAND ${PROGRAM} --gtest_list_tests
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 60)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${output}${errors}")
endif()

string(REPLACE ";" "," output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    # "Suite." or, for typed suites, "Prefix/Suite/0.  # TypeParam = ..."
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.( +#.*)?$")
        set(suite ${CMAKE_MATCH_1})
        list(APPEND suites ${suite})
        set(cases_${suite} 0)
    elseif(suite AND line MATCHES "^  [A-Za-z0-9_/]")
        math(EXPR cases_${suite} "${cases_${suite}} + 1")
    endif()
endforeach()
if(NOT suites)
    message(FATAL_ERROR "${PROGRAM} lists no test")
endif()

set(script "")
foreach(suite IN LISTS suites)
    set(test "${NAME}:${suite}")
    string(APPEND script
        "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT ${TIMEOUT} COST ${cases_${suite}}"
        " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==])\n")
endforeach()
file(WRITE ${OUTPUT} "${script}")
