/*
 * Provides the common ground for curve editor tests: fake data, owner, listener and container,
 * plus helpers that fill the data and build one editor of each kind. A test sets its points first,
 * then calls a make function, which creates the editor, adds it to the container's views and gives
 * it a size and value range. The editors share the one data object, so a later set call changes
 * what an existing editor reads, and the editor has to be told through objectChanged. Edits are
 * checked through times, valueAt and lastReport.
 */
#pragma once

#include "editors/curves/BpfEditor.h"
#include "editors/curves/CurveEditors.h"
#include "editors/curves/MultibpfEditor.h"
#include "editors/curves/SplineEditor.h"
#include "editors/framework/container/EditorFactoryTable.h"
#include "testing/editors/EditorTestInput.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordUseCheck.h"
#include "testing/editors/RecordingListener.h"
#include "testing/editors/SplineSamplingReference.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A fake container whose range-ruler grid can be shown and that creates editors through
// the factory table, as the real container does.
struct GridContainer : FakeContainer
{
    bool grid = false;
    int createdEditors = 0;
    bool isRangeRulerGridVisible() override { return grid; }
    DralEditor* createEditor(void* object, void* handle, _dral_guiInterface* record) override
    {
        // Runs for every editor created, so registration has to bear being repeated.
        registerCurveEditors();
        // A record without a name cannot be matched to a kind; like an unknown kind below, it
        // gives null and is not counted.
        if (record == nullptr || record->name == nullptr)
            return nullptr;
        DralEditorFactory factory =
            EditorFactoryTable::find(EditorFactoryTable::kindOfRecordName(record->name));
        if (factory == nullptr)
            return nullptr;
        // Counts the calls that reached a factory, whatever the factory then returns.
        ++createdEditors;
        return factory(object, handle, record, this, listener);
    }
};

using SplinePoint = SplineNode;

// One curve editor over fake data in a fake container whose domain runs from 0 to 100.
class CurveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The container passes this listener on to editors it creates itself, so their reports
        // land in the same place as those of the fixture's editors.
        container.listener = &listener;
        container.domainMin = 0.0;
        // With the default 100 by 100 view over values 0 .. 100, one pixel is one unit both ways:
        // time 20, value 80 is column 20, row 20.
        container.domainMax = 100.0;
        container.rangeMax = 100.0;
    }

    void setBpfPoints(const std::vector<std::pair<double, double>>& points)
    {
        // Times and frames are parallel arrays, so both are emptied and refilled together. The
        // editor is not notified.
        data.frames.clear();
        data.times.clear();
        for (const auto& [x, y] : points)
        {
            data.times.push_back(x);
            data.frames.push_back({y});
        }
    }

    void setSplinePoints(const std::vector<SplinePoint>& points)
    {
        data.frames.clear();
        data.times.clear();
        for (const auto& p : points)
        {
            data.times.push_back(p.x);
            // This order fixes the element numbers for valueAt: 0 is y, 1 and 2 the first handle,
            // 3 and 4 the second.
            data.frames.push_back({p.y, p.c1x, p.c1y, p.c2x, p.c2y});
        }
    }

    // A view of the given size over values viewMin .. viewMax.
    template <typename Editor> Editor& sized(Editor& e, int w, int h, double lo, double hi)
    {
        e.setSize(w, h);
        e.setViewBounds(lo, hi);
        return e;
    }

    BpfEditor& makeBpf(int w = 100, int h = 100, double lo = 0.0, double hi = 100.0,
                       _dral_guiInterfaceBpf* record = nullptr)
    {
        // The new editor is built before reset destroys the previous one. A test that calls this
        // again has to clear container.views first, or the list keeps a pointer to the destroyed
        // editor.
        bpf.reset(createBpfEditor(&data, &owner, record != nullptr ? record : FakeRecords::bpf(),
                                  &container, &listener));
        container.views.add(bpf.get());
        return sized(*bpf, w, h, lo, hi);
    }

    // Frames of several values: curve c is value c of every frame.
    void setMultiPoints(const std::vector<double>& times,
                        const std::vector<std::vector<double>>& values)
    {
        data.times = times;
        data.frames = values;
    }

    MultibpfEditor& makeMulti(int w = 100, int h = 100, double lo = 0.0, double hi = 100.0,
                              _dral_guiInterfaceMultibpf* record = nullptr)
    {
        multi.reset(createMultibpfEditor(&data, &owner,
                                         record != nullptr ? record : FakeRecords::multibpf(),
                                         &container, &listener));
        container.views.add(multi.get());
        return sized(*multi, w, h, lo, hi);
    }

    SplineEditor& makeSpline(int w = 100, int h = 100, double lo = 0.0, double hi = 100.0)
    {
        spline.reset(createSplineEditor(&data, &owner, FakeRecords::spline(), &container,
                                        &listener));
        container.views.add(spline.get());
        return sized(*spline, w, h, lo, hi);
    }

    std::vector<double> times() const { return data.times; }
    // Neither index is checked, so a test must make sure the point exists before asking for it.
    double valueAt(int i, int element = 0) const
    {
        return data.frames[static_cast<size_t>(i)][static_cast<size_t>(element)];
    }

    // The atoms of the last edit report as text, e.g. "add 10 20".
    juce::String lastReport() const
    {
        // No report yet gives an empty string, so a test can compare without checking first.
        if (listener.changedValues.empty())
            return {};
        juce::StringArray words;
        for (const auto& a : listener.changedValues.back())
            words.add(a.type == EditorAtom::typeText      ? a.text
                      : a.type == EditorAtom::typeInteger ? juce::String(a.integer)
                                                          : juce::String(a.number));
        return words.joinIntoString(" ");
    }

    // Every record call so far was made under the lock, balanced, with good indexes.
    GridContainer container;
    RecordingListener listener;
    FakeData data;
    FakeOwner owner;
    // Declared after the container, listener, data and owner, so the editors are destroyed before
    // the objects they were given pointers to.
    std::unique_ptr<BpfEditor> bpf;
    std::unique_ptr<SplineEditor> spline;
    std::unique_ptr<MultibpfEditor> multi;
};
