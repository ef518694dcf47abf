#pragma once

#include "editors/framework/container/EditorContainer.h"
#include "editors/framework/container/EditorContainerWidgets.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"
#include "editors/framework/container/EditorFactoryTable.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordingListener.h"
#include "testing/editors/StubEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Records containerChanged calls into a shared log.
struct ProbeContainerListener : EditorContainerListener
{
    juce::StringArray* log = nullptr;
    std::function<void()> onChange;
    void attach(EditorContainer& container, juce::StringArray& into)
    {
        log = &into;
        container.addEditorContainerListener(this);
    }
    void containerChanged() override
    {
        if (log != nullptr)
            log->add("containerChanged");
        if (onChange)
            onChange();
    }
};

// A container with a recording listener; views are stub editors over one fake data object
// whose domain runs from 0 to the given length.
class ContainerFixture : public ::testing::Test
{
protected:
    void SetUp() override { container = std::make_unique<EditorContainer>(&listener); }
    void TearDown() override { container.reset(); }

    // routed: a view that the host routing recognises and that paints from its cache.
    StubEditor* makeView(const juce::String& name, double length = 1000.0,
                         const char* group = "superposed", bool routed = false)
    {
        auto* record = FakeRecords::head("bpf");
        auto* view = routed ? new StubWaveEditor(&data, &owner, record, &listener, container.get())
                            : new StubEditor(&data, &owner, record, &listener, container.get());
        view->extents[&data] = StubEditor::Extent{length, 0.0, 0.0, 1.0};
        view->setViewName(name);
        view->setMixedLayoutGroup(group);
        return view;
    }

    juce::Array<DralEditor*> makeViews(int n, const char* group = "superposed", bool routed = false)
    {
        juce::Array<DralEditor*> views;
        for (int i = 0; i < n; ++i)
            views.add(makeView("v" + juce::String(i), 1000.0, group, routed));
        return views;
    }

    StubEditor* stub(int index) { return static_cast<StubEditor*>(container->getEditor(index)); }

    // The container's picture, its parts' kept pictures as they stand.
    juce::Image picture()
    {
        juce::Image image(juce::Image::ARGB, container->getWidth(), container->getHeight(), true);
        juce::Graphics g(image);
        container->paintEntireComponent(g, false);
        return image;
    }

    // The same container painted from nothing: every part that keeps a picture of its own
    // draws it again.
    juce::Image pictureFromNothing()
    {
        std::function<void(juce::Component&)> invalidate = [&](juce::Component& c)
        {
            if (juce::CachedComponentImage* cached = c.getCachedComponentImage())
                cached->invalidateAll();
            for (juce::Component* child : c.getChildren())
                invalidate(*child);
        };
        invalidate(*container);
        return picture();
    }

    juce::StringArray tabNames()
    {
        juce::StringArray names;
        if (auto* tabs = container->getTabbedContainer())
            names = tabs->getTabNames();
        return names;
    }

    RecordingListener listener;
    FakeData data;
    FakeOwner owner;
    std::unique_ptr<EditorContainer> container;
};
