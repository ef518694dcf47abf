/*
 * Fills a zeroed display value with each row's new-box default.
 */
#include "box/panel_display.h"

SpectrumDisplay spectrum_display_defaults()
{
    SpectrumDisplay d{};
    FieldRows::setDefaults(SpectrumDisplay::rows(), d);
    return d;
}
