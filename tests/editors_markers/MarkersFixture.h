#pragma once

#include "editors/markers/MarkersEditor.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeMarkersRecords.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordUseCheck.h"
#include "testing/editors/RecordingListener.h"
#include "tests/editors_markers/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

// Both ways of addressing markers, for tables with a column per mode.
enum class Mode
{
    index,
    list
};

inline const char* modeName(Mode m)
{
    return m == Mode::index ? "index" : "list";
}

// A markers editor over fake markers in a fake container whose domain runs from 0 to 100,
// one pixel per time unit at the default width of 100.
class MarkersFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container.listener = &listener;
        setDomain(0.0, 100.0);
        owner.buffers.push_back(&data);
    }

    void setDomain(double min, double max)
    {
        container.domainMin = min;
        container.domainMax = max;
        container.rangeMax = max - min;
        container.hMin = 0.0;
        container.zoom = 1.0;
    }

    MarkersEditor& make(_dralGuiInterfaceMarkers* record = nullptr, int w = 100, int h = 50)
    {
        editor.reset(createMarkersEditor(&data, &owner,
                                         record != nullptr ? record : FakeMarkersRecords::full(),
                                         &container, &listener));
        editor->setSize(w, h);
        editor->addSelectionListener(&listener);
        container.views.add(editor.get());
        return *editor;
    }

    // Selects the markers at these positions in the editor's mode.
    void selectAt(MarkersEditor& e, Mode mode, std::initializer_list<int> positions)
    {
        for (int p : positions)
            if (mode == Mode::index)
                e.markerIndexSelect(p);
            else
                e.markersSelect(data.handleAt(p));
    }

    // The selection as marker positions, in selection order.
    std::vector<int> selectedPositions(MarkersEditor& e, Mode mode) const
    {
        return selectionPositions(e, mode == Mode::index, data);
    }

    // Every record call so far was balanced and addressed live markers.
    FakeContainer container;
    RecordingListener listener;
    FakeMarkersData data;
    FakeMarkersOwner owner;
    std::unique_ptr<MarkersEditor> editor;
};
