/*
 * Fills the host's symbol table with a fixed vocabulary and keeps shared pointers to the words
 * that other code compares or passes on. The pointers start out null and get their values in
 * spectrum_init_symbols, which morvane_new calls before it stores or passes any of them. Since
 * gensym returns one pointer per distinct spelling, a word can then be tested by comparing
 * pointers instead of text.
 */
#include "box/box_symbols.h"

#include <mutex>

// Null until spectrum_init_symbols has run. Used earlier, this one would fail silently:
// morvane_set_mode returns at once on a null word, so the mode would stay unset.
symbol* spectrum_s_power = nullptr;
symbol* spectrum_s_gui = nullptr;
// A new box holds this in mode and optimisation until their setters run. Those return early when
// given the pointer already held, so it must differ from the default words for the first set to
// take effect.
symbol* spectrum_s_empty_string = nullptr;
symbol* spectrum_s_vost = nullptr;
symbol* spectrum_s_standard = nullptr;
symbol* spectrum_s_none = nullptr;
symbol* spectrum_s_visible = nullptr;
symbol* spectrum_s_invisible = nullptr;
symbol* spectrum_s_default = nullptr;
symbol* spectrum_s_lines = nullptr;
symbol* spectrum_s_colors = nullptr;
symbol* spectrum_s_bounds = nullptr;
symbol* spectrum_s_list = nullptr;

namespace
{
// Order has no meaning here, and a repeated word would be harmless, as gensym would return the
// symbol it already made.
const char* const spectrumWords[] = {
    "add", "addtrack", "all", "audio", "audiobuffergui_config", "autobounds", "rainbow",
    "append", "autoupdate", "background", "begin", "bgcolor", "biquad", "bold", "bordercolor",
    "bottom", "bounds", "bpf", "buffer_matrix", "buffer_multiwave", "buffer_pixels",
    "buffer_wave", "bufferindex", "buffername", "bufferchooser_markers", "buffers_summary",
    "buttons", "center", "clear", "color", "colormode", "colorpattern", "colors", "columns",
    "complementvisible", "config", "connect", "content", "cue", "current", "cursor", "default",
    "delete", "depth", "depth_max", "depth_min", "df1", "disconnect", "domain", "domainruler",
    "domainscrollbar", "draw", "dscroll", "duration", "edit", "", "end", "fftmode", "fgcolor",
    "fgcolorgradient", "filteredvisible", "fontsize", "fontstyle", "foremost", "gradient",
    "grid", "grid_color", "grid_visible", "gui", "hann", "header", "header_bgcolor",
    "header_bordercolor", "header_fgcolor", "header_fontstyle", "header_visible",
    "hidenotforemost", "highlight", "highlight_color", "highpass", "historyvisible",
    "horizontal", "index", "info", "infopanel", "interface", "interfaces", "italic",
    "invisible", "juxtaposed", "key", "label", "layout", "left", "lines", "lock", "lowpass",
    "max", "maxsize", "marker", "markers", "matrix", "median", "milliseconds", "min", "minmax",
    "minutes", "mode", "mvavrg", "vost", "multibpf", "multiwave", "name", "no", "none",
    "offset", "onepole", "opacity", "linkedtrackid", "orientation", "optimisation", "paramcols",
    "peaks", "pixels", "pitch", "plain", "points", "position", "power", "range", "rangeruler",
    "rawdatavisible", "redraw", "region", "remove", "reset", "retractable", "right", "rows",
    "ruler", "samplerate", "sampleperiod", "sampleoffset", "scatterplot", "score", "scrollbars",
    "scrollbars_visible", "scrollzoom", "sdif", "seconds", "selection", "set", "shape",
    "showdomain", "showmean", "showcolnames", "size", "solo", "sonogram", "spectrogram",
    "spline", "split", "standard", "start", "stavecolor", "staves", "step", "steps",
    "storeparams", "style", "summary", "superposed", "table", "tabs", "thickness", "traces",
    "~", "time", "timetagged", "tool", "toolbar", "toolbar_visible", "top", "track",
    "track name", "txt", "type", "underlined", "unit", "value", "vertical", "vectorsize",
    "view", "viewconfig", "visible", "visibleindices", "zeropeaks", "wave", "waveletmode",
    "weights", "yes",
};
} // namespace

// Safe to call for each new box: the first call does the work, and a call arriving meanwhile from
// another thread waits until the pointers are set. If the work throws, the flag stays unset and
// the next call tries again.
void spectrum_init_symbols()
{
    static std::once_flag once;
    std::call_once(once, []
                   {
                       // The results are dropped because the host's table keeps the symbols.
                       for (const char* word : spectrumWords)
                           gensym(word);
                       spectrum_s_power = gensym("power");
                       spectrum_s_gui = gensym("gui");
                       spectrum_s_empty_string = gensym("");
                       spectrum_s_vost = gensym("vost");
                       spectrum_s_standard = gensym("standard");
                       spectrum_s_none = gensym("none");
                       spectrum_s_visible = gensym("visible");
                       spectrum_s_invisible = gensym("invisible");
                       spectrum_s_default = gensym("default");
                       spectrum_s_lines = gensym("lines");
                       spectrum_s_colors = gensym("colors");
                       spectrum_s_bounds = gensym("bounds");
                       // Unlike the other shared words, this one is not in spectrumWords, so it is
                       // interned here.
                       spectrum_s_list = gensym("list");
                   });
}
