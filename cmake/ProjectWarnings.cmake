# Strict warnings and optional sanitizers for the project's own targets only;
# JUCE's sources are compiled without them and its headers are included as
# system headers.
function(morvane_target_options target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
        -Woverloaded-virtual -Wdouble-promotion -Wformat=2)
    if(MORVANE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(MORVANE_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=${MORVANE_SANITIZE} -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=${MORVANE_SANITIZE})
    endif()
endfunction()

# Sets out to TRUE when one of the targets links morvane_juce, directly or
# through the libraries it links.
function(morvane_links_juce out)
    set(pending ${ARGN})
    set(seen)
    while(pending)
        list(POP_FRONT pending lib)
        if(lib STREQUAL "morvane_juce")
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
        if(NOT TARGET ${lib} OR lib IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${lib})
        get_target_property(type ${lib} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${lib} LINK_LIBRARIES)
            if(direct)
                list(APPEND pending ${direct})
            endif()
        endif()
        get_target_property(iface ${lib} INTERFACE_LINK_LIBRARIES)
        if(iface)
            list(APPEND pending ${iface})
        endif()
    endwhile()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

# Sets out to the target whose precompiled headers the test programs share:
# GoogleTest's, and JUCE's too when juce is true. Made on first use, with the
# test programs' own options, so that each can use them.
function(morvane_test_headers out juce)
    set(carrier morvane_test_headers)
    set(headers <gtest/gtest.h> <gmock/gmock.h>)
    if(juce)
        set(carrier morvane_test_headers_juce)
        list(APPEND headers <juce_gui_basics/juce_gui_basics.h>)
    endif()
    if(NOT TARGET ${carrier})
        set(source ${CMAKE_BINARY_DIR}/${carrier}.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
        add_executable(${carrier} EXCLUDE_FROM_ALL ${source})
        morvane_target_options(${carrier})
        target_link_libraries(${carrier} PRIVATE GTest::gtest GTest::gmock)
        if(juce)
            target_link_libraries(${carrier} PRIVATE morvane_juce)
        endif()
        target_precompile_headers(${carrier} PRIVATE ${headers})
    endif()
    set(${out} ${carrier} PARENT_SCOPE)
endfunction()

# A GoogleTest program registered with CTest. THREADED marks the programs
# that the ThreadSanitizer build runs; with MORVANE_THREADED_TESTS_ONLY only
# those are declared, and the target morvane_threaded_tests builds them.
function(morvane_add_test name)
    cmake_parse_arguments(ARG "THREADED" "" "SOURCES;LIBS" ${ARGN})
    # Left out of that build: declared (callers may add to the target) but
    # neither built nor registered.
    set(skipped OFF)
    if(MORVANE_THREADED_TESTS_ONLY AND NOT ARG_THREADED)
        set(skipped ON)
        add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    else()
        add_executable(${name} ${ARG_SOURCES})
    endif()
    morvane_target_options(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    # Every test source parses GoogleTest and, in the GUI modules, JUCE: far
    # more than its own lines. Those headers are compiled once per build.
    morvane_links_juce(links_juce ${ARG_LIBS})
    morvane_test_headers(carrier ${links_juce})
    target_precompile_headers(${name} REUSE_FROM ${carrier})
    if(skipped)
        return()
    endif()
    if(MORVANE_THREADED_TESTS_ONLY)
        add_dependencies(morvane_threaded_tests ${name})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# A Google Benchmark program (built, not run by CTest).
function(morvane_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    morvane_target_options(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
