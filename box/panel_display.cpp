#include "box/panel_display.h"

bool SpectrumWindowAsk::operator==(const SpectrumWindowAsk& o) const
{
    return form == o.form && startGiven == o.startGiven && endGiven == o.endGiven && ask == o.ask &&
           start == o.start && end == o.end;
}

SpectrumDisplay spectrum_display_defaults()
{
    SpectrumDisplay d{};
    FieldRows::setDefaults(SpectrumDisplay::rows(), d);
    return d;
}
