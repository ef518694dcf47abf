// With `displayupdate 0` the picture stays as it is across lists until a gesture draws
// them: which gestures do, as the box's page names them.
#include "tests/box/panel_picture.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"
#include "editors/framework/widgets/EditorToolbar.h"

#include <functional>
#include <string>
#include <vector>

namespace boxtest
{
namespace panel_picture_gestures_test
{
namespace
{

// The host's modifier bits.
constexpr long Command = 1, Left = 16;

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

// A view's tool bar dragged to its far end, released off the box, then lists; then a button
// of the bar clicked, then lists: each picture is the one of a new box given every list first
// and brought to the same place by drags released on the bar (the pointer then leaving the
// box), painted from nothing. Nothing stays lit after the release, the bar shows whole icons
// only, and its buttons take a click wherever the drag left it.
class DraggedToolBar : public PanelPicture
{
protected:
    struct Row
    {
        const char* name;
        int width, height;
        bool historyShown;
        bool historyBar; // the history's bar, else the spectrum's part's
        const char* toolbar;
        bool click; // a button clicked after the drag
    };

    static EditorToolbar* barOf(MorvaneSt* b, const Row& row)
    {
        WaveletDataGUI* panel = panelOf(b);
        EditorContainer* c =
            row.historyBar ? panel->getHistoryContainer() : panel->getVectorContainer();
        return c->getToolbar();
    }

    static std::vector<std::string> attributesOf(const Row& row)
    {
        std::vector<std::string> a{std::string("toolbar_visible ") + row.toolbar};
        if (!row.historyShown)
            a.push_back("historyvisible 0");
        return a;
    }

    // Lists n from `first` up to `end`, then time for them to show.
    void lists(MorvaneSt* b, long first, long end)
    {
        for (long n = first; n < end; ++n)
            sendList(b, n, 2);
        settle(b);
    }

    static bool vertical(EditorToolbar* bar) { return bar->getHeight() > bar->getWidth(); }

    // A press with command (which picks nothing) near the bar's far end, a drag and a release
    // at `to` along it (box pixels, on the bar's row or column).
    void drag(MorvaneSt* b, EditorToolbar* bar, double to)
    {
        // Over the bar first: a retractable one opens.
        const juce::Point<double> middle = atIn(panelOf(b), bar, bar->getLocalBounds().getCentre());
        host::mouse(boxOf(b), "mousemove", middle.x, middle.y, 0);
        const bool down = vertical(bar);
        const juce::Point<double> a =
            atIn(panelOf(b), bar,
                 down ? juce::Point<int>(bar->getWidth() / 2, bar->getHeight() - 5)
                      : juce::Point<int>(bar->getWidth() - 5, bar->getHeight() / 2));
        const juce::Point<double> z =
            down ? juce::Point<double>(a.x, to) : juce::Point<double>(to, a.y);
        host::mouse(boxOf(b), "mousemove", a.x, a.y, 0);
        host::mouse(boxOf(b), "mousedown", a.x, a.y, Command | Left);
        host::mouse(boxOf(b), "mousedrag", (a.x + z.x) / 2.0, (a.y + z.y) / 2.0, Command | Left);
        host::mouse(boxOf(b), "mousedrag", z.x, z.y, Command | Left);
        host::mouse(boxOf(b), "mouseup", z.x, z.y, Command | Left);
        h->idle();
    }

    // The bar's start along it, in box pixels.
    static double startOf(MorvaneSt* b, EditorToolbar* bar)
    {
        const juce::Point<double> p = atIn(panelOf(b), bar, {3, 3});
        return vertical(bar) ? p.y : p.x;
    }

    // No icon of the bar cut at its start: each whole in it, wholly out of it, or cut by its
    // far end (which leaves it out).
    static void expectWholeIcons(EditorToolbar* bar, const std::string& name)
    {
        const juce::Rectangle<int> strip = bar->getLocalBounds();
        for (int i = 0; i < 6 + bar->getInterfaceCount(); ++i)
        {
            const juce::Rectangle<int> icon = bar->getIconBounds(i);
            EXPECT_TRUE(strip.contains(icon) || !strip.intersects(icon) ||
                        (vertical(bar) ? icon.getY() >= 0 : icon.getX() >= 0))
                << name << ": icon " << i << " at " << icon.toString() << " cut in "
                << strip.toString();
        }
    }

    // The middle of the bar's button for `kind`, in box pixels.
    static bool buttonOf(MorvaneSt* b, EditorToolbar* bar, const char* kind, juce::Point<double>* p)
    {
        for (int k = 0; k < bar->getInterfaceCount(); ++k)
            if (bar->getInterfaceName(k) == kind)
            {
                const juce::Rectangle<int> r = bar->getIconBounds(6 + k);
                if (!bar->getLocalBounds().contains(r))
                    return false;
                *p = atIn(panelOf(b), bar, r.getCentre());
                return true;
            }
        return false;
    }

    // A new box given lists 0 to `count`, its bar dragged to its far end by drags released
    // on it, then the pointer off the box, or the button for `kind` clicked: its picture
    // painted from nothing.
    juce::Image newBox(const Row& row, long count, const char* kind)
    {
        auto* other = reinterpret_cast<MorvaneSt*>(
            h->create("morvane", row.width, row.height, attributesOf(row), "other"));
        EXPECT_NE(other, nullptr);
        if (other == nullptr)
            return {};
        lists(other, 0, count);
        EditorToolbar* bar = barOf(other, row);
        // Each drag runs the bar's length back: as many as it takes to stop moving.
        for (int offset = bar->getScrollOffset() + 1; offset != bar->getScrollOffset();)
        {
            offset = bar->getScrollOffset();
            drag(other, bar, startOf(other, bar));
        }
        expectWholeIcons(bar, std::string(row.name) + " new box");
        juce::Point<double> p;
        if (kind == nullptr)
            host::mouse(boxOf(other), "mouseleave", -405.0, 0.0, 0);
        else if (buttonOf(other, bar, kind, &p))
        {
            host::mouse(boxOf(other), "mousedown", p.x, p.y, Left);
            host::mouse(boxOf(other), "mouseup", p.x, p.y, Left);
        }
        else
            ADD_FAILURE() << row.name << ": the new box's bar shows no " << kind;
        h->idle();
        settle(other);
        juce::Image picture = fromNothing(other);
        free(other);
        return picture;
    }
};

TEST_F(DraggedToolBar, ReleasedOffTheBoxThenAButton)
{
    const Row rows[] = {
        {"spectrum 300x400, the history hidden", 300, 400, false, false, "1", true},
        {"spectrum 300x400", 300, 400, true, false, "1", true},
        {"history 300x400", 300, 400, true, true, "1", true},
        {"spectrum 200x250, the history hidden", 200, 250, false, false, "1", true},
        {"history 200x250", 200, 250, true, true, "1", true},
        {"spectrum 120x400, the history hidden", 120, 400, false, false, "1", true},
        {"history 120x400", 120, 400, true, true, "1", true},
        // A retractable bar closes as the release leaves the box.
        {"retractable spectrum 300x400, the history hidden", 300, 400, false, false, "2", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        remake(attributesOf(row), row.width, row.height);
        lists(x, 0, 30);
        EditorToolbar* bar = barOf(x, row);
        ASSERT_TRUE(bar != nullptr && bar->isVisible());
        drag(x, bar, -405.0);
        // A retractable bar closed again, laid out with no room for its icons.
        if (std::string(row.toolbar) != "2")
        {
            ASSERT_LT(bar->getScrollOffset(), 0) << "the drag scrolled nothing";
            expectWholeIcons(bar, row.name);
        }
        lists(x, 30, 35);
        EXPECT_TRUE(samePicture(gui->getImage(), newBox(row, 35, nullptr),
                                std::string("dragged-off-the-box-") + row.name));
        if (!row.click)
            continue;
        // The button for "info" where the drag left the bar.
        const int view = row.historyBar ? 1 : 2;
        juce::Point<double> p;
        ASSERT_TRUE(buttonOf(x, bar, "info", &p));
        host::mouse(box(), "mousedown", p.x, p.y, Left);
        host::mouse(box(), "mouseup", p.x, p.y, Left);
        h->idle();
        EXPECT_STREQ(gui->getViewInterface(view), "info") << "the click was not taken";
        lists(x, 35, 40);
        const juce::Image expected = newBox(row, 40, "info");
        EXPECT_TRUE(
            samePicture(gui->getImage(), expected, std::string("dragged-then-info-") + row.name));
        // Drawn anew, and laid out at another size and back.
        ASSERT_TRUE(send(x, "forceredraw"));
        settle();
        EXPECT_TRUE(samePicture(gui->getImage(), expected,
                                std::string("dragged-then-info-redrawn-") + row.name));
        host::resize_box(box(), row.width + 10, row.height);
        settle();
        host::resize_box(box(), row.width, row.height);
        settle();
        EXPECT_TRUE(samePicture(gui->getImage(), expected,
                                std::string("dragged-then-info-resized-") + row.name));
    }
}

} // namespace
} // namespace panel_picture_gestures_test
} // namespace boxtest
