/*
 * Gives the editor library its shared vocabulary: numbered choices for modes and layouts, a tagged
 * value for atom lists, and tests for modifier keys. An atom starts out empty; its factories fill
 * one field and set the matching type, so a reader looks at type before using a field. The
 * enumerations rest on int32_t, and the property table casts incoming integers straight to some of
 * them, which makes their numbering part of the input format. Command and control are tested on
 * raw bits, the other keys through JUCE.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

// Scope for the editor library's enumerations; never instantiated.
class DralTypes
{
public:
    DralTypes() = delete;

    enum interface_name : int32_t
    {
        bpf = 0,
        info,
        markers,
        matrix,
        multibpf,
        multiwave,
        pixels,
        scatterplot,
        score,
        sonogram,
        spline,
        summary,
        traces,
        wave
    };

    enum autobounds_mode : int32_t
    {
        autobounds_off = 0,
        autobounds_minmax,
        autobounds_reminmax,
        autobounds_meanstddev,
        autobounds_mainminmax
    };

    enum tool_name : int32_t
    {
        tool_edit = 0,
        tool_draw,
        tool_scrollzoom,
        tool_cursor,
        tool_region,
        tool_lock
    };

    enum layout_type : int32_t
    {
        layout_superposed = 0,
        layout_juxtaposed,
        layout_mixed_juxtaposed,
        layout_mixed_superposed
    };

    enum orientation_type : int32_t
    {
        orientation_horizontal = 0,
        orientation_vertical
    };

    // The property readers write 0, 1 and 2 for these as plain literals, so reordering the entries
    // would change what the words "invisible" and "visible" select.
    enum toolbar_visibility : int32_t
    {
        toolbar_invisible = 0,
        toolbar_visible,
        toolbar_retractable
    };

    enum time_unit_type : int32_t
    {
        time_milliseconds = 0,
        time_seconds,
        time_minutes,
        time_none
    };

    enum change_type : int32_t
    {
        change_none = 0,
        change_appended,
        change_inserted,
        change_removed,
        change_reset,
        change_other
    };

    // Same numbering as the container layout code: 0 top, 1 bottom.
    enum position_type : int32_t
    {
        position_top = 0,
        position_bottom,
        position_left,
        position_right
    };

    // The header readers map "columns", "rows" and "none" to the literals 1, 2 and 3, and other
    // words to 0, so these values must keep their places.
    enum header_visibility : int32_t
    {
        header_all = 0,
        header_columns,
        header_rows,
        header_none
    };

    enum modifier_key : int32_t
    {
        modifier_command = 0,
        modifier_control,
        modifier_alt,
        modifier_shift
    };

    enum cursor_shape : int32_t
    {
        cursor_line = 0,
        cursor_dot_and_line
    };

    enum mouse_interaction : int32_t
    {
        mouse_down = 0,
        mouse_up,
        mouse_drag,
        mouse_move,
        mouse_enter,
        mouse_exit,
        mouse_double_click
    };

    enum param_autorange_mode : int32_t
    {
        param_autorange_none = 0
    };

    enum indexchooser_shape : int32_t
    {
        indexchooser_cells = 0
    };

    enum vieworientation_type : int32_t
    {
        vieworientation_default = 0
    };

    // Matches the name exactly, case included; a name that is none of the four known words gives
    // autobounds_off.
    static autobounds_mode getAutoBoundsMode(const juce::String& name);
};

// One value of the atom lists exchanged with the data owner.
struct EditorAtom
{
    enum Type
    {
        typeNumber = 0,
        typeInteger = 1,
        typeText = 2,
        typeObject = 3,
        typeEmpty = 4
    };

    // An atom made by a factory below keeps these defaults in the fields its type does not name,
    // so fromInteger(5) has a number of 0.0.
    double number = 0.0;
    int32_t integer = 0;
    juce::String text;
    void* object = nullptr;
    // The starting type is empty, which is also what DralPropertyValues hands out for an index
    // outside its list.
    int32_t type = typeEmpty;

    static EditorAtom fromNumber(double v)
    {
        EditorAtom a;
        a.number = v;
        a.type = typeNumber;
        return a;
    }
    static EditorAtom fromInteger(int32_t v)
    {
        EditorAtom a;
        a.integer = v;
        a.type = typeInteger;
        return a;
    }
    static EditorAtom fromText(const juce::String& v)
    {
        EditorAtom a;
        a.text = v;
        a.type = typeText;
        return a;
    }
};

// The host sends command as raw bit 8 and control as bit 2; JUCE on Linux folds both
// into one flag, so every editor and tool reads them through here.
struct DralModifiers
{
    static constexpr int commandBit = 8;
    static constexpr int controlBit = 2;

    static bool isCommandDown(const juce::ModifierKeys& m)
    {
        return (m.getRawFlags() & commandBit) != 0;
    }
    static bool isCtrlDown(const juce::ModifierKeys& m)
    {
        return (m.getRawFlags() & controlBit) != 0;
    }
    static bool isAltDown(const juce::ModifierKeys& m) { return m.isAltDown(); }
    static bool isShiftDown(const juce::ModifierKeys& m) { return m.isShiftDown(); }
    // A right click counts as a control click, so the answer is true for the right button even
    // when bit 2 is clear.
    static bool isCtrlOrRightButton(const juce::ModifierKeys& m)
    {
        return isCtrlDown(m) || m.isRightButtonDown();
    }
};
