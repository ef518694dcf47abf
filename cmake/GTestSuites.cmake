# Run after a test program is built (cmake -P), by morvane_add_test: lists the
# program's cases and writes OUTPUT, the CTest file that declares its tests:
# a suite of many cases, NAME:Suite, runs in a process of its own; suites of a
# few cases run together, in order, a few in a process (NAME:First+N, N the
# suites after the first), since starting a sanitized program costs as much as
# many short cases. PARTS, "Suite=N|...", runs the named suites, the longest,
# in N processes each (GoogleTest's shards, NAME:Suite#i), so that they do not
# hold up a run on many cores. COST starts those first (PART_COST), then the
# tests with the most cases. PREFIX begins each test's name: the sanitizer
# builds' tests run in one CTest run, where it says which build a test ran in.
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

if(NOT PART_COST)
    set(PART_COST 100000)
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

# A suite of at least this many cases runs alone; a batch of short suites
# ends once it holds this many cases or BatchSuites suites.
set(BatchCases 16)
set(BatchSuites 8)

set(script "")
function(declare test filter cost environment)
    string(APPEND script
        "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT ${TIMEOUT} COST ${cost}"
        " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]${environment})\n")
    set(script "${script}" PARENT_SCOPE)
endfunction()

set(batch "")
set(batchCases 0)
function(flush_batch)
    if(NOT batch)
        return()
    endif()
    list(GET batch 0 first)
    list(LENGTH batch count)
    set(test "${PREFIX}${NAME}:${first}")
    if(count GREATER 1)
        math(EXPR more "${count} - 1")
        string(APPEND test "+${more}")
    endif()
    list(TRANSFORM batch APPEND ".*")
    list(JOIN batch ":" filter)
    declare("${test}" "${filter}" ${batchCases} "")
    set(script "${script}" PARENT_SCOPE)
    set(batch "" PARENT_SCOPE)
    set(batchCases 0 PARENT_SCOPE)
endfunction()

foreach(suite IN LISTS suites)
    if(parts_${suite})
        # The suites run in parts are the longest: they start first.
        math(EXPR last "${parts_${suite}} - 1")
        foreach(index RANGE ${last})
            math(EXPR number "${index} + 1")
            declare("${PREFIX}${NAME}:${suite}#${number}" "${suite}.*" ${PART_COST}
                    " ENVIRONMENT [==[GTEST_TOTAL_SHARDS=${parts_${suite}};GTEST_SHARD_INDEX=${index}]==]")
        endforeach()
    elseif(cases_${suite} GREATER_EQUAL BatchCases)
        declare("${PREFIX}${NAME}:${suite}" "${suite}.*" ${cases_${suite}} "")
    else()
        list(APPEND batch ${suite})
        math(EXPR batchCases "${batchCases} + ${cases_${suite}}")
        list(LENGTH batch batched)
        if(batchCases GREATER_EQUAL BatchCases OR batched GREATER_EQUAL BatchSuites)
            flush_batch()
        endif()
    endif()
endforeach()
flush_batch()
file(WRITE ${OUTPUT} "${script}")
