// A view shown as a table while lists come: its rows (the history's spectra, the spectrum's
// bands) and columns (the history's bands) follow the data, and so do its scroll bars. The
// picture after each step is the one of a new box given the same steps, painted from
// nothing.
#include "tests/box/panel_picture.h"

#include "box/view_text.h"

#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

namespace boxtest
{
namespace
{

struct TableSteps
{
    const char* view; // "history" or "spectrum"
    const char* kind; // the table's interface
    int width, height;
    const char* what; // the steps, in the row's name
    // "list N": the next list, of N streams; "interface": the table asked again; any other
    // step is sent as it is.
    std::vector<std::string> steps;
};

void PrintTo(const TableSteps& c, std::ostream* out)
{
    *out << "the " << c.view << " as " << c.kind << " at " << c.width << "x" << c.height << ":";
    for (const std::string& s : c.steps)
        *out << " " << s << ";";
}

// Runs of a step, each so many times.
std::vector<std::string> runs(std::initializer_list<std::pair<int, const char*>> runs)
{
    std::vector<std::string> steps;
    for (const auto& [count, step] : runs)
        steps.insert(steps.end(), static_cast<std::size_t>(count), step);
    return steps;
}

// The history's rows grown past the box, cleared and grown again.
const std::vector<std::string> cleared = runs({{12, "list 2"}, {1, "clear"}, {10, "list 2"}});
// Bands fewer and more: a rebuild (a list of another length) brings them, and views made
// anew, which are asked for the table again.
const std::vector<std::string> bands = runs({{2, "list 2"},
                                             {1, "bandsperoctave 1"},
                                             {1, "list 3"},
                                             {1, "interface"},
                                             {1, "list 3"},
                                             {1, "bandsperoctave 6"},
                                             {1, "list 2"},
                                             {1, "interface"},
                                             {1, "list 2"}});
const std::vector<std::string> three = runs({{3, "list 2"}});

// The history's table gains a row a list: its vertical bar comes with the 9th list at
// 120x400, the 8th at 640x360, the 17th at 1280x800, and not at all where the box is too
// short for it; `clear` takes the rows and the bar away. Its columns are the bands, the
// spectrum table's rows: fewer bands take the bars away on a large box and more bring them
// back. Info and summary tables have rows of their own.
const TableSteps tableSteps[] = {
    {"history", "matrix", 120, 400, "cleared", cleared},
    {"history", "matrix", 640, 360, "cleared", cleared},
    {"history", "matrix", 1280, 800, "cleared",
     runs({{18, "list 2"}, {1, "clear"}, {1, "list 2"}})},
    {"history", "matrix", 160, 90, "lists", three},
    {"history", "matrix", 1280, 800, "bands", bands},
    {"history", "info", 120, 400, "lists", three},
    {"history", "info", 640, 360, "lists", three},
    {"history", "info", 1280, 800, "lists", three},
    {"history", "summary", 120, 400, "lists", three},
    {"history", "summary", 640, 360, "lists", three},
    {"history", "summary", 1280, 800, "lists", three},
    {"spectrum", "matrix", 120, 400, "bands", bands},
    {"spectrum", "matrix", 640, 360, "bands", bands},
    {"spectrum", "matrix", 1280, 800, "bands", bands},
    {"spectrum", "info", 640, 360, "lists", three},
    {"spectrum", "summary", 640, 360, "lists", three},
};

std::string tableRowName(const TableSteps& c)
{
    return std::string(c.view) + "_" + c.kind + "_" + std::to_string(c.width) + "x" +
           std::to_string(c.height) + "_" + c.what;
}

std::string tableCaseName(const ::testing::TestParamInfo<TableSteps>& row)
{
    return tableRowName(row.param);
}

class TableSteps_ : public PanelPicture, public ::testing::WithParamInterface<TableSteps>
{
protected:
    // The view's number for a view text: 0 the spectrum, 1 the history.
    int viewNumber() const { return std::string(GetParam().view) == "history" ? 1 : 0; }

    // The spectrum's part shows the spectrum (filtering off; on for the history, as the box
    // starts); the table asked by view text.
    void prepare(MorvaneSt* b)
    {
        settle(b);
        filterAs(b, viewNumber() == 1);
        askTable(b);
        settle(b);
    }
    void askTable(MorvaneSt* b)
    {
        vectorhistory_set_view_config_from_string(
            &b->vh, viewNumber(), gensym((std::string("interface ") + GetParam().kind).c_str()));
        h->idle();
        ASSERT_STREQ(panelOf(b)->getViewInterface(viewNumber()), GetParam().kind);
    }

    // Step `i` of the row to a box: list i of a steady signal, or the message.
    void play(MorvaneSt* b, std::size_t i)
    {
        const std::string& step = GetParam().steps[i];
        if (step.rfind("list ", 0) == 0)
            sendList(b, static_cast<long>(i), std::atoi(step.c_str() + 5));
        else if (step == "interface")
        {
            // After the views made anew.
            h->idle();
            askTable(b);
        }
        else
            ASSERT_TRUE(send(b, step)) << step;
    }

    // A new box at the row's size, the table asked, then the first `count` steps in one go:
    // painted from nothing.
    juce::Image newBoxAfter(std::size_t count)
    {
        const TableSteps& c = GetParam();
        auto* other =
            reinterpret_cast<MorvaneSt*>(h->create("morvane", c.width, c.height, {}, "fresh"));
        EXPECT_NE(other, nullptr);
        if (other == nullptr)
            return {};
        prepare(other);
        for (std::size_t i = 0; i < count; ++i)
            play(other, i);
        settle(other);
        juce::Image p = fromNothing(other);
        free(other);
        return p;
    }
};

// After each step and the refresh that follows it, the table, its bars and the parts around
// it are those of a new box given the same steps: the bars laid out as the counts ask when
// they change, not only when the box is resized.
TEST_P(TableSteps_, EachStepShowsAsOnANewBox)
{
    const TableSteps& c = GetParam();
    remake({}, c.width, c.height);
    prepare(x);
    for (std::size_t i = 0; i < c.steps.size(); ++i)
    {
        play(x, i);
        settle();
        EXPECT_TRUE(samePicture(picture(), newBoxAfter(i + 1),
                                "table-" + tableRowName(c) + "-" + std::to_string(i + 1) + "-" +
                                    c.steps[i]));
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, TableSteps_, ::testing::ValuesIn(tableSteps), tableCaseName);

} // namespace
} // namespace boxtest
