#pragma once

#include "editors/table/MatrixEditor.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeTableRecords.h"
#include "testing/editors/JuceTestEnvironment.h"
#include "testing/editors/RecordingListener.h"
#include "testing/editors/StubEditor.h"

#include <gtest/gtest.h>

#include <memory>

// A container that makes stub editors for inner-editor requests and remembers them.
class TableContainer : public FakeContainer
{
public:
    bool makeEditors = true;
    juce::Array<StubEditor*> made;
    DralEditor* createEditor(void* object, void* handle, _dral_guiInterface* record) override
    {
        log.add("createEditor");
        if (!makeEditors)
            return nullptr;
        auto* e = new StubEditor(object, handle, record, listener, this);
        made.add(e);
        return e;
    }
};

// A table editor over a fake table, sized by the test.
class TableFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container.listener = &listener;
        record = FakeTableRecords::record("matrix");
    }
    void TearDown() override { editor.reset(); }

    MatrixEditor& make(int width = 300, int height = 200)
    {
        editor = std::make_unique<MatrixEditor>(&table, &handle, record, &container, &listener);
        editor->setBounds(0, 0, width, height);
        return *editor;
    }
    // Paints the editor tree as the host does and returns the picture.
    juce::Image snapshot()
    {
        juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g(image);
        editor->paintEntireComponent(g, false);
        return image;
    }
    juce::Image displaySnapshot()
    {
        auto* d = editor->getDisplay();
        juce::Image image(juce::Image::ARGB, d->getWidth(), d->getHeight(), true);
        juce::Graphics g(image);
        d->paintEntireComponent(g, false);
        return image;
    }

    FakeTable table;
    int handle = 0;
    _dralGuiInterfaceMatrix* record = nullptr;
    RecordingListener listener;
    TableContainer container;
    std::unique_ptr<MatrixEditor> editor;
};

inline juce::MouseEvent eventAt(juce::Component* c, int x, int y, int mods = 0)
{
    return makeMouseEvent(c, {static_cast<float>(x), static_cast<float>(y)},
                          {static_cast<float>(x), static_cast<float>(y)}, mods);
}

// The width the editor measures a text at in that font.
inline int widthOf(const juce::Font& f, const juce::String& s)
{
    return f.getStringWidth(s);
}
