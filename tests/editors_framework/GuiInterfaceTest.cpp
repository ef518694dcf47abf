/*
 * Pins the memory layout and the call signatures of the interface records from DralGuiInterface.h.
 * The layout tests turn each listed member's address into a slot number and compare it with the
 * member's place in a handwritten list, then compare the record's size with the list's length. The
 * kind records are expected to open with the same ten head slots, so their own first slot is
 * number 10. The last test compares declared function-pointer types exactly, without creating a
 * record or calling a slot. Adding or moving a slot therefore means changing the matching list
 * here as well.
 */
#include "editors/framework/core/DralGuiInterface.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

// Data owners fill these records slot by slot, so every slot must sit at its place in the
// record and take the argument list the editors call it with.
namespace
{
using Slots = std::vector<std::pair<const char*, std::ptrdiff_t>>;

// Divides the byte distance between the two addresses by the pointer size: with 8-byte pointers a
// member 24 bytes in gives 3. Both arguments must stay references, since a copy would have an
// address unrelated to the record.
template <typename Record, typename Slot>
std::ptrdiff_t slotIndex(const Record& record, const Slot& slot)
{
    const auto* base = reinterpret_cast<const char*>(&record);
    const auto* at = reinterpret_cast<const char*>(&slot);
    return (at - base) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// Expands to one braced pair of name and slot number, so it fits straight into a Slots initializer
// list. The stringized member also covers array elements: SLOT(tr, unfilled[0]) is labelled
// "unfilled[0]" in a failure message.
#define SLOT(record, member)                                                                       \
    {                                                                                              \
#member, slotIndex(record, record.member)                                                  \
    }

// A list entry's position is the slot number it must have. If a record gained an unlisted slot
// between the third and fourth entries, the fourth would measure 4 where 3 is expected, and the
// entries after it would be off by one too.
void expectInOrder(const Slots& slots, std::size_t recordSize, const char* kind)
{
    for (std::size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(slots[i].second, static_cast<std::ptrdiff_t>(i)) << kind << " " << slots[i].first;
    // The loop can't see a member appended after the last listed one; only the size gives that
    // away. Ten listed slots need exactly 80 bytes with 8-byte pointers, which also rules out
    // trailing padding.
    EXPECT_EQ(recordSize, slots.size() * sizeof(void*)) << kind;
}

TEST(GuiInterfaceRecords, HeadSlotsComeFirstInOrder)
{
    _dral_guiInterface r{};
    expectInOrder({SLOT(r, name), SLOT(r, second_name), SLOT(r, get_possible_interfaces),
                   SLOT(r, lock_data), SLOT(r, unlock_data), SLOT(r, get_default_config),
                   SLOT(r, get_num_buffers), SLOT(r, get_buffer), SLOT(r, get_buffer_index),
                   SLOT(r, reserved)},
                  sizeof r, "head");
}

TEST(GuiInterfaceRecords, KindSlotsFollowTheHeadInOrder)
{
    struct Case
    {
        const char* kind;
        Slots kindSlots;
        std::size_t size;
    };
    // One object per kind is needed because slotIndex measures real addresses. The lists keep only
    // literals and numbers, never pointers into these records.
    _dral_guiInterfaceBpf bp{};
    // The multi kinds aren't extensions of the single ones: get_bpf_num comes first here, so
    // get_size is slot 11, while in the bpf record it is slot 10. Code written for one record
    // can't be handed the other.
    _dral_guiInterfaceMultibpf mb{};
    _dralGuiInterfaceWave w{};
    _dralGuiInterfaceMultiwave mw{};
    _dral_guiInterfaceSono so{};
    // The traces record carries seven unfilled slots near its end. They are listed one by one
    // because each takes a slot number: fourteen of the kind's slots stand before them, so
    // clear_hashtable is the kind's slot 14 + 7 = 21, and slot 31 of the whole record.
    _dral_guiInterfaceTraces tr{};
    _dral_guiInterfaceSpline sp{};
    _dralGuiInterfaceMatrix mx{};
    _dralGuiInterfaceMarkers mk{};
    // Lists the same slots in the same order as the markers record except for the closing
    // get_inspector_gui, so it is one pointer shorter: 31 slots against 32. A slot inserted into
    // one of them must go into both if the shared order is to hold.
    _dralGuiInterfaceBufferChooserMarkers bm{};
    _dral_guiInterfacePixels px{};
    _dral_guiInterfaceScatterplot sc{};
    _dralGuiInterfaceScore scr{};
    // The order inside each list is the requirement itself, so sorting or regrouping the names
    // would break the check. The bpf row, for instance, lists eight slots: they must land on 10 to
    // 17, and the record must measure 18 pointers, 144 bytes where a pointer takes 8.
    const Case cases[] = {
        {"bpf",
         {SLOT(bp, get_size), SLOT(bp, get_point), SLOT(bp, is_vector), SLOT(bp, insert_point),
          SLOT(bp, set_point), SLOT(bp, remove_points), SLOT(bp, get_first_point),
          SLOT(bp, get_next_point)},
         sizeof bp},
        {"multibpf",
         {SLOT(mb, get_bpf_num), SLOT(mb, get_size), SLOT(mb, get_point), SLOT(mb, is_vector),
          SLOT(mb, insert_point), SLOT(mb, set_point), SLOT(mb, remove_points),
          SLOT(mb, get_first_point), SLOT(mb, get_next_point), SLOT(mb, get_bpf),
          SLOT(mb, get_bpf_name), SLOT(mb, get_min_max_values)},
         sizeof mb},
        {"wave",
         {SLOT(w, get_size), SLOT(w, get_ptr), SLOT(w, release_ptr), SLOT(w, get_min_max_values),
          SLOT(w, get_two_min_max), SLOT(w, interpolate), SLOT(w, increment), SLOT(w, set),
          SLOT(w, shift_data), SLOT(w, delete_interval)},
         sizeof w},
        {"multiwave",
         {SLOT(mw, get_waves_num), SLOT(mw, get_size), SLOT(mw, get_ptr), SLOT(mw, release_ptr),
          SLOT(mw, get_min_max_values), SLOT(mw, get_two_min_max_values), SLOT(mw, interpolate),
          SLOT(mw, increment), SLOT(mw, get_wave), SLOT(mw, get_wave_name), SLOT(mw, set),
          SLOT(mw, shift_data), SLOT(mw, delete_interval)},
         sizeof mw},
        {"sonogram",
         {SLOT(so, get_length), SLOT(so, get_spectrum_size), SLOT(so, get_duration),
          SLOT(so, get_values), SLOT(so, release_values), SLOT(so, get_min_max),
          SLOT(so, get_two_min_max), SLOT(so, get_mean_stddev), SLOT(so, is_vector),
          SLOT(so, get_first), SLOT(so, get_by_time), SLOT(so, get_next), SLOT(so, get_prev),
          SLOT(so, get_null)},
         sizeof so},
        {"traces",
         {SLOT(tr, is_vector),       SLOT(tr, is_time_tagged),   SLOT(tr, get_traces_num),
          SLOT(tr, get_length),      SLOT(tr, get_num_columns),  SLOT(tr, get_column_indexes),
          SLOT(tr, get_value_range), SLOT(tr, get_color_range),  SLOT(tr, get_duration),
          SLOT(tr, get_ptr),         SLOT(tr, release_ptr),      SLOT(tr, get_trace),
          SLOT(tr, get_trace_time),  SLOT(tr, set_trace),        SLOT(tr, unfilled[0]),
          SLOT(tr, unfilled[1]),     SLOT(tr, unfilled[2]),      SLOT(tr, unfilled[3]),
          SLOT(tr, unfilled[4]),     SLOT(tr, unfilled[5]),      SLOT(tr, unfilled[6]),
          SLOT(tr, clear_hashtable), SLOT(tr, release_hashtable)},
         sizeof tr},
        {"spline",
         {SLOT(sp, get_size), SLOT(sp, get_point), SLOT(sp, get_first_control_point),
          SLOT(sp, get_second_control_point), SLOT(sp, insert_point), SLOT(sp, set_point),
          SLOT(sp, set_first_control_point), SLOT(sp, set_second_control_point),
          SLOT(sp, remove_points)},
         sizeof sp},
        {"matrix",
         {SLOT(mx, get_matrix_config), SLOT(mx, get_rows), SLOT(mx, get_cols), SLOT(mx, get_value),
          SLOT(mx, set_float), SLOT(mx, set_int), SLOT(mx, set_string), SLOT(mx, get_object),
          SLOT(mx, release_object), SLOT(mx, get_column_name), SLOT(mx, get_toolbar_config),
          SLOT(mx, insert_row), SLOT(mx, remove_row)},
         sizeof mx},
        {"markers",
         {SLOT(mk, is_vector),
          SLOT(mk, get_size),
          SLOT(mk, get_num_columns),
          SLOT(mk, get_column_indexes),
          SLOT(mk, get_duration),
          SLOT(mk, move),
          SLOT(mk, remove),
          SLOT(mk, get_first_event),
          SLOT(mk, get_last_event),
          SLOT(mk, get_next_event),
          SLOT(mk, get_prev_event),
          SLOT(mk, list_slot6),
          SLOT(mk, get_event_values),
          SLOT(mk, get_by_index),
          SLOT(mk, get_time_by_index),
          SLOT(mk, add),
          SLOT(mk, set_label),
          SLOT(mk, set_cue),
          SLOT(mk, set_cue2),
          SLOT(mk, set_duration),
          SLOT(mk, set_offset),
          SLOT(mk, get_inspector_gui)},
         sizeof mk},
        {"bufferchooser_markers",
         {SLOT(bm, is_vector),
          SLOT(bm, get_size),
          SLOT(bm, get_num_columns),
          SLOT(bm, get_column_indexes),
          SLOT(bm, get_duration),
          SLOT(bm, move),
          SLOT(bm, remove),
          SLOT(bm, get_first_event),
          SLOT(bm, get_last_event),
          SLOT(bm, get_next_event),
          SLOT(bm, get_prev_event),
          SLOT(bm, list_slot6),
          SLOT(bm, get_event_values),
          SLOT(bm, get_by_index),
          SLOT(bm, get_time_by_index),
          SLOT(bm, add),
          SLOT(bm, set_label),
          SLOT(bm, set_cue),
          SLOT(bm, set_cue2),
          SLOT(bm, set_duration),
          SLOT(bm, set_offset)},
         sizeof bm},
        {"pixels",
         {SLOT(px, get_cols), SLOT(px, get_rows), SLOT(px, get_data_ptr), SLOT(px, get_value),
          SLOT(px, set_value), SLOT(px, release_data_ptr), SLOT(px, get_max_value),
          SLOT(px, get_min_value)},
         sizeof px},
        {"scatterplot",
         {SLOT(sc, get_num_points),
          SLOT(sc, get_num_columns),
          SLOT(sc, get_num_links),
          SLOT(sc, get_column_indexes),
          SLOT(sc, get_connection_column_indexes),
          SLOT(sc, get_point_geometry),
          SLOT(sc, get_point_colors),
          SLOT(sc, get_num_connections),
          SLOT(sc, get_connection),
          SLOT(sc, get_point_label),
          SLOT(sc, remove_points),
          SLOT(sc, reserved2),
          SLOT(sc, remove_connections),
          SLOT(sc, set_values),
          SLOT(sc, set_value),
          SLOT(sc, add_point),
          SLOT(sc, get_column_min_max),
          SLOT(sc, get_bounds),
          SLOT(sc, relink_connection),
          SLOT(sc, get_view_index)},
         sizeof sc},
        {"score",
         {SLOT(scr, is_vector), SLOT(scr, get_size), SLOT(scr, get_duration), SLOT(scr, move),
          SLOT(scr, set_duration), SLOT(scr, remove), SLOT(scr, get_first_event),
          SLOT(scr, get_next_event), SLOT(scr, get_prev_event), SLOT(scr, get_event_values),
          SLOT(scr, get_by_index), SLOT(scr, add), SLOT(scr, set_pitch)},
         sizeof scr},
    };
    for (const auto& c : cases)
    {
        Slots all;
        // These entries are given the very numbers the check expects, so they pass by
        // construction. Their work is to move the kind's slots to positions 10 and up, and to add
        // the head to the expected size; the head's own order is checked by the test above.
        for (std::ptrdiff_t i = 0; i < 10; ++i)
            all.push_back({"head", i});
        all.insert(all.end(), c.kindSlots.begin(), c.kindSlots.end());
        expectInOrder(all, c.size, c.kind);
    }
}

#undef SLOT

// decltype on a qualified member reads its declared type without an object, and is_same_v accepts
// only an exact match: int* for double*, or a missing const, fails. The inner parentheses keep the
// commas of the template arguments from splitting the macro's single argument. A renamed member
// stops compilation, while a changed type shows up as a failed expectation at run time. Exactness
// matters because calling a function through a pointer of another function type is undefined in
// C++.
TEST(GuiInterfaceRecords, SlotsTakeTheirDocumentedArguments)
{
    // Head.
    EXPECT_TRUE(
        (std::is_same_v<decltype(_dral_guiInterface::lock_data), void (*)(void*, void*, int)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterface::get_possible_interfaces),
                                void (*)(void*, void*, int*, const char**, const char**)>));
    EXPECT_TRUE(
        (std::is_same_v<decltype(_dral_guiInterface::get_buffer), void* (*)(void*, void*, int)>));
    // Numbers travel as double, out-values as pointers.
    EXPECT_TRUE((
        std::is_same_v<decltype(_dralGuiInterfaceWave::get_two_min_max),
                       void (*)(void*, void*, int, int, int, double*, double*, double*, double*)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dralGuiInterfaceMultiwave::shift_data),
                                void (*)(void*, void*, int, int)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceMultibpf::insert_point),
                                int (*)(void*, void*, int, double, double)>));
    // One read slot covers the types that set_float, set_int and set_string split between them,
    // through separate out-pointers for a double, an int and a string.
    EXPECT_TRUE((std::is_same_v<decltype(_dralGuiInterfaceMatrix::get_value),
                                int (*)(void*, void*, int, int, double*, int*, char**)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dralGuiInterfaceMatrix::get_column_name),
                                const char* (*)(void*, void*, int)>));
    // The markers' add takes its four values as single-precision floats and answers the
    // event handle (null from an index-mode data owner), as get_by_index does.
    EXPECT_TRUE((std::is_same_v<decltype(_dralGuiInterfaceMarkers::add),
                                void* (*)(void*, void*, const char*, int*, int, int, double, float,
                                          float, float, float, int, int)>));
    // Five double outputs and the label are followed by four plain ints. get_next_event has the
    // same six outputs but takes an event handle instead of the index and ends at the label.
    EXPECT_TRUE((std::is_same_v<decltype(_dralGuiInterfaceMarkers::get_by_index),
                                void* (*)(void*, void*, int, double*, double*, double*, double*,
                                          double*, const char**, int, int, int, int)>));
    // The label is the fifth name and the fifth output.
    EXPECT_TRUE((std::is_same_v<decltype(_dralGuiInterfaceMarkers::get_column_indexes),
                                void (*)(void*, void*, const char*, const char*, const char*,
                                         const char*, const char*, int*, int*, int*, int*, int*)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dralGuiInterfaceMarkers::is_vector),
                                int (*)(void*, void*)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dralGuiInterfaceMarkers::get_num_columns),
                                int (*)(void*, void*)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dralGuiInterfaceMarkers::get_next_event),
                                void* (*)(void*, void*, void*, double*, double*, double*, double*,
                                          double*, const char**)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dralGuiInterfaceMarkers::get_event_values),
                                void (*)(void*, void*, void*, double*, double*, double*)>));
    // Compared with its sibling instead of a written-out type: retyping one of the two alone
    // fails, retyping both alike passes.
    EXPECT_TRUE((std::is_same_v<decltype(_dralGuiInterfaceMarkers::set_cue2),
                                decltype(_dralGuiInterfaceMarkers::set_cue)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dralGuiInterfaceMarkers::move),
                                int (*)(void*, void*, void*, int, int, int, double, int, int)>));
    // Returns the shared head type, not a particular kind's record, so a caller has to learn the
    // kind before it uses any slot past the tenth.
    EXPECT_TRUE((std::is_same_v<decltype(_dralGuiInterfaceMarkers::get_inspector_gui),
                                _dral_guiInterface* (*)(void*, void*)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceSono::get_mean_stddev),
                                void (*)(void*, void*, double*, double*)>));
    // Sonogram frames are walked by handle: time, duration, value count, dimensions, values.
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceSono::get_by_time),
                                void* (*)(void*, void*, double*, double*, int*, int*, double,
                                          float**)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceSono::get_next),
                                void* (*)(void*, void*, void*, double*, double*, int*, int*,
                                          float**)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceSono::get_prev),
                                decltype(_dral_guiInterfaceSono::get_next)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceSono::get_null),
                                void* (*)(void*, void*)>));
    // Traces: the value range takes the thickness column; get_trace and set_trace name the trace.
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceTraces::get_num_columns),
                                int (*)(void*, void*)>));
    // Four ints in a row look alike to the type check, so it pins their number but not their
    // order; changing the order needs care on both sides of the slot.
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceTraces::get_value_range),
                                void (*)(void*, void*, int, int, int, int, double*, double*)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceTraces::get_ptr),
                                void (*)(void*, void*, int*, int*, float**)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceTraces::get_trace),
                                int (*)(void*, void*, int, int, int, int, int, int, double*,
                                        double*, double*, double*, double*, double*, double*,
                                        double*, void*, void*)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceTraces::set_trace),
                                void (*)(void*, void*, int, int, int, int, int, double, double,
                                         double, double)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfacePixels::get_value),
                                double (*)(void*, void*, int, int)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceScatterplot::get_point_geometry),
                                void (*)(void*, void*, int, double*, double*, double*, double*,
                                         double*, double*, int, int, int, int, int, int)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceScatterplot::get_column_min_max),
                                void (*)(void*, void*, int, double*, double*, int)>));
    // Six names are matched by six int outputs, one pair more than the markers' slot has, and an
    // int precedes the names.
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceScatterplot::get_connection_column_indexes),
                                void (*)(void*, void*, int, const char*, const char*, const char*,
                                         const char*, const char*, const char*, int*, int*, int*,
                                         int*, int*, int*)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceScatterplot::get_bounds),
                                void (*)(void*, void*, double*, double*, double*, double*, int,
                                         int, int)>));
    EXPECT_TRUE((std::is_same_v<decltype(_dral_guiInterfaceScatterplot::remove_connections),
                                void (*)(void*, void*, int, int, int)>));
    EXPECT_TRUE(
        (std::is_same_v<decltype(_dralGuiInterfaceScore::is_vector), int (*)(void*, void*)>));
    // The numbers are three doubles here, while the markers' add takes four floats after its
    // double; the two slots share a name but not an argument list.
    EXPECT_TRUE((std::is_same_v<decltype(_dralGuiInterfaceScore::add),
                                void* (*)(void*, void*, int*, double, double, double)>));
}
} // namespace
