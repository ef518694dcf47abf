#include "tests/editors_framework/ContainerFixture.h"
#include "tests/editors_framework/EmbeddedSamples.h"

#include <gtest/gtest.h>

namespace
{
juce::File imageFile(const juce::String& name)
{
    return juce::File(MORVANE_TOOLBAR_IMAGES_DIR).getChildFile(name + ".png");
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

using ToolbarImages = ContainerFixture;

// The pictures compiled into the container are those of the PNG files kept with the
// sources; a kind without a vertical form shows its horizontal one.
TEST_F(ToolbarImages, ContainerShowsThePngFilesOfEachKindAndOrientation)
{
    struct Case
    {
        int kind;
        bool tool;
        const char* horizontal;
        const char* vertical;
    };
    const Case cases[] = {
        {DralTypes::bpf, false, "bpf", "bpf_v"},
        {DralTypes::info, false, "info", "info_v"},
        {DralTypes::markers, false, "markers", "markers_v"},
        {DralTypes::matrix, false, "matrix", "matrix"},
        {DralTypes::multibpf, false, "multibpf", "multibpf_v"},
        {DralTypes::multiwave, false, "multiwave", "multiwave_v"},
        {DralTypes::pixels, false, "pixels", "pixels_v"},
        {DralTypes::scatterplot, false, "scatterplot", "scatterplot_v"},
        {DralTypes::score, false, "score", "score_v"},
        {DralTypes::sonogram, false, "sonogram", "sonogram_v"},
        {DralTypes::spline, false, "spline", "spline_v"},
        {DralTypes::summary, false, "summary", "summary_v"},
        {DralTypes::traces, false, "traces", "traces_v"},
        {DralTypes::wave, false, "wave", "wave_v"},
        {DralTypes::tool_edit, true, "edit_tool", "edit_tool_v"},
        {DralTypes::tool_draw, true, "draw_tool", "draw_tool_v"},
        {DralTypes::tool_scrollzoom, true, "scroll_zoom_tool", "scroll_zoom_tool"},
        {DralTypes::tool_cursor, true, "cursor_tool", "cursor_tool_v"},
        {DralTypes::tool_region, true, "region_tool", "region_tool"},
        {DralTypes::tool_lock, true, "lock_tool", "lock_tool_v"},
    };
    for (bool vertical : {false, true})
    {
        container->setOrientation(vertical ? DralTypes::orientation_vertical
                                           : DralTypes::orientation_horizontal);
        for (const auto& c : cases)
        {
            const juce::String name = vertical ? c.vertical : c.horizontal;
            const juce::File file = imageFile(name);
            ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
            const juce::Image expected = juce::ImageFileFormat::loadFrom(file);
            const juce::Image shown =
                c.tool
                    ? container->getToolImage(static_cast<DralTypes::tool_name>(c.kind))
                    : container->getInterfaceImage(static_cast<DralTypes::interface_name>(c.kind));
            ASSERT_TRUE(shown.isValid()) << name;
            EXPECT_TRUE(samePixels(shown, expected)) << name;
        }
    }
}

// The build step that turns files into arrays: any bytes, named after the file.
TEST(EmbeddedFiles, ArraysHoldTheFilesByteForByte)
{
    struct Case
    {
        const unsigned char* data;
        int size;
        const char* file;
    };
    const Case cases[] = {
        {EmbeddedSamples::one_bin, EmbeddedSamples::one_binSize, "one.bin"},
        {EmbeddedSamples::sixteen_bin, EmbeddedSamples::sixteen_binSize, "sixteen.bin"},
        {EmbeddedSamples::odd_name_v2_dat, EmbeddedSamples::odd_name_v2_datSize, "odd-name.v2.dat"},
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock expected;
        ASSERT_TRUE(
            juce::File(MORVANE_EMBEDDED_SAMPLES_DIR).getChildFile(c.file).loadFileAsData(expected))
            << c.file;
        EXPECT_EQ(juce::MemoryBlock(c.data, static_cast<size_t>(c.size)), expected) << c.file;
    }
}
} // namespace
