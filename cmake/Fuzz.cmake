# Fuzz targets. A target is a source defining
#     extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
# and is declared beside the tests with
#     morvane_add_fuzz(<name> SOURCES ... LIBS ... CORPUS <folder of saved inputs>
#                      [OPTIONS <libFuzzer flags for scripts/fuzz.sh>...])
# With MORVANE_FUZZ=ON (clang; scripts/fuzz.sh configures it) it builds the
# libFuzzer program fuzz_<name>. Otherwise, when tests are built, fuzz_<name>
# replays every saved input through the same target, and CTest runs it, so the
# sanitizer builds replay the corpus and every input that once failed.
option(MORVANE_FUZZ "Build libFuzzer programs instead of corpus replays (clang only)" OFF)

if(MORVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "MORVANE_FUZZ needs clang (scripts/fuzz.sh sets it up)")
    endif()
    # Everything built here carries coverage and the sanitizers; a failed check
    # stops the run. The host calls plug-in methods through a generic function
    # type, as its API is made to: clang's check of the callee's type does not apply.
    set(MORVANE_SANITIZE "")
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
        -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # scripts/fuzz.sh reads the targets and their corpus folders from here.
    set(MORVANE_FUZZ_LIST ${CMAKE_BINARY_DIR}/fuzz-targets.txt)
    file(WRITE ${MORVANE_FUZZ_LIST} "")
endif()

function(morvane_add_fuzz name)
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS;OPTIONS" ${ARGN})
    if(NOT ARG_CORPUS)
        message(FATAL_ERROR "morvane_add_fuzz(${name}): CORPUS is required")
    endif()
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS})
    set(target fuzz_${name})
    if(MORVANE_FUZZ)
        add_executable(${target} ${ARG_SOURCES})
        morvane_target_options(${target})
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
        target_link_options(${target} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${target} PRIVATE ${ARG_LIBS})
        list(JOIN ARG_OPTIONS " " options)
        file(APPEND ${MORVANE_FUZZ_LIST} "${name} ${corpus} ${options}\n")
    elseif(MORVANE_BUILD_TESTS AND NOT MORVANE_THREADED_TESTS_ONLY)
        add_executable(${target} ${ARG_SOURCES})
        morvane_target_options(${target})
        # The replay main comes from testing/fuzz.
        target_link_libraries(${target} PRIVATE ${ARG_LIBS} morvane_fuzz_replay)
        add_test(NAME ${MORVANE_TEST_PREFIX}${target}_corpus COMMAND ${target} ${corpus})
        # A replay runs many inputs, longer than most tests: it starts before
        # the short suites (COST counts cases, cmake/GTestSuites.cmake).
        set_tests_properties(${MORVANE_TEST_PREFIX}${target}_corpus PROPERTIES TIMEOUT 300 COST 50)
    endif()
endfunction()
