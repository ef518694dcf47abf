// With `displayupdate 0` the picture stays as it is across lists until a gesture draws
// them: which gestures do, as the box's page names them.
#include "tests/box/panel_picture.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"

#include <functional>

namespace boxtest
{
namespace panel_picture_gestures_test
{
namespace
{

class FrozenPicture : public PanelPicture
{
protected:
    juce::Point<double> middle(juce::Component* c)
    {
        return at(c, c->getWidth() / 2, c->getHeight() / 2);
    }

    // The history view's area of a picture, where the lists sent show.
    juce::Image historyOf(const juce::Image& image)
    {
        DralEditor* sonogram = history()->getEditor(0);
        return image.getClippedImage(gui->getLocalArea(sonogram, sonogram->getLocalBounds()));
    }
};

TEST_F(FrozenPicture, GesturesThatDrawTheListsSent)
{
    struct Gesture
    {
        const char* name;
        std::function<void()> act;
        bool draws; // every list sent before it shows after it
        std::vector<std::string> made = {};
    };
    // The middle of the spectrum's first tab, where the tabs show.
    const auto tab = [&]
    {
        EditorTabbedContainer* tabs = vector()->getTabbedContainer();
        juce::Component* button =
            tabs != nullptr ? tabs->getTabbedButtonBar().getTabButton(0) : nullptr;
        EXPECT_NE(button, nullptr);
        return button != nullptr ? middle(button) : juce::Point<double>();
    };
    const Gesture gestures[] = {
        // Nothing lights or goes out under the pointer: nothing is drawn.
        {"a move over the spectrum",
         [&] { host::mouse(box(), "mousemove", middle(vector()).x, middle(vector()).y, 0); },
         false},
        {"an enter over the spectrum",
         [&] { host::mouse(box(), "mouseenter", middle(vector()).x, middle(vector()).y, 0); },
         false},
        {"a leave", [&] { host::mouse(box(), "mouseleave", -5.0, -5.0, 0); }, false},
        // A tab lights under the pointer: drawn.
        {"a move over a tab",
         [&] { host::mouse(box(), "mousemove", tab().x, tab().y, 0); },
         true,
         {"tabs_visible 1"}},
        {"an enter over a tab",
         [&] { host::mouse(box(), "mouseenter", tab().x, tab().y, 0); },
         true,
         {"tabs_visible 1"}},
        // The envelope's readout shows: drawn.
        {"a move with command over the envelope",
         [&] { host::mouse(box(), "mousemove", middle(vector()).x, middle(vector()).y, 1); }, true},
        {"a press on the history",
         [&] { host::mouse(box(), "mousedown", middle(history()).x, middle(history()).y, 16); },
         true},
        {"a press on the frame", [&] { host::mouse(box(), "mousedown", 0.0, 0.0, 16); }, true},
        {"a drag", [&] { host::mouse(box(), "mousedrag", 0.0, 0.0, 16); }, true},
        {"a release", [&] { host::mouse(box(), "mouseup", 0.0, 0.0, 16); }, true},
        {"a drag by a delta", [&] { host::mousedragdelta(box(), 1.0, 1.0, 16); }, true},
        {"a wheel",
         [&] { host::mousewheel(box(), middle(vector()).x, middle(vector()).y, 0, 0.0, 1.0); },
         true},
        {"a double-click", [&] { host::mouse(box(), "mousedoubleclick", 0.0, 0.0, 16); }, true},
        {"a key", [&] { host::key(box(), 97, 0, 97); }, true},
    };
    for (const Gesture& g : gestures)
    {
        SCOPED_TRACE(g.name);
        remake(g.made, 640, 360);
        long n = 0;
        for (; n < 20; ++n)
            sendList(x, n, 3);
        settle(130.0);
        ASSERT_TRUE(send(x, "displayupdate 0"));
        settle();
        const juce::Image frozen = picture();
        for (int i = 0; i < 40; ++i)
            sendList(x, n++, 3);
        settle();
        ASSERT_TRUE(samePicture(picture(), frozen, "frozen-before-the-gesture"));
        g.act();
        h->idle();
        h->paint(box());
        if (g.draws)
        {
            EXPECT_FALSE(pictureDifference(historyOf(picture()), historyOf(frozen)).empty())
                << "the lists sent before it were not drawn";
            expectAsFromNothing("drawn-by-the-gesture");
        }
        else
            EXPECT_TRUE(samePicture(picture(), frozen, "frozen-after-the-gesture"));
    }
}

} // namespace
} // namespace panel_picture_gestures_test
} // namespace boxtest
