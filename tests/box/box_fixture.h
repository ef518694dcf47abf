// Shared set-up of the box tests: a deterministic host with the morvane class,
// a recording panel, and readers of what the outlets sent.
#pragma once

#include "box/box_morvane.h"
#include "host/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace boxtest
{

// Stands in for the spectrum panel: records each call as a line and shows
// four editors, one per track, listening to them as the panel's editors do.
class RecordingPanel : public SpectrumPanel
{
public:
    RecordingPanel(MorvaneSt* box, SpectrumGUIListener* listener, SpectrumDataOwner* data);

    std::vector<std::string> take();
    bool calledFromOtherThread() const { return otherThread; }

    void setBounds(int x, int y, int width, int height) override;
    int getNumEditors() const override { return editors; }
    int getRegionTrackIndex() const override { return 0; }
    // Records each part that differs from what it showed before, as the panel's
    // operation that shows it ("setAutoBounds 3", "showMode magnitude", ...).
    void show(const SpectrumDisplay& asked, const SpectrumDisplay::Rows& given) override;
    SpectrumColour getDefaultBackgroundColor() const override { return {0.25, 0.5, 0.75, 1.0}; }
    SpectrumColour getDefaultVectorColor() const override { return {1.0, 0.5, 0.0, 1.0}; }
    void forceRedraw() override;
    // Records "askWindow <form> <count> <first> <second>".
    void askWindow(const WindowAsk& ask) override;
    void redrawViews() override;
    void getPanelBounds(int* x, int* y, int* width, int* height) const override;
    int takeAllTracks(VostTrackSt**, int) override { return 0; }
    bool alreadyInited() override { return false; }
    void replaceEditors() override {}
    void updateContainer(bool) override {}
    void clear() override;
    // Records "reinitEditors".
    void createMultiEditors(int count, const char* const* kinds) override;
    void setDefaultConfig() override {}
    void updateGuiConfig() override {}
    void trackNameChanged(int track) override;
    bool objectChanged() override { return false; }
    void showWindowAfterChanges(bool) override {}
    void refreshRegionScrollbar() override {}
    // Records "refresh"; paints nothing.
    bool render(SpectrumPixels* pixels) override;
    // View texts, recorded apart from the other calls: "property <view> <key>"
    // with its values typed (i3, f2.5, wred), "interface <view> <new> <old>".
    const char* getViewInterface(int view) override;
    void changeViewInterface(int view, const char* kind, const char* current) override;
    int applyViewProperty(int view, const char* key, int count,
                          const SpectrumViewValue* values) override;
    std::vector<std::string> takeViewCalls();
    // The interface of each view's editor; null: no editor.
    const char* interfaces[5] = {"wave", "sonogram", "spline", "wave", nullptr};

    int editors = 4;
    MorvaneSt* box;
    SpectrumGUIListener* listener;
    SpectrumDataOwner* data;

private:
    void record(const std::string& line);
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::string> viewCalls;
    bool otherThread = false;
    SpectrumDisplay shown;
    int bounds[4] = {0, 0, 0, 0};
};

// The panel of the last box made while panels are on.
RecordingPanel* last_panel();
// Boxes made from now on get a recording panel (or none).
void use_recording_panel(bool on);

// A deterministic host with the morvane class registered.
class BoxTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    MorvaneSt* make(const std::vector<std::string>& attributes = {}, const std::string& name = "box");
    // Sends the text; false when it does not parse.
    bool send(MorvaneSt* x, const std::string& text, long inlet = 0);
    void free(MorvaneSt* x) { host::free_box(reinterpret_cast<object*>(x)); }
    std::vector<std::string> console();

    std::unique_ptr<host::testing::TestHost> h;
};

// A second thread that sends list n by `send(n)`, n = 0, 1, ..., until
// stopped, keeping within `perTurn` lists of the main thread's turns: the
// changes of each turn meet lists, and no turn waits behind thousands.
class PacedRoad
{
public:
    PacedRoad(long perTurn, std::function<void(long)> send)
        : thread(
              [this, perTurn, send]
              {
                  for (long n = 0; !stopped.load(); ++n)
                  {
                      while (!stopped.load() && n >= (turns.load() + 1) * perTurn)
                          std::this_thread::yield();
                      if (stopped.load())
                          break;
                      send(n);
                      sent.fetch_add(1);
                  }
              })
    {
    }
    ~PacedRoad() { stop(); }
    PacedRoad(const PacedRoad&) = delete;
    PacedRoad& operator=(const PacedRoad&) = delete;

    // The main thread ended a turn.
    void turn() { turns.fetch_add(1); }
    long lists() const { return sent.load(); }
    void stop()
    {
        stopped.store(true);
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> stopped{false};
    std::atomic<long> turns{0};
    std::atomic<long> sent{0};
    std::thread thread;
};

// The floats of an outlet message.
std::vector<float> floats_of(const host::OutletMessage& m);
// "list a b c" for the numbers.
std::string list_text(const std::vector<double>& values);
// A value of an attribute as the host stores it.
std::vector<atom> attribute_value(MorvaneSt* x, const char* name);
double attribute_number(MorvaneSt* x, const char* name);
std::string attribute_word(MorvaneSt* x, const char* name);

} // namespace boxtest
