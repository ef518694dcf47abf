#pragma once

#include "editors/framework/core/DralInterfaces.h"
#include "editors/framework/core/DralUtilities.h"

// Time ruler along the domain axis of its owner; dragging along it scrolls, across it zooms.
class EditorDomainRuler : public DralComponent, public EditorContainerListener
{
public:
    explicit EditorDomainRuler(EditorDomainRulerOwner* owner);
    ~EditorDomainRuler() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void containerChanged() override;

    int rulerGetX(double t);
    double rulerGetInvX(float px);
    double getFirstVisibleTimeStep(int n);
    int getRulerTextWidth(const juce::String& text);
    static juce::TextLayout getRulerTextLayout(const juce::String& text, juce::Font font,
                                               juce::Colour colour, float width);

    void setDomainRulerForegroundColor(juce::Colour c);
    void setDomainRulerBackgroundColor(juce::Colour c);
    bool isForegroundColorSet() const { return foregroundSet; }
    bool isBackgroundColorSet() const { return backgroundSet; }
    void setDomainRulerTimeUnit(DralTypes::time_unit_type unit);
    void setDomainRulerDashesVisible(bool v);
    void setTimeUnitVisible(bool v);
    void setShowJustBounds(bool v);

    double getStep() const { return step; }
    float getCachedZoom() const { return cachedZoom; }
    float getCachedTransposition() const { return cachedTransposition; }
    const juce::Image& getOffscreen() const { return offscreen; }
    // How far along the ruler, from its start, the label it writes at its start reaches (0
    // for none): only its bounds stand at its very ends.
    int getStartLabelExtent();
    // Labels drawn by the last paint (text and pixel; a level bound's left edge), for
    // inspection.
    const juce::Array<std::pair<juce::String, int>>& getDrawnLabels() const { return labels; }

private:
    void initRuler();
    void initOffscreen();
    void paintRuler(juce::Graphics& g);
    void drawRuler(juce::Graphics& g);
    void drawRulerBounds(juce::Graphics& g);
    // The bounds' texts and their font.
    struct BoundTexts
    {
        juce::Font font;
        juce::String min, max;
    };
    BoundTexts boundTexts();
    // Whether the start bound is written: level, only a label's gap apart from the end's.
    bool writesStartBound(const BoundTexts& t);
    void drawTimeUnit(juce::Graphics& g);
    // Where a vertical ruler's labels may start below its top.
    int levelTop() const;
    // A label written level in the current font between from and to across a vertical ruler,
    // its digits centred on a pixel along it.
    void drawLevel(juce::Graphics& g, const juce::String& text, int width, int from, int to,
                   bool leftJustified, int centre);
    // The size of a vertical ruler's level labels; the width beyond which its ticks grow no
    // longer; where the middle of a figure lies below the top of the ascent.
    static constexpr float levelFontHeight = 10.0f;
    static constexpr int levelTickAcross = 15;
    static constexpr float levelCentreOfAscent = 0.35f;
    juce::Colour textColour();
    int lengthAlong() const;
    int lengthAcross() const;
    double ppm();
    double pixelOf(double t);

    EditorDomainRulerOwner* owner;
    juce::Colour backgroundColour{0x00000000u};
    juce::Colour foregroundColour{0x00000000u};
    bool foregroundSet = false;
    bool backgroundSet = false;
    float cachedZoom = 1.0f;
    float cachedTransposition = 0.0f;
    float cachedRangeMax = 0.0f;
    double cachedDomainMin = 0.0, cachedDomainMax = 0.0;
    juce::Colour cachedGround;
    double step = 1.0;
    DralTypes::time_unit_type timeUnit = DralTypes::time_milliseconds;
    bool zooming = false;
    int lastDragX = 0, lastDragY = 0;
    int pressX = 0, pressY = 0;
    bool dashesVisible = true;
    bool timeUnitVisible = true;
    bool showJustBounds = false;
    bool axisDecided = false;
    bool cachedOnTop = false;
    juce::Image offscreen;
    juce::Font labelFont{10.0f, juce::Font::italic};
    juce::Font unitFont{8.0f, juce::Font::italic};
    juce::Array<std::pair<juce::String, int>> labels;
};

EditorDomainRuler* createEditorDomainRuler(EditorDomainRulerOwner* owner);
