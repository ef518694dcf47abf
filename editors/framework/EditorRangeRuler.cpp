/*
 * Paints a container's background colour over the ruler's area, again whenever the ruler is
 * resized or the container reports a change.
 */
#include "editors/framework/EditorRangeRuler.h"

#include "editors/framework/EditorContainer.h"

EditorRangeRuler::EditorRangeRuler(EditorContainer* owner) : container(owner)
{
    setOpaque(false);
    // The painting is cached as an image, so a new background colour needs a repaint.
    setBufferedToImage(true);
}

EditorRangeRuler::~EditorRangeRuler() = default;

void EditorRangeRuler::paint(juce::Graphics& g)
{
    g.fillAll(container->getBackgroundColor());
}

void EditorRangeRuler::resized()
{
    repaint();
}

void EditorRangeRuler::containerChanged()
{
    repaint();
}

EditorRangeRuler* createRangeRuler(EditorContainer* container)
{
    auto* ruler = new EditorRangeRuler(container);
    container->addEditorContainerListener(ruler);
    return ruler;
}
