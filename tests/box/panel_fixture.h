// A box with its own panel, the real editor families behind it.
#pragma once

#include "box/panel_gui.h"
#include "tests/box/box_fixture.h"

#include "trackdata/core/vost_container.h"
#include "trackdata/core/vost_track.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace boxtest
{

// The box as the host's functions take it.
inline object* ob(MorvaneSt* x)
{
    return reinterpret_cast<object*>(x);
}

// WCAG 2 relative luminance and contrast ratio.
inline double luminance(juce::Colour c)
{
    auto linear = [](juce::uint8 v)
    {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.getRed()) + 0.7152 * linear(c.getGreen()) +
           0.0722 * linear(c.getBlue());
}

inline double contrast(juce::Colour a, juce::Colour b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An area of a picture as a reader sees it: its ground is its commonest colour; the
// strongest contrast of any of its pixels against that ground.
struct AreaColours
{
    juce::Colour ground;
    double strongest = 1.0;
};

inline AreaColours areaColours(const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    for (int py = area.getY(); py < area.getBottom(); ++py)
        for (int px = area.getX(); px < area.getRight(); ++px)
            ++counts[image.getPixelAt(px, py).getARGB()];
    AreaColours c;
    if (counts.empty())
        return c;
    c.ground = juce::Colour(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b)
                                             { return a.second < b.second; })
                                ->first);
    for (const auto& [argb, count] : counts)
        c.strongest = std::max(c.strongest, contrast(c.ground, juce::Colour(argb)));
    return c;
}

class PanelTest : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        morvane_set_panel_factory(morvane_default_panel_factory());
        x = make();
        ASSERT_NE(x, nullptr);
        gui = dynamic_cast<WaveletDataGUI*>(x->vh.panel);
        ASSERT_NE(gui, nullptr);
    }

    EditorContainer* vector() { return gui->getVectorContainer(); }
    EditorContainer* history() { return gui->getHistoryContainer(); }
    VostContainerSt* container() { return morvane_data(x)->getVostContainer(); }
    VostTrackSt* track(int i) { return vostContainer_getTrackByIndex(container(), 0, i); }
    // Each of the panel's two frames holds one reference to every track it lists: both are
    // handed over the tracks as they stand, so that references counted after are the
    // container's, the views' and theirs alike.
    void settleFrames()
    {
        for (int i = 0; i < 2; ++i)
        {
            VectorHistoryDataLock lock(&x->vh);
            x->vh.panel->prepareFrame();
        }
    }

    MorvaneSt* x = nullptr;
    WaveletDataGUI* gui = nullptr;
};

// Records what the panel asks of its box.
class RecordingGuiListener : public SpectrumGUIListener
{
public:
    void forceRefresh() override { calls.push_back("forceRefresh"); }
    int getTrackChangeType(int view) override { return view >= 0 && view < 5 ? types[view] : 0; }
    int getTrackAppendIndex(int) override { return -1; }
    int getTrackAppendSize(int) override { return 0; }
    void refresh() override { calls.push_back("refresh"); }
    void addListenerToTrack(VostTrackSt*) override { ++listened; }
    void setViewConfigFromString(int view, const char* text) override
    {
        calls.push_back("config " + std::to_string(view) + " " + text);
    }
    void resetTrackChange(int view) override
    {
        calls.push_back("reset " + std::to_string(view));
        if (view >= 0 && view < 5)
            types[view] = 0;
    }
    void postString(const char* text) override { calls.push_back(std::string("post ") + text); }
    void openHelpPatch() override { calls.push_back("help"); }
    void setCursor(int type) override { calls.push_back("cursor " + std::to_string(type)); }
    void cursorPositionChanged(double) override {}
    void cursorVisibilityChanged(bool) override {}
    void setFftMode(const char*) override {}
    void editorContainerResized(float) override { calls.push_back("resized"); }
    void setFilterActive(bool) override {}
    void historyVisibilityChanged(bool) override { calls.push_back("historyVisibility"); }
    void* getGuiInterface(const char* kind) override;

    std::vector<std::string> calls;
    int types[5] = {0, 0, 0, 0, 0};
    int listened = 0;
};

// A data owner over a container of n sampled tracks of 16 frames of `width`
// values, named or not.
class TracksOwner : public SpectrumDataOwner
{
public:
    TracksOwner(int n, int width, bool named);
    ~TracksOwner() override;
    VostContainerSt* getVostContainer() override { return container; }
    bool reallocDataTracks(unsigned, unsigned, unsigned, double, double) override { return true; }
    bool reallocHistoryTrack(unsigned, unsigned, double, double) override { return true; }
    void setVectorSize(unsigned) override {}
    void setFrameRate(double) override {}
    void clear() override {}
    void inputFrame(float*, int) override {}

    VostContainerSt* container;
};

} // namespace boxtest
