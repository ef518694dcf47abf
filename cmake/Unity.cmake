# Batched compilation of the project's own targets. Most of a source's cost is
# not its own lines: the JUCE and GoogleTest code it instantiates, compiled
# again in each object. Compiled in batches of MORVANE_UNITY_BATCH, a target's
# sources pay for that once a batch (measured on the editors: a third to a
# quarter of the CPU time).
#
# CMake's own unity build includes each source by its absolute path, which
# would make every object differ between two checkouts, and miss the compiler
# cache in a checkout at another folder. Here a batch is a small generated
# source that includes its members by their path from the project's root:
#     #include "tests/box/attribute_test.cpp"
# with the root among the target's include folders; ccache's base folder then
# makes the compile command the same in every checkout.
#
# Left to compile alone: generated sources, sources with flags of their own,
# sources that more than one target compiles, and sources marked
# MORVANE_UNITY_ALONE. Sources of one batch share a translation unit, so a
# name at file scope (in an unnamed namespace too) is one name in the batch: a
# source whose cases, fixtures or helpers take names another source of the
# program uses keeps them in a namespace named after the file.
set(MORVANE_UNITY_BATCH 8 CACHE STRING
    "Sources compiled as one translation unit; 0 or 1 compiles each alone")

# Counts, for every source, the own targets that compile it.
function(morvane_unity_count_sources targets)
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        if(NOT sources)
            continue()
        endif()
        foreach(source IN LISTS sources)
            if(source MATCHES "\\$<")
                continue()
            endif()
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
            string(MD5 key "${path}")
            get_property(count GLOBAL PROPERTY MORVANE_UNITY_USES_${key})
            if(NOT count)
                set(count 0)
            endif()
            math(EXPR count "${count} + 1")
            set_property(GLOBAL PROPERTY MORVANE_UNITY_USES_${key} ${count})
        endforeach()
    endforeach()
endfunction()

# Sets out to the source's batch key (its precompiled-header choice), or to ""
# when it compiles alone.
function(morvane_unity_key out target path)
    set(${out} "" PARENT_SCOPE)
    if(NOT path MATCHES "\\.(cpp|cc|cxx)$")
        return()
    endif()
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
    if(relative MATCHES "^\\.\\./" OR IS_ABSOLUTE "${relative}")
        return()
    endif()
    string(MD5 key "${path}")
    get_property(count GLOBAL PROPERTY MORVANE_UNITY_USES_${key})
    if(count GREATER 1)
        return()
    endif()
    foreach(property IN ITEMS GENERATED HEADER_FILE_ONLY MORVANE_UNITY_ALONE COMPILE_DEFINITIONS
                              COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES OBJECT_DEPENDS)
        get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${property})
        if(value)
            return()
        endif()
    endforeach()
    get_source_file_property(skip "${path}" TARGET_DIRECTORY ${target} SKIP_PRECOMPILE_HEADERS)
    if(skip)
        set(${out} "alone-headers" PARENT_SCOPE)
    else()
        set(${out} "shared-headers" PARENT_SCOPE)
    endif()
endfunction()

# Writes one batch's source and puts it in place of its members.
function(morvane_unity_write target index key members)
    set(text "// Generated (cmake/Unity.cmake): these sources of ${target} compiled as one.\n")
    foreach(path IN LISTS members)
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
        string(APPEND text "#include \"${relative}\"\n")
    endforeach()
    set(batch ${CMAKE_BINARY_DIR}/unity/${target}_${index}.cpp)
    # Written only when it changes, so that configuring again compiles nothing.
    file(CONFIGURE OUTPUT ${batch} CONTENT "${text}" @ONLY)
    target_sources(${target} PRIVATE ${batch})
    set_source_files_properties(${members} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    # The members are compiled as included files: a type with internal linkage
    # inside another's member is the norm in a source, not a header's fault.
    set(options -Wno-subobject-linkage)
    set_source_files_properties(${batch} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_OPTIONS "${options}")
    if(key STREQUAL "alone-headers")
        set_source_files_properties(${batch} TARGET_DIRECTORY ${target} PROPERTIES
            SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# Groups each target's sources into batches, in the order the target lists
# them, one run of batches per precompiled-header choice.
function(morvane_unity_targets targets)
    if(NOT MORVANE_UNITY_BATCH OR MORVANE_UNITY_BATCH LESS 2)
        return()
    endif()
    morvane_unity_count_sources("${targets}")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        if(NOT sources)
            continue()
        endif()
        set(keys "")
        unset(members_alone-headers)
        unset(members_shared-headers)
        foreach(source IN LISTS sources)
            if(source MATCHES "\\$<")
                continue()
            endif()
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
            morvane_unity_key(key ${target} "${path}")
            if(key)
                list(APPEND members_${key} "${path}")
                list(APPEND keys ${key})
            endif()
        endforeach()
        list(REMOVE_DUPLICATES keys)
        set(index 0)
        foreach(key IN LISTS keys)
            list(LENGTH members_${key} count)
            if(count LESS 2)
                continue()
            endif()
            # Batches of even size, none above MORVANE_UNITY_BATCH.
            math(EXPR batches "(${count} + ${MORVANE_UNITY_BATCH} - 1) / ${MORVANE_UNITY_BATCH}")
            set(first 0)
            foreach(b RANGE 1 ${batches})
                math(EXPR last "(${count} * ${b}) / ${batches}")
                math(EXPR length "${last} - ${first}")
                list(SUBLIST members_${key} ${first} ${length} members)
                if(length GREATER 1)
                    morvane_unity_write(${target} ${index} ${key} "${members}")
                    math(EXPR index "${index} + 1")
                endif()
                set(first ${last})
            endforeach()
        endforeach()
        if(index GREATER 0)
            target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
        endif()
    endforeach()
endfunction()

# Marks sources of the calling folder to compile alone.
function(morvane_unity_alone)
    set_source_files_properties(${ARGN} PROPERTIES MORVANE_UNITY_ALONE ON)
endfunction()
