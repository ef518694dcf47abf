# Run after a test program is built (cmake -P), by morvane_add_test: lists the
# program's cases and writes OUTPUT, the CTest file that declares one test per
# suite, NAME:Suite, which runs the suite's cases in one process. PARTS,
# "Suite=N|...", runs the named suites, the longest, in N processes each
# (GoogleTest's shards, NAME:Suite#i), so that they do not hold up a run on
# many cores. COST starts those first, then the suites with the most cases.
cmake_minimum_required(VERSION 3.22)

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

string(REPLACE "|" ";" parts "${PARTS}")
foreach(part IN LISTS parts)
    if(NOT part MATCHES "^([A-Za-z0-9_/]+)=([0-9]+)$")
        message(FATAL_ERROR "${NAME}: PARTS takes Suite=N, not ${part}")
    endif()
    if(NOT CMAKE_MATCH_1 IN_LIST suites)
        message(FATAL_ERROR "${NAME}: PARTS names ${CMAKE_MATCH_1}, which the program does not have")
    endif()
    set(parts_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()

set(script "")
foreach(suite IN LISTS suites)
    set(count 1)
    if(parts_${suite})
        set(count ${parts_${suite}})
    endif()
    # The suites run in parts are the longest: they start first.
    set(cost ${cases_${suite}})
    if(count GREATER 1)
        set(cost 100000)
    endif()
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
        set(test "${NAME}:${suite}")
        set(environment "")
        if(count GREATER 1)
            math(EXPR number "${index} + 1")
            string(APPEND test "#${number}")
            set(environment " ENVIRONMENT [==[GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${index}]==]")
        endif()
        string(APPEND script
            "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT ${TIMEOUT} COST ${cost}"
            " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]${environment})\n")
    endforeach()
endforeach()
file(WRITE ${OUTPUT} "${script}")
