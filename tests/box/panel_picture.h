// The box's picture as a function of its state: what a box shows after any message,
// compared with the same panel painted from nothing and with a new box brought to the
// same state.
#pragma once

#include "tests/box/panel_fixture.h"
#include "testing/images/WrittenText.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace boxtest
{

// Where two pictures differ, as a message; empty when they are the same pixel for pixel.
std::string pictureDifference(const juce::Image& a, const juce::Image& b);

// Both pictures and their difference image, written where the reference-image tests
// write theirs; the names of the files, for the failure message.
std::string writePictures(const juce::Image& actual, const juce::Image& expected,
                          const std::string& name);

class PanelPicture : public PanelTest
{
protected:
    object* box() { return reinterpret_cast<object*>(x); }
    object* boxOf(MorvaneSt* b) { return reinterpret_cast<object*>(b); }
    static WaveletDataGUI* panelOf(MorvaneSt* b);

    // The box made again with `attributes`, at that size.
    void remake(const std::vector<std::string>& attributes, int width = 310, int height = 128);
    // A new box made with `attributes` at that size and given the lists (n, length), after
    // the same time.
    juce::Image newBox(const std::vector<std::string>& attributes,
                       const std::vector<std::pair<long, int>>& lists, int width = 310,
                       int height = 128);
    // The picture is the one of the same panel painted from nothing.
    void expectAsFromNothing(const std::string& name);

    // A list of `length` values, the n-th of a steady signal.
    static std::string listText(long n, int length);
    void sendList(MorvaneSt* b, long n, int length);
    // The n-th list of two streams far louder than the steady signal's: a value axis that
    // does not follow the data cuts its spectrum.
    void sendLoudList(MorvaneSt* b, long n);

    // Clocks and the main queue for `ms` (the polling refresh, the re-bounding after a
    // resize), then the host's paint.
    void settle(MorvaneSt* b, double ms = 300.0);
    void settle(double ms = 300.0) { settle(x, ms); }

    // The panel's image as the box draws it now.
    static juce::Image picture(MorvaneSt* b);
    juce::Image picture() { return picture(x); }
    // The same panel painted from nothing: every cached picture and line dropped, every
    // pixel painted again.
    static juce::Image fromNothing(MorvaneSt* b);
    juce::Image fromNothing() { return fromNothing(x); }
    // The same panel painted by JUCE alone on a plain Graphics: no line written straight.
    static juce::Image plainPaint(MorvaneSt* b);

    // Box pixels of a point of a panel component: the panel lies inside a one-pixel frame.
    juce::Point<double> at(juce::Component* c, int px, int py);
    // The same on another box's panel.
    static juce::Point<double> atIn(WaveletDataGUI* panel, juce::Component* c, juce::Point<int> p);
    // Filtering on or off on a box, by a click on the toolbar's "filter" where it differs.
    void filterAs(MorvaneSt* b, bool on);
    void click(juce::Component* c);
    void dragInStrip(double from, double to);

    // Fails when a view's value axis leaves out any value of its data: its curve is cut.
    static ::testing::AssertionResult axisHoldsData(DralEditor* view);

    // Fails, with the pictures written, when the box's picture is not `expected`.
    ::testing::AssertionResult samePicture(const juce::Image& actual, const juce::Image& expected,
                                           const std::string& name);

    // `count` lists of `length` values, then time for them to show.
    void withLists(int count = 40, int length = 3);
    // The history view's area: not blank, some of its pixels in a colour of the
    // sonogram rather than the ground.
    bool historyShows(const juce::Image& image);

    // `count` lists of one element, a sine of `hertz` at the analysis's 200 frames a second.
    void sineLists(MorvaneSt* b, int count, double hertz);
    // The last spectrum the box sent, also when no list came since it was last asked for.
    std::vector<float> lastSpectrum();
    std::vector<float> lastSent;
    // The history shows the spectrum's window, column under band: through a row in its
    // middle, the painted columns run where the spectrum has bands, each a band period wide,
    // and the spectrum's peak stands at the middle of the hottest column (the middle of its
    // bar where the spectrum draws bars), as every band's point in its column.
    void expectHistoryUnderSpectrum(const juce::Image& image, const std::string& name);
    // The view's own bound labels: the maximum whole at the top, the minimum whole on a line
    // of its own below it or not at all ("1 0" side by side would read as one figure).
    void expectBoundLabelsApart(DralEditor* view, const std::string& name);
};

// A row of a table of picture cases: a name and the fixture's member that plays it.
template <typename Cases> struct PlayedCase
{
    const char* name;
    void (Cases::*play)();
};

// Its name, also the test's (::testing::PrintToStringParamName).
template <typename Cases> void PrintTo(const PlayedCase<Cases>& c, std::ostream* out)
{
    *out << c.name;
}

} // namespace boxtest
