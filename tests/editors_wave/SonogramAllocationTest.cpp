// This program's operator new is replaced to count (morvane_allocation_counter).
#include "editors/framework/core/DirectCanvas.h"
#include "editors/wave/SonogramEditor.h"
#include "testing/allocation/allocation_counter.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeSpectra.h"
#include "testing/editors/RecordingListener.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// A history that took a new frame at its head, painted again from the cached
// lines straight into the target, as the box's refresh does: nothing is
// allocated once the lines and their storage exist.
TEST(SonogramAllocation, APaintFromCachedLinesAllocatesNothing)
{
    FakeContainer container;
    RecordingListener listener;
    FakeSpectra data;
    container.listener = &listener;
    container.layout = DralTypes::layout_juxtaposed;
    container.vertical = true;
    container.domainMin = 0.0;
    container.domainMax = container.rangeMax = 300.0;
    container.zoom = 1.0;
    container.foremost = 99; // no frame around the view (JUCE allocates to draw one)
    data.rows = 1;
    data.columns = 36;
    data.fill(300, [](int f, int, int b) { return static_cast<float>((f * 7 + b) % 13); });
    SonogramEditor editor(&data, nullptr, FakeSpectraRecords::sono(), &container, &listener);
    container.views.add(&editor);
    container.viewVisible.add(true);
    editor.setStep(1.0);
    editor.setSize(120, 100); // three frames a line
    editor.setDepth({0.0, 12.0});
    editor.setViewOpacity(1.0f);
    juce::Image image(juce::Image::ARGB, 120, 100, true);
    DirectCanvasRenderer renderer(image);
    juce::Graphics g(renderer);
    auto newFrame = [&](int n)
    {
        std::memmove(data.values.data() + 36, data.values.data(), (data.values.size() - 36) * sizeof(float));
        for (int b = 0; b < 36; ++b)
            data.values[static_cast<size_t>(b)] = static_cast<float>((n + b) % 13);
        editor.objectChanged(DralTypes::change_other);
    };
    ASSERT_TRUE(editor.paintsEveryPixel());
    for (int n = 0; n < 4; ++n) // every phase of the lines seen once
    {
        newFrame(n);
        editor.paint(g);
    }
    newFrame(4);
    allocation::Scope scope;
    editor.paint(g);
    EXPECT_EQ(scope.counts().allocations, 0u);
}

} // namespace
