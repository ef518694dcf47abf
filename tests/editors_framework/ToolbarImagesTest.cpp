/*
 * Checks toolbar pictures at three stages and, separately, the arrays made from embedded files.
 * The PNG files in the source folder are the common reference: one test compares them with what a
 * live container returns, another with a fresh drawing by the artwork code. A third builds a
 * toolbar holding every icon, cuts the icons out of the rendered strip and compares them pair by
 * pair. The container tests go through both orientations, and the icon names without extension
 * link the tables to the files.
 */
#include "editors/framework/widgets/EditorToolbar.h"
#include "editors/framework/widgets/ToolbarArtwork.h"
#include "testing/paths/TestPaths.h"
#include "tests/editors_framework/ContainerFixture.h"
#include "tests/editors_framework/EmbeddedSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace toolbar_images_test
{
namespace
{
// Takes the bare name, such as "bpf_v", and adds the extension itself, so the same strings serve
// here and as keys of the size table.
juce::File imageFile(const juce::String& name)
{
    return juce::File(MORVANE_TOOLBAR_IMAGES_DIR).getChildFile(name + ".png");
}

// Exact comparison with no tolerance. Two invalid images both measure 0 x 0 and so count as equal,
// which is why a caller has to check validity first.
bool samePixels(const juce::Image& a, const juce::Image& b)
{
    // Must come before the pixel loop, which takes its limits from a alone.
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
        // Kept as an int because the rows mix two enums; the tool flag decides which one it is
        // cast back to and which getter is asked.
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
        // The getters receive only the kind, so the orientation must be set on the container
        // before any picture is requested.
        container->setOrientation(vertical ? DralTypes::orientation_vertical
                                           : DralTypes::orientation_horizontal);
        for (const auto& c : cases)
        {
            const juce::String name = vertical ? c.vertical : c.horizontal;
            const juce::File file = imageFile(name);
            // Stops the test with the full path when a file is missing, instead of reporting a
            // pixel mismatch against an empty image.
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

// The pictures kept with the sources are what toolbar-artwork-generator draws, at the sizes
// the container's pictures have, and nothing else lies in their folder.
TEST(ToolbarArtwork, CommittedPicturesAreTheGeneratorsAtTheirSizes)
{
    struct Size
    {
        int w, h;
    };
    // Where a vertical form is a turned picture of unequal sides, width and height swap: info is
    // 87 x 89 and info_v 89 x 87. Kinds that share one picture for both orientations have a single
    // entry.
    const std::map<juce::String, Size> sizes = {
        {"bpf", {50, 50}},           {"bpf_v", {50, 50}},
        {"info", {87, 89}},          {"info_v", {89, 87}},
        {"markers", {69, 70}},       {"markers_v", {70, 69}},
        {"matrix", {96, 95}},        {"multibpf", {50, 50}},
        {"multibpf_v", {50, 50}},    {"multiwave", {108, 106}},
        {"multiwave_v", {106, 108}}, {"pixels", {100, 100}},
        {"pixels_v", {100, 100}},    {"scatterplot", {50, 50}},
        {"scatterplot_v", {50, 50}}, {"score", {24, 24}},
        {"score_v", {24, 24}},       {"sonogram", {100, 100}},
        {"sonogram_v", {100, 100}},  {"spline", {147, 146}},
        {"spline_v", {146, 147}},    {"summary", {87, 85}},
        {"summary_v", {85, 87}},     {"traces", {50, 50}},
        {"traces_v", {50, 50}},      {"wave", {110, 109}},
        {"wave_v", {109, 110}},      {"edit_tool", {50, 50}},
        {"edit_tool_v", {50, 50}},   {"draw_tool", {50, 50}},
        {"draw_tool_v", {50, 50}},   {"scroll_zoom_tool", {82, 82}},
        {"cursor_tool", {91, 91}},   {"cursor_tool_v", {91, 91}},
        {"region_tool", {87, 85}},   {"lock_tool", {87, 85}},
        {"lock_tool_v", {87, 85}}};
    const auto& pictures = ToolbarArtwork::pictures();
    // With equal counts and each name looked up below, no table entry can go unmatched as long as
    // the picture names are distinct.
    ASSERT_EQ(pictures.size(), sizes.size());
    for (const auto& picture : pictures)
    {
        const juce::String name = juce::File(picture.file).getFileNameWithoutExtension();
        const auto size = sizes.find(name);
        ASSERT_NE(size, sizes.end()) << picture.file;
        ASSERT_EQ(picture.width, size->second.w) << picture.file;
        ASSERT_EQ(picture.height, size->second.h) << picture.file;
        const juce::Image stored = juce::ImageFileFormat::loadFrom(imageFile(name));
        ASSERT_TRUE(stored.isValid()) << picture.file;
        EXPECT_EQ(stored.getWidth(), picture.width) << picture.file;
        EXPECT_EQ(stored.getHeight(), picture.height) << picture.file;
        EXPECT_TRUE(stored.hasAlphaChannel()) << picture.file;
        // Through PNG as the generator writes it, so both sides round alpha alike.
        juce::MemoryOutputStream png;
        // JUCE holds ARGB pixels premultiplied while PNG stores them straight, so a partly
        // transparent pixel can change slightly on the way through. A raw drawing could then
        // differ from the stored file without any change to the artwork.
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(ToolbarArtwork::draw(picture), png));
        const juce::Image drawn = juce::ImageFileFormat::loadFrom(png.getData(), png.getDataSize());
        ASSERT_TRUE(drawn.isValid()) << picture.file;
        int differing = 0, inked = 0;
        // The size checks on the stored image do not stop the test, so the loop keeps within both
        // images.
        for (int y = 0; y < stored.getHeight() && y < drawn.getHeight(); ++y)
            for (int x = 0; x < stored.getWidth() && x < drawn.getWidth(); ++x)
            {
                differing += stored.getPixelAt(x, y) != drawn.getPixelAt(x, y) ? 1 : 0;
                // Counts pixels that are more than half opaque. For a 50 x 50 picture the check
                // below needs more than 2500 / 8 = 312 of them.
                inked += stored.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
            }
        EXPECT_EQ(differing, 0) << picture.file << ": run toolbar-artwork-generator";
        // Every picture shows something across a fair part of its area.
        EXPECT_GT(inked, picture.width * picture.height / 8) << picture.file;
    }
    // The reverse check: a PNG left behind after its picture was renamed or removed fails here.
    // Subfolders are not searched.
    for (const auto& file : juce::File(MORVANE_TOOLBAR_IMAGES_DIR)
                                .findChildFiles(juce::File::findFiles, false, "*.png"))
        EXPECT_EQ(sizes.count(file.getFileNameWithoutExtension()), 1u)
            << file.getFileName() << " is not drawn by the generator";
}

// Luminance over white, averaged in 2 x 2 blocks: a shift by a pixel or a softer edge
// barely moves it, a different drawing does.
std::vector<float> blockLuminance(const juce::Image& image, juce::Rectangle<int> area)
{
    // An odd last column or row is dropped. A 24 x 24 icon gives 12 x 12 = 144 blocks.
    const int columns = area.getWidth() / 2, rows = area.getHeight() / 2;
    std::vector<float> blocks(static_cast<size_t>(columns * rows), 0.0f);
    for (int y = 0; y < 2 * rows; ++y)
        for (int x = 0; x < 2 * columns; ++x)
        {
            const juce::Colour c = image.getPixelAt(area.getX() + x, area.getY() + y);
            const float alpha = c.getFloatAlpha();
            // Blends with white by alpha: opaque black gives 0, half transparent black 0.5, and a
            // fully transparent pixel 1 whatever its colour.
            const float luminance = alpha * c.getPerceivedBrightness() + (1.0f - alpha);
            // Each pixel adds a quarter of its value to its block, so the sum is the average. With
            // 12 columns, pixel (5, 3) falls in block 1 * 12 + 2 = 14.
            blocks[static_cast<size_t>((y / 2) * columns + x / 2)] += luminance / 4.0f;
        }
    return blocks;
}

// Needs a non-empty a and at least as many values in b. If half the blocks differ by 0.2 and the
// rest agree, the result is 0.1, just at the threshold used below.
float meanDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float sum = 0.0f;
    for (size_t k = 0; k < a.size(); ++k)
        sum += std::abs(a[k] - b[k]);
    return sum / static_cast<float>(a.size());
}

// Every icon of a toolbar that shows all six tools and all fourteen kinds differs from every
// other as drawn on the strip (24 pixels at the default size): the mean difference of their
// block luminance is at least a tenth of the range from black to white.
TEST_F(ToolbarImages, NoTwoIconsOfAToolbarLookAlike)
{
    const char* const kinds[] = {"bpf",       "info",    "markers",     "matrix", "multibpf",
                                 "multiwave", "pixels",  "scatterplot", "score",  "sonogram",
                                 "spline",    "summary", "traces",      "wave"};
    const char* const tools[] = {"edit", "draw", "scrollzoom", "cursor", "region", "lock"};
    // The view's data can be shown as every kind; the usual list comes back afterwards.
    struct Kinds
    {
        // Copied when restore is created, so that must happen before the list is replaced. The
        // destructor puts the list back even when an ASSERT leaves the test early, which keeps
        // later tests unaffected.
        std::vector<const char*> saved = FakeRecords::possibleInterfaces;
        ~Kinds() { FakeRecords::possibleInterfaces = saved; }
    } restore;
    FakeRecords::possibleInterfaces.assign(std::begin(kinds), std::end(kinds));
    constexpr float threshold = 0.1f;
    for (bool vertical : {false, true})
    {
        // A new container for each orientation, created after the list of kinds was replaced, so
        // nothing carries over from the previous pass.
        container = std::make_unique<EditorContainer>(&listener);
        container->setOrientation(vertical ? DralTypes::orientation_vertical
                                           : DralTypes::orientation_horizontal);
        // The long side follows the orientation. Twenty icons of 24 pixels take 480 of the 560,
        // leaving 80 for whatever lies between them.
        container->setSize(vertical ? 200 : 560, vertical ? 560 : 200);
        container->createMultiEditor({makeView("a")});
        EditorToolbar* toolbar = container->getToolbar();
        ASSERT_NE(toolbar, nullptr);
        ASSERT_EQ(toolbar->getInterfaceCount(), 14);
        // An overflowing toolbar would not show all its icons, and the loop below relies on
        // indices 0 to 19 all being on the strip.
        ASSERT_FALSE(toolbar->isOverflowing());
        const juce::Image strip = toolbar->getBackgroundImage();
        ASSERT_TRUE(strip.isValid());
        std::vector<juce::String> names;
        std::vector<std::vector<float>> icons;
        for (int i = 0; i < 20; ++i)
        {
            // Tools take indices 0 to 5 and kinds 6 to 19, so index 6 is "bpf" and 19 is "wave".
            // The names only label failures; the comparison does not use them.
            names.push_back(i < 6 ? juce::String(tools[i]) + " tool" : juce::String(kinds[i - 6]));
            const juce::Rectangle<int> bounds = toolbar->getIconBounds(i);
            ASSERT_EQ(bounds.getWidth(), 24) << names.back();
            // Pixels read outside an image come back transparent and would count as white,
            // distorting the comparison.
            ASSERT_TRUE(strip.getBounds().contains(bounds)) << names.back();
            icons.push_back(blockLuminance(strip, bounds));
        }
        // Starting j after i compares each pair once, 20 * 19 / 2 = 190 per orientation. EXPECT
        // lets one run report every pair that is too close.
        for (size_t i = 0; i < icons.size(); ++i)
            for (size_t j = i + 1; j < icons.size(); ++j)
                EXPECT_GE(meanDifference(icons[i], icons[j]), threshold)
                    << names[i] << " and " << names[j] << (vertical ? ", vertical" : "");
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
    // The array names are the file names with dots and hyphens turned into underscores, as the
    // last row shows with both in one name.
    const Case cases[] = {
        {EmbeddedSamples::one_bin, EmbeddedSamples::one_binSize, "one.bin"},
        {EmbeddedSamples::sixteen_bin, EmbeddedSamples::sixteen_binSize, "sixteen.bin"},
        {EmbeddedSamples::odd_name_v2_dat, EmbeddedSamples::odd_name_v2_datSize, "odd-name.v2.dat"},
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock expected;
        // A file that cannot be read ends the test here, so an empty block is never taken for the
        // expected content.
        ASSERT_TRUE(
            juce::File(MORVANE_EMBEDDED_SAMPLES_DIR).getChildFile(c.file).loadFileAsData(expected))
            << c.file;
        // Memory blocks are equal only when their sizes match too, so a missing or extra byte at
        // the end fails as well.
        EXPECT_EQ(juce::MemoryBlock(c.data, static_cast<size_t>(c.size)), expected) << c.file;
    }
}
} // namespace
} // namespace toolbar_images_test
