// Attribute setters: what each value stores, what the console says, and what
// reaches the model and the panel.
#include "tests/box/box_fixture.h"

#include <algorithm>

namespace boxtest
{
namespace
{

class Attributes : public BoxTest
{
};

struct Case
{
    const char* message;  // sent to the box
    const char* attribute;
    const char* stored;   // the attribute's value afterwards, as the host prints it
    const char* console;  // the console line, or "" for none
    const char* panel;    // a panel call that must follow, or ""
};

TEST_F(Attributes, ValueStoredConsoleAndPanel)
{
    const Case cases[] = {
        {"displayupdate 10", "displayupdate", "40.", "", ""},
        {"displayupdate -5", "displayupdate", "40.", "", ""},
        {"displayupdate 0", "displayupdate", "0.", "", ""},
        {"displayupdate 300", "displayupdate", "300.", "", ""},
        {"displayupdate foo", "displayupdate", "120.", "morvane: error: invalid arguments for displayupdate", ""},
        {"displayupdate 1 2", "displayupdate", "120.", "morvane: error: invalid arguments for displayupdate", ""},
        {"bgcolor 255 0 0", "bgcolor", "1. 0. 0. 1.", "", "setBackgroundColor 1 0 0 1"},
        {"bgcolor 1. 0. 0. 0.5", "bgcolor", "1. 0. 0. 0.5", "", "setBackgroundColor 1 0 0 0.5"},
        {"bgcolor default", "bgcolor", "0.25 0.5 0.75 1.", "", "setBackgroundColor 0.25 0.5 0.75 1"},
        {"vectorcolor default", "vectorcolor", "1. 0.5 0. 1.", "", "setVectorColor 1 0.5 0 1"},
        {"bgcolor 1 2", "bgcolor", "0.2901960784313726 0.30980392156862746 0.30196078431372547 1.", "morvane: error: invalid arguments for bgcolor", ""},
        {"shape points", "shape", "points", "", "setVectorShape points"},
        {"shape 3", "shape", "lines", "morvane: error: invalid arguments for shape", ""},
        {"historymode grayscale", "historymode", "grayscale", "", "setHistoryMode grayscale"},
        {"historysize 0", "historysize", "128", "morvane: error: invalid arguments for historysize", ""},
        {"historysize 70000", "historysize", "128", "morvane: error: invalid arguments for historysize", ""},
        {"historysize 16.7", "historysize", "16", "", ""},
        {"autobounds 3", "autobounds", "3", "", "setAutoBounds 3"},
        {"autobounds 9", "autobounds", "1", "morvane: error: invalid arguments for autobounds", ""},
        {"historyvisible 0", "historyvisible", "0", "", "setHistoryVisible 0"},
        {"toolbar 0", "toolbar", "0", "", "setToolbarVisible 0"},
        {"scrollbar 0", "scrollbar", "0", "", "setRegionScrollbarVisible 0"},
        {"editorPercSize 0.25", "editorPercSize", "0.25", "", "setEditorSplit 0.25"},
        {"tabs_visible 0", "tabs_visible", "0", "", "setTabsProperty visible 0"},
        {"toolbar_visible invisible", "toolbar_visible", "0", "", "setToolbarProperty visible 0"},
        {"toolbar_visible retractable", "toolbar_visible", "2", "", "setToolbarProperty visible 2"},
        {"toolbar_visible 1", "toolbar_visible", "1", "", "setToolbarProperty visible 1"},
        {"domainruler_visible 1", "domainruler_visible", "1", "", "setDomainRulerProperty visible 1"},
        {"rangeruler_visible 1", "rangeruler_visible", "1", "", "setRangeRulerProperty visible 1"},
        {"framerate 0", "framerate", "44100.", "morvane: error: invalid arguments for framerate", ""},
        {"framerate -3", "framerate", "44100.", "morvane: error: invalid arguments for framerate", ""},
        {"framerate 1000", "framerate", "1000.", "", "setFrameRate 1000"},
        {"framerate 1000000", "framerate", "1e+06", "", "setFrameRate 1e+06"},
        {"framerate 1e30", "framerate", "44100.", "morvane: error: invalid arguments for framerate", ""},
        {"framerate 0.0001", "framerate", "44100.", "morvane: error: invalid arguments for framerate", ""},
        {"bandsperoctave 2.5", "bandsperoctave", "2.", "", ""},
        {"bandsperoctave 0", "bandsperoctave", "1.", "", ""},
        {"minfreq 0.5", "minfreq", "0.5", "", ""},
        {"minfreq -2", "minfreq", "0.", "", ""},
        {"omega0 6", "omega0", "6.", "", ""},
        {"delay x", "delay", "1.5", "morvane: error: invalid arguments for delay", ""},
        {"mode magnitude", "mode", "magnitude", "", "showMode magnitude"},
        {"mode other", "mode", "other", "", "showMode other"},
        {"optimisation aggressive", "optimisation", "aggressive", "", "showOptimisation aggressive"},
        {"optimisation 2", "optimisation", "standard", "morvane: error: invalid arguments for optimisation", ""},
    };
    use_recording_panel(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        MorvaneSt* x = make();
        RecordingPanel* p = last_panel();
        p->take();
        console();
        ASSERT_TRUE(send(x, c.message));
        EXPECT_EQ(host::atoms_text(attribute_value(x, c.attribute)), c.stored);
        const auto lines = console();
        if (c.console[0] != '\0')
        {
            EXPECT_EQ(lines, std::vector<std::string>{c.console});
        }
        else
        {
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
        const auto calls = p->take();
        if (c.panel[0] != '\0')
        {
            EXPECT_NE(std::find(calls.begin(), calls.end(), c.panel), calls.end());
        }
        free(x);
    }
}

TEST_F(Attributes, AnalysisValuesReachTheModel)
{
    MorvaneSt* x = make();
    WaveletDataContainer* data = morvane_data(x);
    ASSERT_TRUE(send(x, "bandsperoctave 2.5"));
    EXPECT_FLOAT_EQ(data->bandsPerOctave, 2.0f);
    ASSERT_TRUE(send(x, "minfreq 0.5"));
    EXPECT_FLOAT_EQ(data->frequencyMin, 0.5f);
    ASSERT_TRUE(send(x, "maxfreq 40"));
    EXPECT_FLOAT_EQ(data->frequencyMax, 40.0f);
    ASSERT_TRUE(send(x, "omega0 6"));
    EXPECT_FLOAT_EQ(data->omega0, 6.0f);
    ASSERT_TRUE(send(x, "delay 2"));
    EXPECT_FLOAT_EQ(data->delay, 2.0f);
    struct Word
    {
        const char* message;
        int mode;
        wavelet::Filterbank::Optimisation optimisation;
    };
    const Word words[] = {{"mode magnitude", 1, wavelet::Filterbank::STANDARD},
                          {"mode other", 0, wavelet::Filterbank::STANDARD},
                          {"optimisation none", 0, wavelet::Filterbank::NONE},
                          {"optimisation agressive", 0, wavelet::Filterbank::AGGRESSIVE},
                          {"optimisation aggressive", 0, wavelet::Filterbank::AGGRESSIVE},
                          {"optimisation whatever", 0, wavelet::Filterbank::STANDARD}};
    for (const Word& w : words)
    {
        SCOPED_TRACE(w.message);
        ASSERT_TRUE(send(x, w.message));
        EXPECT_EQ(data->getMode(), w.mode);
        EXPECT_EQ(data->getOptimisation(), w.optimisation);
        EXPECT_EQ(data->getFilterBanks().front().getAttribute<wavelet::Filterbank::Optimisation>(
                      "optimisation"),
                  w.optimisation);
    }
    // The mode's rebuild took every analysis value.
    EXPECT_FLOAT_EQ(data->getFilterBanks().front().getAttribute<float>("delay"), 2.0f);
    EXPECT_TRUE(console().empty());
}

TEST_F(Attributes, DisplayUpdateDrivesThePollingClock)
{
    use_recording_panel(true);
    MorvaneSt* x = make();
    RecordingPanel* p = last_panel();
    ASSERT_TRUE(send(x, "list 1"));
    h->idle();
    p->take();
    h->advance(130);
    auto calls = p->take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "refresh"), 1);
    ASSERT_TRUE(send(x, "displayupdate 0"));
    ASSERT_TRUE(send(x, "list 1"));
    h->advance(1000);
    calls = p->take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "refresh"), 0);
    ASSERT_TRUE(send(x, "displayupdate 50"));
    ASSERT_TRUE(send(x, "list 1"));
    h->advance(55);
    calls = p->take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "refresh"), 1);
}

TEST_F(Attributes, MessagesCheckTheirArguments)
{
    struct Msg
    {
        const char* text;
        std::vector<std::string> console;
    };
    const Msg msgs[] = {
        {"displaywindow reset", {"morvane: error: invalid arguments for displaywindow"}},
        {"displaywindow 1", {"morvane: error: invalid arguments for displaywindow"}},
        {"displaywindow 0 10", {}},
        {"displaywindow bounds 0 10", {}},
        {"domainruler visible", {"morvane: error: invalid arguments for domainruler"}},
        {"domainruler visible foo",
         {"morvane: error: invalid arguments for domainruler property 'visible'"}},
        {"domainruler other 1", {"morvane: error: undefined domainruler property 'other'"}},
        {"domainruler visible 1", {}},
        {"writefilter 3", {"morvane: error: invalid arguments for writefilter"}},
    };
    MorvaneSt* x = make();
    for (const Msg& m : msgs)
    {
        SCOPED_TRACE(m.text);
        ASSERT_TRUE(send(x, m.text));
        h->idle();
        EXPECT_EQ(console(), m.console);
    }
    EXPECT_EQ(x->vh.displayWindow[0], 0.0);
    EXPECT_EQ(x->vh.displayWindow[1], 10.0);
    EXPECT_EQ(x->vh.domainRulerVisible, 1);
}

TEST_F(Attributes, ClearEmptiesTracksAndResetsTheEnvelope)
{
    MorvaneSt* x = make();
    WaveletDataContainer* data = morvane_data(x);
    ASSERT_TRUE(send(x, "list 1 2"));
    ASSERT_TRUE(send(x, "list 1 2"));
    const float point[5] = {0.5f, 0.1f, 0.5f, 0.1f, 0.5f};
    data->filterTrack().insert(100.0, point, 5, nullptr);
    ASSERT_EQ(data->filterTrack().getSize(), 2);
    ASSERT_TRUE(send(x, "clear"));
    EXPECT_EQ(data->vectorTrack().getSize(), 0);
    EXPECT_EQ(data->historyTrack().getSize(), 0);
    ASSERT_EQ(data->filterTrack().getSize(), 1);
    EXPECT_FLOAT_EQ(data->filterTrack().getMxData(0)[1], 0.1f);
    EXPECT_EQ(data->weightsTrack().getSize(), 18);
    EXPECT_FLOAT_EQ(x->vh.input.values[0], 0.0f);
    EXPECT_FLOAT_EQ(x->vh.input.values[1], 0.0f);
}

} // namespace
} // namespace boxtest
