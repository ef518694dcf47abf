# Pictures kept as image files in the repository and compiled in as byte arrays.
#
#   morvane_add_images(<target> NAMESPACE <ns> HEADER <include path> FILES <file>...)
#
# generates, at build time, <include path> (relative to an include directory added to
# <target>) and its source. For a file "name.png" it declares, in namespace <ns>,
#   extern const unsigned char name_png[];
#   extern const int name_pngSize;
# (every character that is not a letter or digit becomes '_'). Editing a file regenerates.
set(MORVANE_IMAGES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/MorvaneImagesGenerate.cmake)

function(morvane_add_images target)
    cmake_parse_arguments(ARG "" "NAMESPACE;HEADER" "FILES" ${ARGN})
    if(NOT ARG_NAMESPACE OR NOT ARG_HEADER OR NOT ARG_FILES)
        message(FATAL_ERROR "morvane_add_images: NAMESPACE, HEADER and FILES are required")
    endif()
    set(root ${CMAKE_CURRENT_BINARY_DIR}/${target}_images)
    set(header ${root}/${ARG_HEADER})
    get_filename_component(stem ${ARG_HEADER} NAME_WE)
    set(source ${root}/${stem}.cpp)
    set(files "")
    foreach(file IN LISTS ARG_FILES)
        get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        list(APPEND files ${file})
    endforeach()
    # A list cannot cross the command line as it is: '|' separates the files.
    string(REPLACE ";" "|" joined "${files}")
    add_custom_command(
        OUTPUT ${header} ${source}
        COMMAND ${CMAKE_COMMAND}
            -DNAMESPACE=${ARG_NAMESPACE}
            -DHEADER=${header}
            -DINCLUDE=${ARG_HEADER}
            -DSOURCE=${source}
            -DFILES=${joined}
            -P ${MORVANE_IMAGES_SCRIPT}
        DEPENDS ${files} ${MORVANE_IMAGES_SCRIPT}
        COMMENT "Embedding ${ARG_NAMESPACE} pictures"
        VERBATIM)
    target_sources(${target} PRIVATE ${source} ${header})
    target_include_directories(${target} PUBLIC ${root})
endfunction()
