#pragma once

#include "editors/markers/ScoreEditor.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeScoreRecords.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordUseCheck.h"
#include "testing/editors/RecordingListener.h"
#include "tests/editors_markers/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Both ways of addressing notes, for tables with a column per mode.
enum class ScoreMode
{
    index,
    list
};

// A score editor over fake notes in a fake container whose domain runs from 0 to 1000: at
// the default width of 500, two time units a pixel.
class ScoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container.listener = &listener;
        container.domainMin = 0.0;
        container.domainMax = 1000.0;
        container.rangeMax = 1000.0;
        data.duration = 1000.0;
    }

    ScoreEditor& make(ScoreMode mode = ScoreMode::index, int w = 500, int h = 420)
    {
        data.vector = mode == ScoreMode::index;
        editor.reset(
            createScoreEditor(&data, nullptr, FakeScoreRecords::full(), &container, &listener));
        // Construction reads the duration unlocked, as the host builds views under its lock.
        data.unlockedAccesses = 0;
        editor->setSize(w, h);
        container.views.add(editor.get());
        return *editor;
    }

    // Selects the notes at these positions in the editor's mode.
    void selectAt(ScoreEditor& e, std::initializer_list<int> positions)
    {
        for (int p : positions)
            if (data.vector)
                e.scoreIndexSelect(p);
            else
                e.scoreSelect(data.handleAt(p));
    }

    // The selection as note positions, in selection order.
    std::vector<int> selectedPositions(const ScoreEditor& e) const
    {
        return selectionPositions(e, data.vector, data);
    }

    std::string edits() const
    {
        std::string s;
        for (const auto& e : data.edits)
            s += (s.empty() ? "" : ", ") + e;
        return s;
    }

    // Every record call so far was balanced, shared, locked and addressed live notes.
    FakeContainer container;
    RecordingListener listener;
    FakeScoreData data;
    std::unique_ptr<ScoreEditor> editor;
};

inline const char* modeName(ScoreMode m)
{
    return m == ScoreMode::index ? "index" : "list";
}
