#pragma once

// Files and programs the test programs read. Their paths name the checkout's or
// the build's folder, so each program gets them from one source that CMake
// generates for it (morvane_test_paths): a path among a program's compile
// definitions would compile every source of it again in a checkout at another
// folder, where the compiler cache would otherwise serve them all.
namespace morvane_test_paths
{
extern const char* const morvane_box_page;             // docs/box.md
extern const char* const morvane_picture_output;       // the box's pictures that differ
extern const char* const morvane_toolbar_images_dir;   // the toolbar's PNG files
extern const char* const morvane_embedded_samples_dir; // the file-embedding step's samples
extern const char* const host_program;                 // morvane-host
extern const char* const morvane_bundle;               // morvane.so
extern const char* const test_bundle;                  // the host tests' plug-in bundle
extern const char* const host_faults;                  // the host's fault scripts
extern const char* const morvane_sdif_written;         // files the SDIF writers made
extern const char* const morvane_sdif_earlier;         // files earlier SDIF writers made
extern const char* const morvane_reference_images;     // the committed reference pictures
extern const char* const morvane_reference_output;     // reference pictures that differ
extern const char* const juce_race_probe;              // JUCE's life and races on purpose
} // namespace morvane_test_paths

#define MORVANE_BOX_PAGE morvane_test_paths::morvane_box_page
#define MORVANE_PICTURE_OUTPUT morvane_test_paths::morvane_picture_output
#define MORVANE_TOOLBAR_IMAGES_DIR morvane_test_paths::morvane_toolbar_images_dir
#define MORVANE_EMBEDDED_SAMPLES_DIR morvane_test_paths::morvane_embedded_samples_dir
#define HOST_PROGRAM morvane_test_paths::host_program
#define MORVANE_BUNDLE morvane_test_paths::morvane_bundle
#define TEST_BUNDLE morvane_test_paths::test_bundle
#define HOST_FAULTS morvane_test_paths::host_faults
#define MORVANE_SDIF_WRITTEN morvane_test_paths::morvane_sdif_written
#define MORVANE_SDIF_EARLIER morvane_test_paths::morvane_sdif_earlier
#define MORVANE_REFERENCE_IMAGES morvane_test_paths::morvane_reference_images
#define MORVANE_REFERENCE_OUTPUT morvane_test_paths::morvane_reference_output
#define JUCE_RACE_PROBE morvane_test_paths::juce_race_probe
