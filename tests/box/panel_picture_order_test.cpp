// Orders of messages, gestures and refreshes that once left a picture a new box would not
// draw: each row plays steps on a live box (the picture after every step is the one of the
// same panel painted from nothing, and a refresh with nothing new changes nothing), and
// where it names them, the steps of another box that must end on the same picture.
#include "tests/box/panel_picture_steps.h"

#include <sstream>

namespace boxtest
{
namespace
{

struct OrderCase
{
    const char* name;
    // Steps as the picture driver writes them, one a line; the first line is the box.
    const char* steps;
    // Steps of a second box whose last picture is the first's; none: no such box.
    const char* same;
};

void PrintTo(const OrderCase& c, std::ostream* out)
{
    *out << c.name;
}

class OrderCase_ : public PictureSteps, public ::testing::WithParamInterface<OrderCase>
{
protected:
    std::vector<std::string> linesOf(const char* text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.find_first_not_of(' ') != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    // Plays the steps, the picture checked after each; false when one differs. An indented
    // line belongs to the step above it: no time passes between them.
    bool playAll(const char* text, const std::string& name)
    {
        const std::vector<std::string> lines = linesOf(text);
        begin(lines[0]);
        if (HasFatalFailure())
            return false;
        for (std::size_t i = 1; i < lines.size(); ++i)
        {
            add(lines[i]);
            const bool more = i + 1 < lines.size() && lines[i + 1].front() == ' ';
            if (!more && !check(name + "-step-" + std::to_string(i)))
                return false;
        }
        return sameAsNewBox(name);
    }
};

const OrderCase orderCases[] = {
    // 4. The spectrum's axis with the spectrum hidden, or empty and alone.
    {"AxisSpectrumHiddenByText", "mixed box 310 128\n3 lists of 3\nview 0: visible 0\nshape points", nullptr},
    {"AxisEmptyAxisDrag", "mixed box 310 128\nenvelope axis drag 100,50 to 200,70 mods 26 in 3\nshape peaks", nullptr},
    {"AxisSpectrumHiddenByTab",
     "mixed box 640 360\ntabs_visible 1\n3 lists of 3\nspectrum tab click 24,65 to 24,65 mods 17 in 0\nshape points",
     nullptr},
    // 7. A part lit under the pointer, left for a view or off the box.
    {"TabLitThenView", "mixed box 640 360\ntabs_visible 1\n3 lists of 3\nmove 52,65 mods 0\nmove 320,300 mods 0",
     "mixed box 640 360\ntabs_visible 1\n3 lists of 3"},
    {"TabLitThenOff", "mixed box 640 360\ntabs_visible 1\n3 lists of 3\nmove 52,65 mods 0\nleave 700,420 mods 0",
     "mixed box 640 360\ntabs_visible 1\n3 lists of 3"},
    {"ToolbarIconLitThenView",
     "mixed box 640 360\ntoolbar_visible 1\n3 lists of 3\nmove 11,177 mods 0\nmove 320,300 mods 0",
     "mixed box 640 360\ntoolbar_visible 1\n3 lists of 3"},
    {"ToolbarIconLitThenOff",
     "mixed box 640 360\ntoolbar_visible 1\n3 lists of 3\nmove 11,177 mods 0\nleave 700,420 mods 0",
     "mixed box 640 360\ntoolbar_visible 1\n3 lists of 3"},
    {"RetractableLitThenView",
     "mixed box 640 360\ntoolbar_visible 2\n3 lists of 3\nmove 320,190 mods 0\nmove 320,300 mods 0",
     "mixed box 640 360\ntoolbar_visible 2\n3 lists of 3"},
    {"RetractableLitThenOff",
     "mixed box 640 360\ntoolbar_visible 2\n3 lists of 3\nmove 320,190 mods 0\nleave 700,420 mods 0",
     "mixed box 640 360\ntoolbar_visible 2\n3 lists of 3"},
    // 8. A view's tool bar scrolled by a drag, then laid out again.
    {"ToolBarScrolled", "mixed box 310 128\ntoolbar_visible 1\n3 lists of 3\ntool bar drag 250,47 to 120,47 mods 16 in 3\nrangeruler_visible 1",
     nullptr},
    {"ToolBarScrolledThenResized",
     "mixed box 310 128\ntoolbar_visible 1\n3 lists of 3\ntool bar drag 250,47 to 120,47 mods 16 in 3\nresize 300 128",
     nullptr},
    // A view's tool bar scrolled to its end, the box made a pixel wider and given its width
    // back: the scroll the drag set comes back.
    {"ToolBarScrolledToItsEndWidenedAndBack",
     "mixed box 400 300\ntoolbar_visible 1\neditorPercSize 0.3\n3 lists of 3\ntool bar drag 272,99 to 216,104 mods 16 in 3\nleave 500,400 mods 0\nresize 401 300\nresize 400 300",
     "mixed box 400 300\ntoolbar_visible 1\neditorPercSize 0.3\n3 lists of 3\ntool bar drag 272,99 to 216,104 mods 16 in 3\nleave 500,400 mods 0"},
    // 3. The strip hidden while a refresh runs.
    {"StripHiddenAroundRefresh", "mixed box 310 128\n5 lists of 3\nscrollbar 0\n5 lists of 3\nscrollbar 1",
     "mixed box 310 128\n10 lists of 3"},
    // 10. A downward drag in the strip with no region.
    {"StripDown20", "mixed box 310 128\n10 lists of 3\nstrip vertical drag 20,8 to 20,30 mods 16 in 3", nullptr},
    {"StripDown57", "mixed box 310 128\n10 lists of 3\nstrip vertical drag 57,8 to 57,30 mods 16 in 3", nullptr},
    {"StripDown100", "mixed box 310 128\n10 lists of 3\nstrip vertical drag 100,8 to 100,30 mods 16 in 3", nullptr},
    {"StripDown133", "mixed box 310 128\n10 lists of 3\nstrip vertical drag 133,8 to 133,30 mods 16 in 3", nullptr},
    {"StripDown171", "mixed box 310 128\n10 lists of 3\nstrip vertical drag 171,8 to 171,30 mods 16 in 3", nullptr},
    {"StripDown222", "mixed box 310 128\n10 lists of 3\nstrip vertical drag 222,8 to 222,30 mods 16 in 3", nullptr},
    {"StripDown260", "mixed box 310 128\n10 lists of 3\nstrip vertical drag 260,8 to 260,30 mods 16 in 3", nullptr},
    {"StripDown299", "mixed box 310 128\n10 lists of 3\nstrip vertical drag 299,8 to 299,30 mods 16 in 3", nullptr},
    {"StripDownFew40", "mixed box 310 128\n3 lists of 3\nstrip vertical drag 40,8 to 40,20 mods 16 in 1", nullptr},
    {"StripDownFew150", "mixed box 310 128\n3 lists of 3\nstrip vertical drag 150,8 to 150,20 mods 16 in 1", nullptr},
    {"StripDownFew280", "mixed box 310 128\n3 lists of 3\nstrip vertical drag 280,8 to 280,20 mods 16 in 1", nullptr},
    // Found by the driver: a toolbar word shown where its chooser keeps its width; a window
    // given while the strip's region is narrowed to a grip.
    {"ChooserWordNarrowBox", "mixed box 160 90\nmode magnitude\n3 lists of 3\noptimisation agressive",
     nullptr},
    {"WindowOverANarrowedRegion",
     "mixed box 400 300\n12 lists of 1\nstrip drag 22,19 to 37,19 mods 16 in 3\nresize 310 128\nstrip vertical drag 23,8 to 23,-20 mods 16 in 2\ndisplaywindow center 80 40",
     nullptr},
    // An envelope point added (and selected), then an option-press elsewhere in the
    // envelope, which starts a region and drops the point's selection.
    {"EnvelopePointDeselectedByARegionPress",
     "mixed box 310 128\n3 lists of 3\nenvelope add 150,40 to 150,40 mods 17 in 0\nenvelope option click 60,40 to 60,40 mods 24 in 0",
     nullptr},
    // 5. The spectrum's value axis set by a drag, on a box whose analysis changed before
    // its first list.
    {"ValueAxisByADrag",
     "mixed box 310 128 @shape zeropeaks @rangeruler_visible 1\nframerate 400\nframerate 44100\neditorPercSize 0.95\n1 lists of 3\nspectrum axis drag 31,38 to 279,64 mods 26 in 3",
     nullptr},
    // 2. A tool bar left out for want of room, then shown retractable: laid out anew.
    {"ToolBarLeftOutThenRetractable",
     "mixed box 120 60\nhistoryvisible 0\nresize 150 62\ntoolbar_visible retractable\n(257 ms)\ntoolbar_visible 1\n(26 ms)\ntoolbar_visible 2",
     nullptr},
    // A press in a view released over the split bar: the view ends its selection and
    // paints its value ruler's picture at its new size when a tool bar takes its room.
    {"ReleaseOverTheSplitBar",
     "mixed box 101 21\nspectrum press 31,4 to 39,7 mods 16 in 1\nrangeruler_visible 1\ntoolbar_visible 2\n(256 ms)",
     nullptr},
    // A list for the hidden spectrum that moves the extent: the weights, front in the
    // tabs, follow it.
    {"HiddenSpectrumMovesTheExtent",
     "mixed box 120 60\nview 0: visible 0\ntabs_visible 1\ndisplaywindow min 20\n1 lists of 1\ntab click 81,14 to 81,14 mods 16 in 0\n3 lists of 3",
     nullptr},
    // A. A tool-bar icon's tooltip after the pointer left the bar and the box, or left the box
    // at a point inside it.
    {"TooltipAfterTheBarRetracts",
     "mixed box 640 360 @toolbar_visible retract\n3 lists of 3\nmove 320,190 mods 0\nmove 329,177 mods 0\nmove 320,60 mods 0\nleave 300,400 mods 0",
     "mixed box 640 360 @toolbar_visible retract\n3 lists of 3"},
    {"TooltipLeftInsideTheBox",
     "mixed box 640 360 @toolbar_visible 1\n3 lists of 3\nmove 329,177 mods 0\nleave 300,300 mods 0",
     "mixed box 640 360 @toolbar_visible 1\n3 lists of 3"},
    // B. A retractable bar opened by the pointer coming onto its handle (into the box, or
    // moving there), then the pointer leaving the box across its edge or moving onto a short
    // view that the open bar nearly covers.
    {"RetractableEnteredThenLeft",
     "mixed box 640 360 @toolbar_visible retract\n3 lists of 3\nenter 320,190 mods 0\nleave 10,-5 mods 0",
     "mixed box 640 360 @toolbar_visible retract\n3 lists of 3"},
    {"RetractableEnteredOverAShortView",
     "mixed box 786 110 @scrollbar 0 @toolbar_visible retract\n3 lists of 3\nenter 400,42 mods 0\nmove 400,5 mods 0",
     "mixed box 786 110 @scrollbar 0 @toolbar_visible retract\n3 lists of 3"},
    {"RetractableMovedOnThenLeft",
     "mixed box 640 360 @toolbar_visible retract\n3 lists of 3\nmove 3,250 mods 0\nleave 10,-5 mods 0",
     "mixed box 640 360 @toolbar_visible retract\n3 lists of 3"},
    // C. A tab lit under the pointer, the pointer leaving the box at a point inside it.
    {"TabLitThenLeftInside",
     "mixed box 640 360 @tabs_visible 1\n3 lists of 3\nmove 52,65 mods 0\nleave 300,300 mods 0",
     "mixed box 640 360 @tabs_visible 1\n3 lists of 3"},
    // I. A tool-bar icon or a tab lit, the pointer moving on to the corner beside the strip,
    // where nothing lights; the host telling of the leave at the icon's own point; a message
    // laying the panel out anew under a resting pointer.
    {"ToolbarIconLitThenTheStripsCorner",
     "mixed box 640 360 @toolbar_visible 1\n120 lists of 3\nenter 300,100 mods 0\nmove 96,177 mods 0\nmove 6,20 mods 0",
     "mixed box 640 360 @toolbar_visible 1\n120 lists of 3"},
    {"ToolbarIconLitThenTheCornerRedrawnAndResized",
     "mixed box 640 360 @toolbar_visible 1\n120 lists of 3\nmove 96,177 mods 0\nmove 6,20 mods 0\nforceredraw\nresize 600 360",
     "mixed box 640 360 @toolbar_visible 1\n120 lists of 3\nforceredraw\nresize 600 360"},
    {"TabLitThenTheStripsCorner",
     "mixed box 640 360 @toolbar_visible 1 @tabs_visible 1\n3 lists of 3\nmove 52,68 mods 0\nmove 6,20 mods 0",
     "mixed box 640 360 @toolbar_visible 1 @tabs_visible 1\n3 lists of 3"},
    {"ToolbarIconLitThenOffTheFrame",
     "mixed box 640 360 @toolbar_visible 1\n3 lists of 3\nmove 96,177 mods 0\nmove 0,100 mods 0",
     "mixed box 640 360 @toolbar_visible 1\n3 lists of 3"},
    {"ToolbarIconLitThenLeftAtTheIcon",
     "mixed box 640 360 @toolbar_visible 1\n3 lists of 3\nmove 96,177 mods 0\nleave 96,177 mods 0",
     "mixed box 640 360 @toolbar_visible 1\n3 lists of 3"},
    {"RetractableIconLitThenLeftAtTheIcon",
     "mixed box 640 360 @toolbar_visible retract\n3 lists of 3\nmove 320,190 mods 0\nmove 96,177 mods 0\nleave 96,177 mods 0",
     "mixed box 640 360 @toolbar_visible retract\n3 lists of 3"},
    {"RetractableOpenThenTheSplitMoves",
     "mixed box 640 360 @toolbar_visible retract\n3 lists of 3\nmove 320,190 mods 0\neditorPercSize 0.3",
     "mixed box 640 360 @toolbar_visible retract\n3 lists of 3\neditorPercSize 0.3\nmove 320,190 mods 0"},
    {"ToolbarIconLitThenTheHistoryHidden",
     "mixed box 640 360 @toolbar_visible 1\n3 lists of 3\nmove 96,177 mods 0\nhistoryvisible 0",
     "mixed box 640 360 @toolbar_visible 1\n3 lists of 3\nhistoryvisible 0\nmove 96,177 mods 0"},
    // K. What the pointer showed over a view (the envelope's readout of the point under it, a
    // tool-bar icon lit) goes out when the pointer comes to another part by a press, a
    // release or a wheel, with no move there first: not only at the next layout under it.
    {"ReadoutThenTheFilterSwitchedOffAndOn",
     "mixed box 1265 247\nlist -9.49127 0.00141707 0 0 -0.00608137 5.45023 17.4394 -0.00102474\nenvelope add 745,52 to 753,49 mods 17 in 1\nenvelope add 578,113 to 584,112 mods 17 in 1\nenvelope add 99,48 to 101,44 mods 17 in 1\nresize 473 190\nfilter toggle\nfilter toggle",
     "mixed box 1265 247\nlist -9.49127 0.00141707 0 0 -0.00608137 5.45023 17.4394 -0.00102474\nenvelope add 745,52 to 753,49 mods 17 in 1\nenvelope add 578,113 to 584,112 mods 17 in 1\nenvelope add 99,48 to 101,44 mods 17 in 1\nresize 473 190\nfilter toggle\nfilter toggle\nresize 474 190\nresize 473 190"},
    {"ReadoutThenAPressOnTheHistory",
     "mixed box 640 360\n3 lists of 3\nmove 300,60 mods 1\nhistory press 300,250 to 300,250 mods 16 in 0",
     "mixed box 640 360\n3 lists of 3\nhistory press 300,250 to 300,250 mods 16 in 0"},
    {"ReadoutThenAWheelOverTheHistory",
     "mixed box 640 360\n3 lists of 3\nmove 300,60 mods 1\nwheel 300,250 mods 0 by 1",
     "mixed box 640 360\n3 lists of 3\nwheel 300,250 mods 0 by 1"},
    {"ReadoutThenAnEnterOverTheHistory",
     "mixed box 640 360\n3 lists of 3\nmove 300,60 mods 1\nenter 300,250 mods 0",
     "mixed box 640 360\n3 lists of 3\nenter 300,250 mods 0"},
    {"ReadoutThenADragReleasedOnTheToolbar",
     "mixed box 640 360\n3 lists of 3\nmove 300,60 mods 1\nenvelope drag 300,60 to 320,352 mods 16 in 2",
     "mixed box 640 360\n3 lists of 3\nenvelope drag 300,60 to 320,352 mods 16 in 2"},
    // The host's leave may name a point inside the view where the pointer rested: off the box
    // the pointer is over no view, and the readout goes, before whatever comes next.
    {"ReadoutThenTheBoxLeftWhereItRests",
     "mixed box 640 360\n3 lists of 3\nmove 300,60 mods 1\nleave 300,60 mods 0",
     "mixed box 640 360\n3 lists of 3"},
    {"ReadoutThenTheBoxLeftThenTheHistory",
     "mixed box 640 360\n3 lists of 3\nmove 300,60 mods 1\nleave 300,60 mods 0\nmove 300,250 mods 0\nenter 300,250 mods 0\nforceredraw\nresize 641 360",
     "mixed box 640 360\n3 lists of 3\nmove 300,250 mods 0\nenter 300,250 mods 0\nforceredraw\nresize 641 360"},
    // An enter on the box's frame finds no part: the pointer is over no view.
    {"ReadoutThenAnEnterOnTheFrame",
     "mixed box 48 20\n3 lists of 3\nmove 24,10 mods 1\nenter 0,10 mods 0",
     "mixed box 48 20\n3 lists of 3"},
    // The resting pointer is routed again with the keys of the move that put it there: a
    // command-click shows no readout, and the next layout shows none either.
    {"PlainMoveThenACommandClickThenALayout",
     "mixed box 60 30 @rangeruler_visible 1\n3 lists of 3\nmove 37,9 mods 0\nenvelope click 37,9 to 37,9 mods 17 in 0\nresize 61 30\nresize 60 30",
     "mixed box 60 30 @rangeruler_visible 1\n3 lists of 3\nmove 37,9 mods 0\nenvelope click 37,9 to 37,9 mods 17 in 0"},
    // The keys of a move elsewhere, however old, are not the resting pointer's: a press or a
    // release where no move placed the pointer places it there with its own keys. A command
    // move over the history, plain clicks on the envelope: no readout, then or after a layout.
    {"CommandMoveElsewhereThenPlainClicksThenALayout",
     "mixed box 640 360\n3 lists of 3\nmove 300,250 mods 1\nenvelope double click 300,60\nenvelope click 300,60 to 300,60 mods 16 in 0\nrangeruler_visible 1",
     "mixed box 640 360\n3 lists of 3\nenvelope double click 300,60\nenvelope click 300,60 to 300,60 mods 16 in 0\nrangeruler_visible 1"},
    {"CommandMoveElsewhereThenPlainClicksThenAResize",
     "mixed box 60 30\n3 lists of 3\nmove 30,24 mods 1\nsplit double click 30,14\nsplit click 30,14 to 30,14 mods 16 in 0\nresize 60 45",
     "mixed box 60 30\n3 lists of 3\nsplit double click 30,14\nsplit click 30,14 to 30,14 mods 16 in 0\nresize 60 45"},
    // The readout of a command move, then a drag with shift and option (command held or not)
    // on the envelope, released elsewhere: the pointer rests where the release is, as a
    // press leaves it, with no readout, and a layout shows none either (it showed the place
    // and value under the pointer by the keys of the move before the drag).
    {"ReadoutThenAnAxisDragReleasedElsewhere",
     "mixed box 60 30 @rangeruler_visible 1\n3 lists of 3\nmove 46,11 mods 1\nenvelope axis drag 46,11 to 27,11 mods 26 in 3\nresize 61 30\nresize 60 30",
     "mixed box 60 30 @rangeruler_visible 1\n3 lists of 3\nmove 46,11 mods 1\nenvelope axis drag 46,11 to 27,11 mods 26 in 3"},
    {"ReadoutThenACommandAxisDragReleasedElsewhere",
     "mixed box 60 30 @rangeruler_visible 1\n3 lists of 3\nmove 26,12 mods 1\nenvelope axis drag 28,11 to 28,2 mods 27 in 3\nresize 61 30\nresize 60 30",
     "mixed box 60 30 @rangeruler_visible 1\n3 lists of 3\nmove 26,12 mods 1\nenvelope axis drag 28,11 to 28,2 mods 27 in 3"},
    // An enter on the box's tool bar with no leave before it: the history's retractable bar,
    // open with an icon lit and named, closes as a move there closes it.
    {"RetractableIconLitThenAnEnterOnTheBoxToolbar",
     "mixed box 640 360 @toolbar_visible retract\n3 lists of 3\nmove 3,250 mods 0\nmove 12,230 mods 0\nenter 300,353 mods 0\nresize 600 360",
     "mixed box 640 360 @toolbar_visible retract\n3 lists of 3\nenter 300,353 mods 0\nresize 600 360"},
    // A wheel over the lit split bar leaves it lit.
    {"SplitBarLitThenAWheelOverIt",
     "mixed box 640 360\n3 lists of 3\nmove 320,194 mods 0\nwheel 320,194 mods 0 by 1",
     "mixed box 640 360\n3 lists of 3\nmove 320,194 mods 0"},
    // The open retractable bar's table icon pressed turns the envelope's view into a table;
    // a new analysis gives the envelope back, painted as it is now, not as it was.
    {"EnvelopeBackAfterATableAndANewAnalysis",
     "mixed box 310 128\nsplit drag 155,65 to 155,92 mods 16 in 2\nsplit drag 155,92 to 155,114 mods 16 in 2\ntoolbar_visible retractable\nmove 12,106 mods 0\n(155 ms)\nmove 226,79 mods 0\nspectrum press 226,79 to 234,82 mods 16 in 1\nmove 234,82 mods 0\n(164 ms)\nmove 72,122 mods 0\noptimisation chooser",
     nullptr},
    {"ToolbarIconLitThenAPressOnTheHistory",
     "mixed box 640 360 @toolbar_visible 1\n3 lists of 3\nmove 96,177 mods 0\nhistory press 300,300 to 300,300 mods 16 in 0",
     "mixed box 640 360 @toolbar_visible 1\n3 lists of 3\nhistory press 300,300 to 300,300 mods 16 in 0"},
    {"SplitBarLitThenAPressOnTheStrip",
     "mixed box 640 360\n3 lists of 3\nmove 320,195 mods 0\nstrip click 300,8 to 300,8 mods 16 in 0",
     "mixed box 640 360\n3 lists of 3\nstrip click 300,8 to 300,8 mods 16 in 0"},
    // A message that moves the layout while the same tool bar stays under the resting
    // pointer, another of its icons now there: the pointer is routed again.
    {"ToolbarIconLitThenTheBarShifts",
     "mixed box 640 360 @toolbar_visible 1\n3 lists of 3\nmove 96,177 mods 0\nrangeruler_visible 1",
     "mixed box 640 360 @toolbar_visible 1\n3 lists of 3\nrangeruler_visible 1\nmove 96,177 mods 0"},
    // D. The region strip of a wide box made narrower.
    {"StripAfterANarrowerBox", "mixed box 805 303 @minfreq 0.1 @maxfreq 50 @bandsperoctave 100\n1 lists of 3\nresize 400 200",
     nullptr},
    // F. The picture at once after a resize.
    {"AtOnceAfterAResize", "mixed box 640 360\n3 lists of 3\nresize 1280 800 at once", nullptr},
    // G. The spectrum's value axis set by a drag right after a list, before the refresh.
    {"ValueAxisByADragBeforeTheRefresh",
     "mixed box 310 128 @shape zeropeaks @rangeruler_visible 1\nspectrum click 150,60 to 150,60 mods 16 in 0\nframerate 400\nframerate 44100\neditorPercSize 0.95\nlist 0.00229901 2.48447\n  spectrum axis drag 31,38 to 279,64 mods 26 in 3",
     "mixed box 310 128 @shape zeropeaks @rangeruler_visible 1\nspectrum click 150,60 to 150,60 mods 16 in 0\nframerate 400\nframerate 44100\neditorPercSize 0.95\nlist 0.00229901 2.48447\nspectrum axis drag 31,38 to 279,64 mods 26 in 3"},
    // H. The spectrum's value axis set by a right-button drag at once after a list, the full
    // redraw that follows a new size coming after the drag: it redraws, it does not fit the
    // axis to the list again.
    {"ValueAxisByADragBeforeTheFullRedraw",
     "mixed box 310 128 @shape zeropeaks @rangeruler_visible 1\nfilter toggle\nresize 300 128 at once\n1 lists of 8\n  spectrum axis drag 20,40 to 50,47 mods 32 in 3\n(300 ms)",
     "mixed box 310 128 @shape zeropeaks @rangeruler_visible 1\nfilter toggle\nresize 300 128\n1 lists of 8\nspectrum axis drag 20,40 to 50,47 mods 32 in 3"},
    // J. Every part on, a box made narrower than its parts, given them there, or showing its
    // history again there: its two views decide together which parts give way.
    {"EveryPartAsTheBoxNarrows",
     "mixed box 640 360 @toolbar_visible 1 @tabs_visible 1 @domainruler_visible 1 @rangeruler_visible 1\n3 lists of 8\nresize 120 400\nresize 100 400\nresize 72 400",
     "mixed box 72 400 @toolbar_visible 1 @tabs_visible 1 @domainruler_visible 1 @rangeruler_visible 1\n3 lists of 8"},
    {"EveryPartGivenAt120x400",
     "mixed box 120 400\n3 lists of 8\ntoolbar_visible 1\ntabs_visible 1\ndomainruler_visible 1\nrangeruler_visible 1",
     "mixed box 120 400 @toolbar_visible 1 @tabs_visible 1 @domainruler_visible 1 @rangeruler_visible 1\n3 lists of 8"},
    {"EveryPartHistoryShownAgainAt100x400",
     "mixed box 160 400 @toolbar_visible 1 @tabs_visible 1 @domainruler_visible 1 @rangeruler_visible 1\n3 lists of 8\nhistoryvisible 0\nresize 100 400\nhistoryvisible 1",
     "mixed box 100 400 @toolbar_visible 1 @tabs_visible 1 @domainruler_visible 1 @rangeruler_visible 1\n3 lists of 8"},
    // A shape of peaks takes a band more of the axis: the history's columns in a window
    // widen with it.
    {"PeaksInAWindow", "mixed box 640 360\n12 lists of 1\ndisplaywindow 25 60\nshape peaks",
     "mixed box 640 360\nshape peaks\n12 lists of 1\ndisplaywindow 25 60"},
    // 1. Autobounds with an analysis attribute at creation.
    {"AutoboundsWithHistorySize", "made box 640 360\nmade with historysize 64\nmade with autobounds 4\n1 lists of 3", nullptr},
    {"AutoboundsBeforeFrameRate", "made box 640 360\nmade with autobounds 4\nmade with framerate 1000\n1 lists of 3", nullptr},
};

TEST_P(OrderCase_, ShowsTheState)
{
    const OrderCase& c = GetParam();
    if (!playAll(c.steps, c.name) || c.same == nullptr)
        return;
    const juce::Image live = picture();
    playAll(c.same, std::string(c.name) + "-same");
    EXPECT_TRUE(samePicture(live, picture(), std::string(c.name) + "-against-same"));
}

INSTANTIATE_TEST_SUITE_P(Orders, OrderCase_, ::testing::ValuesIn(orderCases),
                         ::testing::PrintToStringParamName());

class OrderSteps : public PictureSteps
{
};

// E. The history's band axis is the spectrum's: its value ruler dragged moves the spectrum's
// window, the history's columns stay under the spectrum's bands and the strip's region is the
// window, at once and after the lists that follow.
TEST_F(OrderSteps, HistoryBandRulerMovesTheSpectrumsWindow)
{
    begin("mixed box 640 360 @rangeruler_visible 1");
    for (const char* step : {"6 lists of 3", "displaywindow 20 120",
                             "history ruler drag 300,215 to 330,215 mods 16 in 3", "3 lists of 3"})
    {
        add(step);
        ASSERT_TRUE(check(std::string("history-ruler-") + step));
        EditorContainer* v = vector();
        // The whole extent is a window as any other: its columns too stand under the bands.
        double lo = 0.0, hi = 0.0;
        history()->getEditor(0)->getViewBounds(&lo, &hi);
        const SpectrumGUI::HistoryColumns columns = gui->historyColumns();
        EXPECT_NEAR(columns.start + lo * columns.width, v->getDomainMin(), 1e-9) << step;
        EXPECT_NEAR(columns.start + hi * columns.width, v->getDomainMax(), 1e-9) << step;
        RegionScrollbar* strip = gui->getRegionScrollbar()->getScrollbar();
        if (!strip->isSelectionEmpty())
        {
            EXPECT_DOUBLE_EQ(strip->getStartTime(), v->getDomainMin()) << step;
            EXPECT_DOUBLE_EQ(strip->getEndTime(), v->getDomainMax()) << step;
        }
    }
    EXPECT_NE(vector()->getDomainMin(), 20.0) << "the drag moved the window";
}

} // namespace
} // namespace boxtest
