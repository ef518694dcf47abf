// The box's reference page (docs/box.md) against the box itself: its
// attributes, messages, help texts, view-property and display-window words,
// console texts and the example envelope file, so that neither can change
// without the other.
#include "tests/box/panel_fixture.h"

#include "box/box_limits.h"
#include "editors/framework/core/DralViewProperties.h"
#include "editors/wave/SonogramEditor.h"
#include "testing/paths/TestPaths.h"
#include "tests/box/host_program.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>

namespace boxtest
{
namespace reference_page_test
{
namespace
{

using Row = std::vector<std::string>;

std::string page()
{
    const std::string text = slurp(MORVANE_BOX_PAGE);
    EXPECT_FALSE(text.empty()) << MORVANE_BOX_PAGE;
    return text;
}

// The lines under a heading ("## Attributes"), up to the next heading of its level.
std::vector<std::string> section(const std::string& text, const std::string& heading)
{
    const std::string level = heading.substr(0, heading.find(' ') + 1);
    std::vector<std::string> lines;
    bool inside = false;
    for (const std::string& line : lines_of(text))
    {
        if (line == heading)
            inside = true;
        else if (inside && line.rfind(level, 0) == 0)
            break;
        else if (inside)
            lines.push_back(line);
    }
    EXPECT_TRUE(inside) << heading;
    return lines;
}

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    const auto e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The rows of the first table of a section, without its head.
std::vector<Row> table(const std::vector<std::string>& lines)
{
    std::vector<Row> rows;
    bool head = true;
    for (const std::string& line : lines)
    {
        if (line.rfind("|", 0) != 0)
        {
            if (!rows.empty() || !head)
                break;
            continue;
        }
        if (head || line.rfind("|---", 0) == 0)
        {
            head = line.rfind("|---", 0) != 0;
            continue;
        }
        Row row;
        std::size_t at = 1;
        for (std::size_t bar = line.find(" |", at); bar != std::string::npos;
             bar = line.find(" |", at))
        {
            row.push_back(trim(line.substr(at, bar - at)));
            at = bar + 2;
        }
        rows.push_back(row);
    }
    EXPECT_FALSE(rows.empty());
    return rows;
}

// The names in backquotes of a cell.
std::vector<std::string> names(const std::string& cell)
{
    std::vector<std::string> out;
    for (std::size_t a = cell.find('`'); a != std::string::npos; a = cell.find('`', a))
    {
        const std::size_t b = cell.find('`', a + 1);
        if (b == std::string::npos)
            break;
        out.push_back(cell.substr(a + 1, b - a - 1));
        a = b + 1;
    }
    return out;
}

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

class ReferencePage : public PanelTest
{
protected:
    hostclass* morvane() { return host::find_class("morvane"); }
    object* box() { return reinterpret_cast<object*>(x); }

    // The message of a cell, on a new box after the messages of `after`
    // (or with filtering off, or the envelope's only point deleted, where it
    // says so), posts the one text.
    void expectText(const std::string& messageCell, const std::string& after,
                    const std::string& text)
    {
        const std::string message = names(messageCell).at(0);
        SCOPED_TRACE(message);
        MorvaneSt* fresh = make({}, "fresh");
        if (after.find("filtering off") != std::string::npos)
            fresh->vh.guiListener->setFilterActive(false);
        for (const std::string& before : names(after))
            ASSERT_TRUE(send(fresh, before));
        h->advance(300);
        if (after.find("only point deleted") != std::string::npos)
            deleteTheOnlyPoint(fresh);
        console();
        ASSERT_TRUE(send(fresh, message));
        host::run_main();
        EXPECT_EQ(console(), std::vector<std::string>{text});
        free(fresh);
    }

    // A click on the envelope's one point selects it; the delete key removes it.
    void deleteTheOnlyPoint(MorvaneSt* box)
    {
        auto* panel = dynamic_cast<WaveletDataGUI*>(box->vh.panel);
        ASSERT_NE(panel, nullptr);
        h->paint(reinterpret_cast<object*>(box));
        DralEditor* envelope = panel->getVectorContainer()->getEditor(1);
        OvuTrackReference& filter = morvane_data(box)->filterTrack();
        ASSERT_NE(envelope, nullptr);
        ASSERT_EQ(filter.getSize(), 1);
        const juce::Point<int> p = panel->getLocalPoint(
            envelope, juce::Point<int>(envelope->editorGetX(filter.getTime(0)),
                                       envelope->editorGetY(filter.getMxData(0)[0])));
        // Inside the box's one-pixel frame.
        host::mouse(reinterpret_cast<object*>(box), "mousedown", p.x + 1.0, p.y + 1.0, 16);
        host::mouse(reinterpret_cast<object*>(box), "mouseup", p.x + 1.0, p.y + 1.0, 16);
        host::key(reinterpret_cast<object*>(box), -6, 0, 0);
        h->advance(300);
        ASSERT_EQ(filter.getSize(), 0) << "the point was not deleted";
    }
};

TEST_F(ReferencePage, InletsAndOutletsWithTheirHelpTexts)
{
    const std::vector<Row> rows = table(section(page(), "## Inlets and outlets"));
    long inlets = 0;
    long outlets = 0;
    for (const Row& r : rows)
    {
        ASSERT_GE(r.size(), 3u);
        SCOPED_TRACE(r[0]);
        const bool inlet = r[0].rfind("inlet ", 0) == 0;
        ASSERT_TRUE(inlet || r[0].rfind("outlet ", 0) == 0);
        const long index = std::atol(r[0].c_str() + (inlet ? 6 : 7));
        EXPECT_EQ(index, inlet ? inlets : outlets);
        (inlet ? inlets : outlets)++;
        const std::string help = r[1] == "(none)" ? "" : r[1].substr(1, r[1].size() - 2);
        EXPECT_EQ(host::assist(box(), inlet ? ASSIST_INLET : ASSIST_OUTLET, index), help);
    }
    EXPECT_EQ(inlets, host::inlet_count(box()));
    EXPECT_EQ(outlets, host::outlet_count(box()));
}

TEST_F(ReferencePage, EveryMessageOfTheClass)
{
    const std::string text = page();
    std::set<std::string> own, hosts;
    for (const Row& r : table(section(text, "## Messages")))
        for (const std::string& n : names(r[0]))
            own.insert(n);
    // The host's table follows the first one in the section.
    std::vector<std::string> rest = section(text, "## Messages");
    rest.erase(rest.begin(), std::find_if(rest.begin(), rest.end(),
                                          [](const std::string& l)
                                          { return l.rfind("| host message", 0) == 0; }));
    for (const Row& r : table(rest))
        for (const std::string& n : names(r[0]))
            hosts.insert(n);
    std::set<std::string> ownMethods, hostMethods;
    for (const std::string& m : host::class_method_names(morvane()))
        (host::method_kind(morvane(), m.c_str()) == ARG_CANT ? hostMethods : ownMethods).insert(m);
    EXPECT_EQ(own, ownMethods);
    EXPECT_EQ(hosts, hostMethods);
}

TEST_F(ReferencePage, EveryAttributeWithItsTypeDefaultAndLimits)
{
    const std::vector<Row> rows = table(section(page(), "## Attributes"));
    std::vector<std::string> documented;
    for (const Row& r : rows)
    {
        ASSERT_EQ(r.size(), 5u);
        const std::string name = names(r[0]).at(0);
        SCOPED_TRACE(name);
        documented.push_back(name);
        const bool hidden =
            host::atoms_text(host::class_subattribute(morvane(), name.c_str(), "invisible")) == "1";
        EXPECT_EQ(r[0].find("(hidden)") != std::string::npos, hidden);
        EXPECT_EQ(r[1], host::class_attribute_type(morvane(), name.c_str()));
        // The default as the box holds it; numbers to the page's four decimals.
        const std::string shown = trim(r[2].substr(0, r[2].find(" (")));
        if (shown.empty()) // no default to speak of ("(none)")
            continue;
        const std::vector<atom> value = attribute_value(x, name.c_str());
        const std::vector<std::string> expected = words(shown);
        ASSERT_EQ(expected.size(), value.size()) << host::atoms_text(value);
        for (std::size_t i = 0; i < value.size(); ++i)
        {
            if (value[i].type == ARG_SYM)
                EXPECT_EQ(expected[i], value[i].value.s->name);
            else
                EXPECT_NEAR(std::atof(expected[i].c_str()), atom_getfloat(&value[i]), 1e-4)
                    << host::atoms_text(value);
        }
    }
    EXPECT_EQ(documented, host::class_attribute_names(morvane()));
    // Every attribute of the box's table of limits is on the page: the values past which
    // a number is refused as the console gives them, a word attribute's words.
    for (std::size_t i = 0; i < box_limit_count; ++i)
    {
        const BoxLimit& limit = box_limits[i];
        const auto row =
            std::find_if(rows.begin(), rows.end(),
                         [&](const Row& r) { return names(r[0]).at(0) == limit.attribute; });
        ASSERT_NE(row, rows.end()) << limit.attribute;
        if (limit.form == BoxForm::Number && limit.past == BoxPast::Refused && limit.takes == nullptr)
        {
            EXPECT_NE((*row)[3].find(box_range(limit.lowest, limit.highest)), std::string::npos)
                << limit.attribute << ": " << (*row)[3];
        }
        if (limit.form == BoxForm::Word && limit.takes != nullptr)
        {
            const std::vector<std::string> shown = names((*row)[3]);
            std::istringstream words(limit.takes);
            for (std::string word; std::getline(words, word, ',');)
            {
                word = trim(word);
                if (word.find(' ') == std::string::npos)
                {
                    EXPECT_NE(std::find(shown.begin(), shown.end(), word), shown.end())
                        << limit.attribute << ": " << word << " in " << (*row)[3];
                }
            }
        }
    }
}

TEST_F(ReferencePage, ConsoleTextsAreTheBoxs)
{
    for (const Row& r : table(section(page(), "## Console texts")))
        expectText(r[0], "", r[1]);
}

// The texts that need other messages first: the page's "after" column names
// them in backquotes, or says that filtering is off.
TEST_F(ReferencePage, TextsAfterOtherMessages)
{
    for (const Row& r : table(section(page(), "### Texts after other messages")))
    {
        ASSERT_EQ(r.size(), 3u);
        expectText(r[0], r[1], r[2]);
    }
}

// Values the limits let through that make lists send nothing worth sending.
TEST_F(ReferencePage, ValuesTakenThatGiveNothing)
{
    const std::vector<Row> rows = table(section(page(), "### Values taken that give nothing"));
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& r : rows)
    {
        const std::string messages = r[0];
        SCOPED_TRACE(messages);
        MorvaneSt* fresh = make({}, "fresh");
        for (const std::string& m : names(r[0]))
            ASSERT_TRUE(send(fresh, m));
        h->outlets();
        ASSERT_TRUE(send(fresh, "list 0.5"));
        ASSERT_TRUE(send(fresh, "list -0.25"));
        EXPECT_TRUE(console().empty());
        const auto out = h->outlets();
        ASSERT_EQ(out.size(), 4u);
        const std::vector<float> spectrum = floats_of(out[3]);
        if (r[1].find("no band") != std::string::npos)
        {
            EXPECT_TRUE(spectrum.empty());
            EXPECT_EQ(floats_of(out[2]), std::vector<float>{0.0f});
        }
        else
        {
            ASSERT_NE(r[1].find("every band 0"), std::string::npos);
            EXPECT_FALSE(spectrum.empty());
            EXPECT_EQ(spectrum, std::vector<float>(spectrum.size(), 0.0f));
        }
        free(fresh);
    }
}

// The page's examples of the band axis, of the split's share and of the
// float form of the background's default.
TEST_F(ReferencePage, BandAxisSplitAndColourExamples)
{
    // 36 bands at 200 frames a second: 0 to 175, band k at 5 k.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(std::sin(i * 0.4))));
    h->advance(300);
    ASSERT_EQ(morvane_data(x)->getVectorSize(), 36u);
    EXPECT_DOUBLE_EQ(morvane_data(x)->getVectorTrackEndTime(), 175.0);
    // Band k's history column runs from 5 k - 2.5 to 5 k + 2.5, and the ruler above the
    // history ends at 175 as the strip's; with peaks each column is its band's bar, the axis
    // reaching to 180.
    auto* sonogram = dynamic_cast<SonogramEditor*>(history()->getEditor(0));
    ASSERT_NE(sonogram, nullptr);
    struct Columns
    {
        const char* shape;
        double start, end;
    };
    for (const Columns& c : {Columns{"lines", -2.5, 175.0}, Columns{"peaks", 0.0, 180.0},
                             Columns{"lines", -2.5, 175.0}})
    {
        SCOPED_TRACE(c.shape);
        ASSERT_TRUE(send(x, std::string("shape ") + c.shape));
        h->advance(300);
        EXPECT_DOUBLE_EQ(sonogram->getBinStep(), 5.0);
        EXPECT_DOUBLE_EQ(sonogram->getBinOffset(), c.start);
        double lo = 0.0, hi = 0.0;
        sonogram->getViewBounds(&lo, &hi);
        EXPECT_NEAR(lo * sonogram->getBinStep() + sonogram->getBinOffset(), 0.0, 1e-9);
        EXPECT_NEAR(hi * sonogram->getBinStep() + sonogram->getBinOffset(), c.end, 1e-9);
    }
    ASSERT_TRUE(send(x, "displaywindow 25 100"));
    h->advance(300);
    EXPECT_NEAR(vector()->getDomainMin(), 25.0, 1e-4);
    EXPECT_NEAR(vector()->getDomainMax(), 100.0, 1e-4);

    // The split's share, of the height inside the box's frame.
    struct Split
    {
        double width, height;
        const char* share;
        int inside, spectrum, history;
    };
    // A share past the room left gives the spectrum that room: its foot stays above the
    // toolbar.
    const Split splits[] = {{310, 128, "0", 126, 0, 92},
                            {310, 128, "0.5", 126, 63, 29},
                            {310, 128, "0.74", 126, 92, 0},
                            {310, 128, "0.95", 126, 92, 0},
                            {640, 360, "0.5", 358, 179, 116},
                            {640, 360, "0.83", 358, 295, 0}};
    for (const Split& sp : splits)
    {
        SCOPED_TRACE(std::to_string(sp.height) + " " + sp.share);
        object* box = h->create("morvane", sp.width, sp.height,
                                {std::string("editorPercSize ") + sp.share}, "split");
        ASSERT_NE(box, nullptr);
        auto* panel = dynamic_cast<WaveletDataGUI*>(reinterpret_cast<MorvaneSt*>(box)->vh.panel);
        ASSERT_NE(panel, nullptr);
        h->paint(box);
        EXPECT_EQ(panel->getHeight(), sp.inside);
        EXPECT_EQ(panel->getVectorContainer()->getHeight(), sp.spectrum);
        EXPECT_EQ(panel->getHistoryContainer()->getHeight(), sp.history);
        host::free_box(box);
    }
    object* box = h->create("morvane", 640, 360, {}, "colour");
    auto* panel = dynamic_cast<WaveletDataGUI*>(reinterpret_cast<MorvaneSt*>(box)->vh.panel);
    ASSERT_NE(panel, nullptr);

    // Floats are cut: 0.3098 gives 78, 0.3099 the default's 79; the
    // spectrum's default likewise.
    struct Form
    {
        const char* message;
        juce::Colour colour;
    };
    const Form forms[] = {{"bgcolor 74 79 77", juce::Colour(74, 79, 77)},
                          {"bgcolor 0.2902 0.3098 0.3020 1", juce::Colour(74, 78, 77)},
                          {"bgcolor 0.2902 0.3099 0.302 1", juce::Colour(74, 79, 77)},
                          {"vectorcolor 205 229 232", juce::Colour(205, 229, 232)},
                          {"vectorcolor 0.8039 0.8980 0.9098 1", juce::Colour(204, 228, 231)},
                          {"vectorcolor 0.804 0.8981 0.9099 1", juce::Colour(205, 229, 232)}};
    for (const Form& f : forms)
    {
        SCOPED_TRACE(f.message);
        ASSERT_TRUE(h->send(box, f.message));
        host::run_main();
        const bool background = std::string(f.message).rfind("bgcolor", 0) == 0;
        EXPECT_EQ(background ? panel->getBackgroundColour() : panel->getVectorColour(), f.colour);
    }
    host::free_box(box);
    EXPECT_TRUE(console().empty());
}

// The toolbar of a box 100 pixels wide: "standard" gives way, its arrow with it, and
// "power" stays; a little wider, both stand.
TEST_F(ReferencePage, NarrowToolbarWords)
{
    for (const int width : {100, 160})
    {
        SCOPED_TRACE(width);
        object* box = h->create("morvane", width, 128, {}, "narrow");
        ASSERT_NE(box, nullptr);
        auto* panel = dynamic_cast<WaveletDataGUI*>(reinterpret_cast<MorvaneSt*>(box)->vh.panel);
        ASSERT_NE(panel, nullptr);
        h->paint(box);
        auto* bar = dynamic_cast<ChooserToolbar*>(panel->getToolbar());
        ASSERT_NE(bar, nullptr);
        FilteringChooser* second = bar->getSecondChooser();
        EXPECT_EQ(bar->getFirstChooser()->getCurrentItemText(), "power");
        EXPECT_TRUE(bar->getFirstChooser()->isVisible());
        EXPECT_EQ(second->getCurrentItemText(), "standard");
        EXPECT_EQ(second->isVisible() && second->getWidth() > 0, width > 100);
        host::free_box(box);
    }
}

// The page's sines and the bands they peak in: the bands run from the highest
// frequency down.
TEST_F(ReferencePage, SinesPeakInTheBandsThePageGives)
{
    std::string prose;
    for (const std::string& line : section(page(), "## Inlets and outlets"))
        prose += line + " ";
    const std::regex claim("a ([0-9.]+) Hz sine (?:peaks )?in band ([0-9]+)");
    int rows = 0;
    for (std::sregex_iterator m(prose.begin(), prose.end(), claim), end; m != end; ++m, ++rows)
    {
        const double hz = std::stod((*m)[1].str());
        const long band = std::stol((*m)[2].str());
        SCOPED_TRACE(m->str());
        MorvaneSt* fresh = make({}, "sine");
        // Four seconds at the analysis's 200 frames a second.
        for (int n = 0; n < 800; ++n)
            ASSERT_TRUE(send(fresh, "list " + std::to_string(std::sin(2.0 * M_PI * hz * n / 200.0))));
        const auto out = h->outlets();
        ASSERT_FALSE(out.empty());
        const std::vector<float> spectrum = floats_of(out.back());
        ASSERT_EQ(spectrum.size(), 36u);
        EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), band);
        free(fresh);
    }
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(console().empty());
}

TEST_F(ReferencePage, DisplayWindowWords)
{
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(std::sin(i * 0.4)) + " 0.25"));
    h->advance(300);
    console();
    // Each word with as many numbers as the page gives it (one at least: the message
    // needs a number), which it takes without a word more.
    std::vector<std::pair<std::string, std::string>> words;
    for (const Row& r : table(section(page(), "## Display window")))
    {
        std::istringstream numbers(r.at(1));
        std::string number;
        std::string values;
        for (double v = 2.0; numbers >> number; v += 8.0)
            values += " " + std::to_string(static_cast<int>(v));
        words.emplace_back(names(r[0]).at(0), values.empty() ? " 0" : values);
    }
    words.emplace_back("nosuchword", " 2 10"); // shows that the box tells the words apart
    for (const auto& [w, values] : words)
    {
        SCOPED_TRACE(w + values);
        ASSERT_TRUE(send(x, "displaywindow " + w + values));
        host::run_main();
        const std::vector<std::string> refused{
            "morvane: error: undefined displaywindow property 'nosuchword': displaywindow "
            "nosuchword 2 10 refused: no property of that name; displaywindow takes min, max, "
            "bounds, center, range or reset and the numbers it takes, or numbers alone (as bounds)"};
        EXPECT_EQ(console(), w == "nosuchword" ? refused : std::vector<std::string>{});
    }
}

TEST_F(ReferencePage, ViewPropertyWords)
{
    const std::vector<std::string> lines = section(page(), "## View properties");
    std::set<std::string> documented;
    for (const Row& r : table(lines))
        for (const std::string& n : names(r[0]))
            documented.insert(n);
    std::set<std::string> known{"config"};
    for (const juce::String& key : DralViewProperties::boxKeys())
        known.insert(key.toStdString());
    EXPECT_EQ(documented, known);

    // No message takes them; those the box also has as attributes are named.
    std::string prose;
    for (const std::string& line : lines)
    {
        if (line.rfind("|", 0) == 0)
            break;
        prose += line + " ";
    }
    const std::size_t also = prose.find(" are also names of the box's own attributes");
    ASSERT_NE(also, std::string::npos);
    const std::size_t from = prose.rfind(". ", also);
    ASSERT_NE(from, std::string::npos);
    const std::vector<std::string> named = names(prose.substr(from, also - from));
    std::set<std::string> attributes;
    const std::vector<std::string> methods = host::class_method_names(morvane());
    const std::vector<std::string> all = host::class_attribute_names(morvane());
    for (const std::string& word : documented)
    {
        SCOPED_TRACE(word);
        const bool own = std::find(methods.begin(), methods.end(), word) != methods.end() ||
                         std::find(all.begin(), all.end(), word) != all.end();
        if (own)
        {
            attributes.insert(word);
            continue;
        }
        MorvaneSt* fresh = make({}, "fresh");
        console();
        ASSERT_TRUE(send(fresh, word + " 1"));
        EXPECT_EQ(console(),
                  std::vector<std::string>{"morvane: error: doesn't understand \"" + word + "\""});
        free(fresh);
    }
    EXPECT_EQ(std::set<std::string>(named.begin(), named.end()), attributes);
}

// The example envelope file reads in and writes out as it stands.
TEST_F(ReferencePage, ExampleEnvelopeFileReadsAndWritesBack)
{
    const std::vector<std::string> lines = section(page(), "## Filter and weights files");
    std::string example;
    bool inside = false;
    for (const std::string& line : lines)
    {
        if (line.rfind("```", 0) == 0)
        {
            if (inside)
                break;
            inside = true;
        }
        else if (inside)
            example += line + "\n";
    }
    ASSERT_FALSE(example.empty());
    const ScratchFolder folder("reference_page_envelope");
    const std::string in = folder.file("in.txt");
    const std::string out = folder.file("out.txt");
    std::FILE* f = std::fopen(in.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(example.c_str(), f);
    std::fclose(f);
    ASSERT_TRUE(send(x, "readfilter " + in));
    host::run_main();
    EXPECT_EQ(morvane_data(x)->filterTrack().getSize(), 3);
    ASSERT_TRUE(send(x, "writefilter " + out));
    EXPECT_TRUE(console().empty());
    EXPECT_EQ(slurp(out), example);
}

} // namespace
} // namespace reference_page_test
} // namespace boxtest
