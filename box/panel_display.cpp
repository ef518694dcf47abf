#include "box/panel_display.h"

#include <cstring>

bool SpectrumWindowAsk::operator==(const SpectrumWindowAsk& o) const
{
    return form == o.form && startGiven == o.startGiven && endGiven == o.endGiven &&
           ask == o.ask && start == o.start && end == o.end;
}

bool SpectrumDisplay::operator==(const SpectrumDisplay& o) const
{
    return frameRate == o.frameRate &&
           std::memcmp(background, o.background, sizeof background) == 0 &&
           std::memcmp(vector, o.vector, sizeof vector) == 0 && shape == o.shape &&
           historyMode == o.historyMode && autobounds == o.autobounds &&
           historyVisible == o.historyVisible && toolbar == o.toolbar && strip == o.strip &&
           split == o.split && tabs == o.tabs && viewToolbars == o.viewToolbars &&
           domainRuler == o.domainRuler && rangeRuler == o.rangeRuler &&
           modeShown == o.modeShown && optimisationShown == o.optimisationShown &&
           filter == o.filter && window == o.window;
}

SpectrumDisplay spectrum_display_defaults()
{
    SpectrumDisplay d{};
    d.frameRate = 44100.0;
    const double background[4] = {74.0 / 255.0, 79.0 / 255.0, 77.0 / 255.0, 1.0};
    const double vector[4] = {205.0 / 255.0, 229.0 / 255.0, 232.0 / 255.0, 1.0};
    std::memcpy(d.background, background, sizeof background);
    std::memcpy(d.vector, vector, sizeof vector);
    d.shape = gensym("lines");
    d.historyMode = gensym("colors");
    d.autobounds = 1;
    d.historyVisible = 1;
    d.toolbar = 1;
    d.strip = 1;
    d.split = -1.0f;
    d.tabs = -1;
    d.viewToolbars = -1;
    d.domainRuler = 0;
    d.rangeRuler = 0;
    d.modeShown = gensym("power");
    d.optimisationShown = gensym("standard");
    d.filter = true;
    d.window = SpectrumWindowAsk{};
    return d;
}
