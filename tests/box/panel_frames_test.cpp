// The panel's frames: a refresh repaints only what changed, and what it keeps
// of the image is what a full repaint would give.
#include "tests/box/panel_picture.h"

#include "box/view_text.h"
#include "editors/framework/widgets/EditorResizerBar.h"
#include "editors/wave/SonogramEditor.h"

#include <cmath>
#include <string>

namespace boxtest
{

class PanelFrames : public PanelPicture
{
protected:
    void list(long n)
    {
        atom values[3];
        for (int i = 0; i < 3; ++i)
            atom_setfloat(values + i, std::sin(0.09 * static_cast<double>(n) * (i + 1)) +
                                          0.3 * std::cos(0.013 * static_cast<double>(n)));
        morvane_listMethod(x, nullptr, 3, values);
    }

    // The refresh that a period of the polling clock runs, and the host's paint.
    void refresh()
    {
        vectorhistory_refresh(&x->vh);
        h->paint(box());
        h->outlets();
    }

    juce::Image image() { return gui->getImage().createCopy(); }

    // The image of the same state with every pixel painted again.
    juce::Image fullRepaint()
    {
        {
            const juce::MessageManagerLock lock;
            gui->repaint();
        }
        vectorhistory_update_offscreen(&x->vh);
        return image();
    }

    void resize(int width, int height)
    {
        host::resize_box(box(), width, height);
        h->idle();
        refresh();
    }

    void drawEnvelope()
    {
        EditorContainer* v = vector();
        const auto from = at(v, v->getWidth() / 5, v->getHeight() / 4);
        const auto to = at(v, v->getWidth() * 3 / 5, v->getHeight() * 2 / 3);
        host::mouse(box(), "mousedown", from.x, from.y, 1 | 16);
        host::mouse(box(), "mousedrag", (from.x + to.x) / 2, from.y, 1 | 16);
        host::mouse(box(), "mousedrag", to.x, to.y, 1 | 16);
        host::mouse(box(), "mouseup", to.x, to.y, 1 | 16);
        h->idle();
    }

    // Drags the split bar between the two containers.
    void moveSplit(int by)
    {
        EditorResizerBar* bar = gui->getResizerBar();
        const auto on = at(bar, bar->getWidth() / 2, bar->getHeight() / 2);
        host::mouse(box(), "mousedown", on.x, on.y, 16);
        host::mouse(box(), "mousedrag", on.x, on.y + by, 16);
        host::mouse(box(), "mouseup", on.x, on.y + by, 16);
        h->idle();
    }

    void selectRegion()
    {
        RegionScrollbarContainer* strip = gui->getRegionScrollbar();
        const int y = strip->getHeight() / 2;
        const auto from = at(strip, strip->getWidth() * 3 / 10, y);
        const auto to = at(strip, strip->getWidth() * 6 / 10, y);
        host::mouse(box(), "mousedown", from.x, from.y, 0);
        host::mouse(box(), "mousedrag", to.x, to.y, 0);
        host::mouse(box(), "mouseup", to.x, to.y, 0);
        h->idle();
    }
};

// After every refresh, the image the host draws is the image a full repaint
// gives, and the one JUCE alone paints, whatever the size, the views shown,
// the region and the mode, and however many lists came between two refreshes.
TEST_F(PanelFrames, RefreshesGiveTheFullRepaintsPixels)
{
    struct Case
    {
        const char* name;
        int width, height;
        std::vector<std::string> messages;
        bool envelope, region, split;
    };
    const Case cases[] = {
        {"small box", 310, 128, {}, false, false, false},
        {"large box", 900, 560, {}, false, false, false},
        {"history hidden", 640, 360, {"historyvisible 0"}, false, false, false},
        {"magnitude", 640, 360, {"mode magnitude"}, false, false, false},
        {"drawn envelope", 640, 360, {}, true, false, false},
        {"region selected", 640, 360, {}, false, true, false},
        {"split moved", 640, 360, {}, false, false, true},
        {"no toolbar or strip", 500, 300, {"toolbar 0", "scrollbarvisible 0"}, true, false, false},
        // Translucent containers (not opaque) hold opaque views away from the panel's
        // origin: what the views cover is found at their place in the panel.
        {"translucent background", 640, 360, {"bgcolor 0.3 0.3 0.3 0.5"}, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        resize(c.width, c.height);
        for (const std::string& m : c.messages)
            ASSERT_TRUE(send(x, m)) << m;
        h->idle();
        long n = 0;
        for (int i = 0; i < 40; ++i)
            list(n++);
        refresh();
        if (c.envelope)
            drawEnvelope();
        if (c.region)
            selectRegion();
        if (c.split)
            moveSplit(-25);
        for (int lists : {1, 1, 3, 10, 0, 1})
        {
            for (int i = 0; i < lists; ++i)
                list(n++);
            vectorhistory_set_dirty(&x->vh);
            refresh();
            const juce::Image kept = image();
            EXPECT_EQ(pictureDifference(kept, fullRepaint()), "") << "after " << lists << " lists";
            EXPECT_EQ(pictureDifference(kept, plainPaint(x)), "") << "JUCE alone, after " << lists << " lists";
        }
        // Back to the plain state for the next case.
        for (const char* reset :
             {"historyvisible 1", "mode power", "toolbar 1", "scrollbarvisible 1", "bgcolor default"})
            send(x, reset);
        send(x, "clear");
        h->idle();
    }
}

// A refresh after one list paints the views whose tracks changed, not the
// whole panel; a refresh with nothing new paints nothing.
TEST_F(PanelFrames, OneListRepaintsWhatChanged)
{
    resize(640, 360);
    long n = 0;
    for (int i = 0; i < 30; ++i)
        list(n++);
    refresh();
    refresh();
    const juce::Rectangle<int> panel = gui->getLocalBounds();
    EXPECT_TRUE(gui->getPendingRepaint().isEmpty()) << "nothing is asked for after a paint";

    list(n++);
    vectorhistory_set_dirty(&x->vh);
    {
        // The editors learn the new list as the refresh would make them.
        {
            VectorHistoryDataLock lock(&x->vh);
            gui->takeTrackChanges();
            gui->prepareFrame();
        }
        gui->objectChanged();
    }
    const juce::RectangleList<int> pending = gui->getPendingRepaint();
    EXPECT_FALSE(pending.isEmpty());
    EXPECT_FALSE(pending.containsRectangle(panel)) << "the whole panel is painted again";
    const juce::Rectangle<int> toolbar = gui->getToolbar()->getBoundsInParent();
    EXPECT_FALSE(pending.intersects(toolbar)) << "the toolbar did not change";
    refresh();
    EXPECT_TRUE(gui->getPendingRepaint().isEmpty());
}

// The newest list shows as the newest row of the sonogram after one refresh.
TEST_F(PanelFrames, NewestHistoryRowAfterOneList)
{
    resize(400, 300);
    ASSERT_TRUE(send(x, "historysize 16"));
    h->idle();
    DralEditor* sonogram = history()->getEditor(0);
    ASSERT_NE(sonogram, nullptr);
    auto sonogramArea = [&]
    {
        return gui->getLocalArea(sonogram, sonogram->getLocalBounds())
            .reduced(4)
            .constrainedWithin(gui->getLocalBounds());
    };
    // A steady input fills the history with like rows.
    atom quiet[2];
    atom_setfloat(quiet, 0.0);
    atom_setfloat(quiet + 1, 0.0);
    for (int i = 0; i < 40; ++i)
        morvane_listMethod(x, nullptr, 2, quiet);
    refresh();
    const juce::Image before = image();
    atom loud[2];
    atom_setfloat(loud, 1.0);
    atom_setfloat(loud + 1, -1.0);
    morvane_listMethod(x, nullptr, 2, loud);
    refresh();
    const juce::Image after = image();
    EXPECT_EQ(pictureDifference(after, fullRepaint()), "");
    // Rows along the time axis (vertical history: one row per frame): the
    // newest frame's rows, at one end, changed.
    const juce::Rectangle<int> area = sonogramArea();
    std::vector<int> changed;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int px = area.getX(); px < area.getRight(); ++px)
            if (before.getPixelAt(px, y) != after.getPixelAt(px, y))
            {
                changed.push_back(y);
                break;
            }
    ASSERT_FALSE(changed.empty()) << "the new list is not shown";
    const bool atTop = changed.front() <= area.getY() + 2;
    const bool atBottom = changed.back() >= area.getBottom() - 3;
    EXPECT_TRUE(atTop || atBottom) << "rows " << changed.front() << " to " << changed.back();
}

// A translucent background leaves the containers and the strip see-through, while a view
// whose opaque lines cover it lies inside them, away from the panel's origin (under the
// vector container's ruler). What a refresh clears is found at the views' places in the
// panel: every refresh gives the full repaint's pixels.
TEST_F(PanelFrames, OpaqueViewsInsideTranslucentContainers)
{
    resize(640, 360);
    ASSERT_TRUE(send(x, "bgcolor 0.3 0.3 0.3 0.5"));
    h->idle();
    long n = 0;
    for (int i = 0; i < 40; ++i)
        list(n++);
    refresh();
    vectorhistory_set_view_config_from_string(&x->vh, 0, gensym("interface sonogram"));
    h->idle();
    refresh();
    DralEditor* spectrum = vector()->getEditor(0);
    ASSERT_NE(dynamic_cast<SonogramEditor*>(spectrum), nullptr);
    for (int lists : {1, 1, 3, 0, 1})
    {
        for (int i = 0; i < lists; ++i)
            list(n++);
        vectorhistory_set_dirty(&x->vh);
        refresh();
        ASSERT_FALSE(vector()->isOpaque());
        ASSERT_TRUE(spectrum->isOpaque());
        ASSERT_GT(gui->getLocalArea(spectrum, spectrum->getLocalBounds()).getY(), vector()->getY());
        const juce::Image kept = image();
        EXPECT_EQ(pictureDifference(kept, fullRepaint()), "") << "after " << lists << " lists";
    }
}

} // namespace boxtest
