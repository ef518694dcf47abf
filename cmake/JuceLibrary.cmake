# JUCE 7 modules compiled once into one position-independent static library,
# `morvane_juce`, which every GUI target links.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(MORVANE_FT REQUIRED IMPORTED_TARGET freetype2 fontconfig)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

add_library(morvane_juce STATIC)
set_target_properties(morvane_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(morvane_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
    PUBLIC
        PkgConfig::MORVANE_FT PNG::PNG JPEG::JPEG ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS} rt)
target_compile_definitions(morvane_juce PUBLIC
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_XRANDR=0
    JUCE_USE_XINERAMA=0
    JUCE_USE_XSHM=0
    JUCE_USE_XRENDER=0
    JUCE_USE_XCURSOR=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0)
# Consumers see JUCE's module headers as system headers, so the project's
# strict warnings stay on its own code.
target_include_directories(morvane_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:morvane_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(morvane_juce INTERFACE
    $<TARGET_PROPERTY:morvane_juce,COMPILE_DEFINITIONS>)
# The sanitizer builds leave JUCE uninstrumented; optimized too, since the picture
# tests spend much of their time in its software renderer.
if(MORVANE_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(morvane_juce PRIVATE -O2)
endif()
# Under ThreadSanitizer JUCE's core and events modules (threads, events, atomics,
# the message queue and its lock) are instrumented: JUCE orders some frees by
# atomics alone, which only instrumented code shows. A JUCE thread is stopped by
# polling an atomic the thread clears after its last wait (JUCE's shutdown frees
# its timer thread's events after that); the message a MessageManagerLock posts,
# whose event the message thread waits on, is freed by whichever side lets go of
# its count last. Seen so, nothing is suppressed. The rest of JUCE stays as it is.
if(MORVANE_SANITIZE MATCHES "thread")
    set_source_files_properties(${JUCE_MODULES_DIR}/juce_core/juce_core.cpp
        ${JUCE_MODULES_DIR}/juce_events/juce_events.cpp
        TARGET_DIRECTORY morvane_juce
        PROPERTIES COMPILE_OPTIONS "-fsanitize=thread")
endif()
