// The comparison with reference pictures: what counts as a difference, and the files a
// failing comparison leaves for a look.
#include "testing/images/ReferenceImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

// 40 x 30: a grey ramp with a dark bar, as pictures have flat areas and edges.
juce::Image picture()
{
    // Pixels outside the bar keep the ramp's grey, which rises with x alone: column 3 is about 19,
    // column 25 about 159 and column 30 about 191. The tests raise those columns by at most 40, so
    // no channel passes 255.
    juce::Image image(juce::Image::ARGB, 40, 30, true);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixelAt(x, y, juce::Colour::greyLevel(static_cast<float>(x) / 40.0f));
    juce::Graphics g(image);
    g.setColour(juce::Colours::darkblue);
    // Covers columns 10 to 29 of rows 12 to 14. The pixels that the tests change, (25, 7), (3, 4)
    // and (30, 20), lie outside it.
    g.fillRect(10, 12, 20, 3);
    return image;
}

// The values also show up as plain numbers in the traces of failing cases: 0, 1 and 2.
enum Channel
{
    red,
    green,
    blue
};

// The pixel at (x, y) with one channel raised by `amount`.
juce::Image shifted(const juce::Image& image, int x, int y, int amount, Channel channel = red)
{
    // Copies of a juce::Image share their pixels, so without createCopy the change would reach the
    // caller's picture as well.
    juce::Image out = image.createCopy();
    const juce::Colour c = out.getPixelAt(x, y);
    // The cast wraps past 255: 250 raised by 10 would become 4. Callers pick pixels and amounts
    // that stay within range.
    const auto raised = [&](juce::uint8 v, Channel which)
    { return static_cast<juce::uint8>(v + (which == channel ? amount : 0)); };
    out.setPixelAt(x, y,
                   juce::Colour(raised(c.getRed(), red), raised(c.getGreen(), green),
                                raised(c.getBlue(), blue)));
    return out;
}

TEST(ImageComparison, CountsPixelsBeyondTheChannelTolerance)
{
    struct Case
    {
        int channelTolerance;
        int amount;
        Channel channel;
        int pixels, largest;
    };
    const juce::Image reference = picture();
    // The tolerance is inclusive: with 2 allowed, a shift of 2 counts no pixel and a shift of 3
    // counts one. The largest difference is reported either way, so the shift of 2 still gives 2.
    // The green and blue rows show that a difference outside red is seen too.
    for (const Case& c : {Case{2, 0, red, 0, 0}, Case{2, 2, red, 0, 2}, Case{2, 3, red, 1, 3},
                          Case{0, 1, red, 1, 1}, Case{10, 40, red, 1, 40}, Case{2, 3, green, 1, 3},
                          Case{2, 3, blue, 1, 3}, Case{0, 1, blue, 1, 1}, Case{10, 40, blue, 1, 40},
                          Case{2, 2, blue, 0, 2}})
    {
        SCOPED_TRACE(std::to_string(c.channelTolerance) + " " + std::to_string(c.amount) +
                     " in channel " + std::to_string(c.channel));
        const ImageDifference d = compareImages(shifted(reference, 25, 7, c.amount, c.channel),
                                                reference, c.channelTolerance);
        EXPECT_EQ(d.pixels, c.pixels);
        EXPECT_EQ(d.largest, c.largest);
        if (c.pixels > 0)
        {
            EXPECT_EQ(d.firstX, 25);
            EXPECT_EQ(d.firstY, 7);
        }
    }
}

// Gives each test a folder of its own, with references under "refs" and the output of failures
// under "out", and starts it with updating off. TearDown puts the environment back even after a
// failed assertion, so a test may end with the variable set.
class ReferenceFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One folder per process and test: CTest runs the tests side by side.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("references-" + std::to_string(getpid()) + "-" + name);
        // A folder left by an earlier process of the same id would otherwise bring in old files
        // and upset the checks that a file does not exist.
        root.deleteRecursively();
        ASSERT_TRUE(root.createDirectory());
        // The regeneration script runs this program with updating on: these
        // tests set their own mode and give the script's back.
        if (const char* value = std::getenv("MORVANE_UPDATE_REFERENCES"))
            saved = value;
        // The value has been copied into a string by now, as the pointer from getenv need not
        // survive a change of the environment.
        unsetenv("MORVANE_UPDATE_REFERENCES");
    }
    void TearDown() override
    {
        if (saved.empty())
            unsetenv("MORVANE_UPDATE_REFERENCES");
        else
            setenv("MORVANE_UPDATE_REFERENCES", saved.c_str(), 1);
        root.deleteRecursively();
    }

    std::string path(const char* name) const
    {
        return root.getChildFile(name).getFullPathName().toStdString();
    }
    // Builds a new object at each call, so an update and the comparison after it share only the
    // files and the environment.
    ReferenceImages images() const { return ReferenceImages(path("refs"), path("out")); }

    juce::File root;
    // The variable's value before the test; empty stands for a variable to be left unset.
    std::string saved;
};

TEST_F(ReferenceFolder, MissingReferenceFailsAndLeavesTheNewPicture)
{
    const juce::Image image = picture();
    const ::testing::AssertionResult r = images().matches(image, "bar");
    // The failure is what this test expects, so the result is held and its message read instead of
    // being asserted as true.
    ASSERT_FALSE(r);
    const std::string message = r.message();
    EXPECT_NE(message.find(path("refs") + "/bar.png"), std::string::npos) << message;
    EXPECT_NE(message.find(path("out") + "/bar.png"), std::string::npos) << message;
    const juce::Image written = readPng(path("out") + "/bar.png");
    ASSERT_TRUE(written.isValid());
    // PNG keeps pixels exactly, so a tolerance of 0 holds after the round trip.
    EXPECT_EQ(compareImages(written, image, 0).pixels, 0);
    // Without a reference there is nothing to draw a difference from.
    EXPECT_FALSE(juce::File(path("out") + "/bar-diff.png").exists());
}

TEST_F(ReferenceFolder, UpdateWritesTheReferenceThatThenMatches)
{
    const juce::Image image = picture();
    setenv("MORVANE_UPDATE_REFERENCES", "1", 1);
    ASSERT_TRUE(images().matches(image, "bar"));
    unsetenv("MORVANE_UPDATE_REFERENCES");
    // With no channel difference and no differing pixel allowed, only an exact copy of the picture
    // passes.
    EXPECT_TRUE(images().matches(image, "bar", {0, 0}));
    EXPECT_FALSE(juce::File(path("out")).exists()) << "nothing written on success";
}

TEST_F(ReferenceFolder, DifferencesBeyondTheToleranceLeaveAMapOfThem)
{
    const juce::Image image = picture();
    ASSERT_TRUE(writePng(image, path("refs") + "/bar.png"));
    const juce::Image changed = shifted(shifted(image, 3, 4, 30), 30, 20, 30);
    // The first number is the channel tolerance, the second how many pixels may exceed it. Two
    // pixels are off by 30, so {2, 2} still passes and {2, 1} fails.
    EXPECT_TRUE(images().matches(changed, "bar", {2, 2}));
    const ::testing::AssertionResult r = images().matches(changed, "bar", {2, 1});
    ASSERT_FALSE(r);
    const std::string message = r.message();
    EXPECT_NE(message.find("2 pixels differ"), std::string::npos) << message;
    EXPECT_NE(message.find(path("out") + "/bar-diff.png"), std::string::npos) << message;
    const juce::Image diff = readPng(path("out") + "/bar-diff.png");
    ASSERT_TRUE(diff.isValid());
    for (int y = 0; y < diff.getHeight(); ++y)
        for (int x = 0; x < diff.getWidth(); ++x)
        {
            const juce::Colour c = diff.getPixelAt(x, y);
            const bool marked = (x == 3 && y == 4) || (x == 30 && y == 20);
            // A differing pixel is marked with full red and no green. The check runs over the
            // whole map, so a mark anywhere else fails as well.
            EXPECT_EQ(c.getRed() == 255 && c.getGreen() == 0, marked) << x << "," << y;
        }
}

TEST_F(ReferenceFolder, OnlyOneUpdatesTheReferences)
{
    const juce::Image image = picture();
    const std::string reference = path("refs") + "/bar.png";
    ASSERT_TRUE(writePng(image, reference));
    // A picture that differs in blue alone fails as any other would.
    const juce::Image changed = shifted(image, 30, 20, 30, blue);
    for (const char* value : {"0", "", "yes"})
    {
        SCOPED_TRACE(std::string("MORVANE_UPDATE_REFERENCES=") + value);
        setenv("MORVANE_UPDATE_REFERENCES", value, 1);
        EXPECT_FALSE(ReferenceImages::updating());
        // No tolerance is passed, so one pixel off by 30 in blue has to exceed the defaults.
        EXPECT_FALSE(images().matches(changed, "bar"));
        // Read back from disk each time round, so a rewrite is pinned to the value that caused it.
        const juce::Image kept = readPng(reference);
        ASSERT_TRUE(kept.isValid());
        EXPECT_EQ(compareImages(kept, image, 0).pixels, 0) << "the reference was rewritten";
    }
    setenv("MORVANE_UPDATE_REFERENCES", "1", 1);
    EXPECT_TRUE(ReferenceImages::updating());
}

TEST_F(ReferenceFolder, AnotherSizeFails)
{
    ASSERT_TRUE(writePng(picture(), path("refs") + "/bar.png"));
    // 255 admits any channel difference and 1000 is more than the 300 pixels of the smaller
    // picture, so only the size can make this fail.
    const ::testing::AssertionResult r =
        images().matches(picture().rescaled(20, 15), "bar", {255, 1000});
    ASSERT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("20x15"), std::string::npos) << r.message();
}

} // namespace
