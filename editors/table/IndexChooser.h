#pragma once

#include "editors/framework/container/EditorContainer.h"
#include "editors/framework/widgets/DralIndexChooser.h"

#include <functional>
#include <memory>

class MatrixEditor;

// A strip of buffer cells along one side of an editor container, with a "summary" and an
// "i" button that open the buffers tables. Its content comes from an IndexChooserListener;
// without one it shows its background, border line and buttons only.
class IndexChooser : public DralIndexChooser
{
public:
    IndexChooser(EditorContainer* container, IndexChooserListener* listener);
    ~IndexChooser() override;

    // ---- DralIndexChooser
    void setListener(IndexChooserListener* listener) override;
    void setBuffersSummaryVisible(bool visible) override;
    void setBuffersInfoVisible(bool visible) override;
    void setRange(int first, int count) override;
    void refresh() override;
    void setIndexChooserBackgroundColor(juce::Colour colour) override;
    void setSize(int size) override;
    void setPosition(DralTypes::position_type position) override;
    void setShape(DralTypes::indexchooser_shape shape) override;
    void setIndexChooserForegroundColor(juce::Colour colour) override;
    juce::Colour getIndexChooserBackgroundColor() const override { return chooserBackgroundColour; }
    juce::Colour getIndexChooserForegroundColor() const override { return chooserTextColour; }
    using DralIndexChooser::setSize;

    // ---- EditorContainerListener
    void containerChanged() override;

    void initChooser();
    // The buffers tables, made on first use from the listener's records; null when the
    // listener gives none (or there is no listener).
    MatrixEditor* getBuffersSummary();
    MatrixEditor* getBuffersInfo();
    void setCurrentIndex(int index);
    int getClickedIndex(int x, int y);
    void makeSelectedIndexVisible();
    int getButtonsLength();
    bool isIndexChooserClipped();
    juce::String getTextByIndex(int index);
    static juce::TextLayout getTextLayout(juce::String text, juce::Font font, juce::Colour colour,
                                          float width);
    juce::Component* getTrackShapeView();
    bool summaryAtEnd() const;

    // ---- juce::Component
    void resized() override;
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // ---- drawing
    void initBackgroundOffscreen();
    void paintChooser(juce::Graphics& g);
    void paintTopChooser(juce::Graphics& g);
    void paintBottomChooser(juce::Graphics& g);
    void paintLeftChooser(juce::Graphics& g);
    void paintRightChooser(juce::Graphics& g);
    void paintSummaryButton(juce::Graphics& g);
    void paintInfoButton(juce::Graphics& g);
    bool clickOnSummaryButton(int x, int y, bool act);
    bool clickOnInfoButton(int x, int y, bool act);

    // ---- state read by the tests
    juce::Colour getCurrentCellColour() const { return currentCellColour; }
    juce::Colour getCellLineColour() const { return cellLineColour; }
    juce::Font getFont() const { return font; }
    int getNumIndexes() const { return numIndexes; }
    int getCurrentIndex() const { return currentIndex; }
    DralTypes::position_type getPosition() const { return position; }
    bool isClipped() const { return clipped; }
    bool isListenerVertical() const { return listenerVertical; }
    juce::Rectangle<int> getSummaryButtonBounds() const { return summaryButtonBounds; }
    juce::Rectangle<int> getInfoButtonBounds() const { return infoButtonBounds; }
    bool isSummaryVisible() const { return summaryVisible; }
    bool isInfoVisible() const { return infoVisible; }
    int getScrollOffset() const { return scrollOffset; }
    bool isPressed() const { return pressed; }
    bool getNeedsRefresh() const { return needsRefresh; }
    const juce::Image& getBackgroundImage() const { return backgroundImage; }
    // The button length L.
    int getButtonLength() const;

private:
    // One cell on its way through a painter: its box starts at s, the next one at e.
    struct Cell
    {
        juce::String text;
        int w, s, e;
        bool current;
        int index;
    };
    // The cells from index 0 at scrollOffset + 1, each gap further than its text is wide,
    // until they pass the available length.
    void forEachCell(int gap, const std::function<void(const Cell&)>& draw);
    // The cells laid out from the right edge leftwards, stopping at floor; only those that
    // begin inside the strip are drawn.
    void forEachCellFromRight(int floor, const std::function<void(const Cell&)>& draw);
    void cellBox(juce::Graphics& g, const Cell& c, juce::Rectangle<int> box);
    void uprightText(juce::Graphics& g, const Cell& c);
    MatrixEditor* bufferTable(std::unique_ptr<MatrixEditor>& slot, bool summary);
    void showTable(bool summary, bool visible);
    bool clickOnButton(bool summary, int x, int y, bool act);
    // Cells run along x.
    bool horizontalLayout() const;
    // A side the strip knows (0 to 3).
    bool knownPosition() const;
    // Drags and visibility follow y.
    bool alongY();
    int cellWidth(int index);
    int stripLength() const;
    int availableLength() const;
    void initButtonsBounds();
    void buttonFace(juce::Graphics& g, juce::Rectangle<int> b, bool open, bool info);
    void clearButtonEnd(juce::Graphics& g, juce::Rectangle<int> b);
    void drawTurned(juce::Graphics& g, const juce::String& text, float width, float angle,
                    float x, float y, float height);
    void rebuild();
    void tellTable(MatrixEditor* table);

    EditorContainer* container;
    std::unique_ptr<MatrixEditor> buffersSummaryEditor;
    std::unique_ptr<MatrixEditor> buffersInfoEditor;
    juce::Colour chooserBackgroundColour{juce::Colours::white};
    juce::Colour chooserTextColour{juce::Colours::black};
    juce::Colour currentCellColour{juce::Colours::lightgrey};
    juce::Colour cellLineColour{juce::Colours::white.darker(0.3f)};
    IndexChooserListener* listener;
    juce::Font font{12.0f, juce::Font::plain};
    int numIndexes = 0;
    int currentIndex = -1;
    juce::Image backgroundImage;
    DralTypes::position_type position = DralTypes::position_top;
    bool listenerVertical = false;
    bool clipped = false;
    juce::Rectangle<int> summaryButtonBounds, infoButtonBounds;
    bool summaryVisible = false, infoVisible = false;
    DralTypes::indexchooser_shape shape = DralTypes::indexchooser_cells;
    bool pressed = false;
    bool dragged = false;
    int scrollOffset = 0;
    int dragStartOffset = 0;
    bool needsRefresh = false;
    // The listener's view, not owned.
    juce::Component::SafePointer<juce::Component> trackShapeView;

    JUCE_DECLARE_NON_COPYABLE(IndexChooser)
};

IndexChooser* createIndexChooser(EditorContainer* container, IndexChooserListener* listener);
