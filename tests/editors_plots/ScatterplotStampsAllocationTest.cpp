// This program's operator new is replaced to count (morvane_allocation_counter).
#include "testing/allocation/allocation_counter.h"
#include "tests/editors_plots/PlotFixture.h"

namespace
{
class ScatterplotStampsAllocationFixture : public PlotFixture
{
protected:
    // Rows of the default node look in many colours.
    void setRows(int count)
    {
        data.columnNames = {"x", "y", "hue"};
        data.rows.clear();
        data.labels.clear();
        data.connections.clear();
        juce::Random random(5);
        for (int i = 0; i < count; ++i)
            data.addRow({random.nextDouble() * 100.0, random.nextDouble() * 50.0,
                         random.nextDouble()});
    }

    // Allocations of a full redraw of the model once its looks are known.
    std::size_t redrawAllocations(bool stamping)
    {
        editor->setNodeStamping(stamping);
        juce::Image image(juce::Image::ARGB, 100, 50, true);
        juce::Graphics g(image);
        editor->paintEditorForeground(g, &data);
        allocation::Scope scope;
        editor->paintEditorForeground(g, &data);
        return scope.counts().allocations;
    }
};

TEST_F(ScatterplotStampsAllocationFixture, ARedrawAllocatesNoMoreForManyNodesThanForFew)
{
    setRows(2000);
    make().setParameterColumn("fillcolor", 2, "");
    // The count sees what drawing a node as paths allocates.
    EXPECT_GE(redrawAllocations(false), 2000u);
    const std::size_t many = redrawAllocations(true);
    setRows(20);
    editor->objectChanged(DralTypes::change_type(5));
    const std::size_t few = redrawAllocations(true);
    EXPECT_LE(many, few);
    EXPECT_LE(few, 4u); // the layer's image draw, whatever the number of nodes
}
} // namespace
