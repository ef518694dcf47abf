/*
 * Checks that a view property gives the same result whether it arrives as configuration text or as
 * a list of atoms. Text goes straight into an editor through setPropertyByString. Atoms go through
 * DralViewProperties::readAtoms, which fills a value and a form and returns a table row, whose set
 * then applies the value to an editor. The tests compare editors by flattening their settings into
 * one string, then check which keys the box reader recognises and which row answers for given
 * atoms.
 */
#include "editors/framework/core/DralViewProperties.h"
#include "testing/editors/AtomShorthands.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/RecordingListener.h"
#include "testing/editors/StubEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace AtomShorthands;

// GoogleTest builds a new fixture for each test, so nothing set on these fakes carries over from
// one test to the next.
class ViewProperties : public ::testing::Test
{
protected:
    void SetUp() override
    {
        container.listener = &listener;
        owner.buffers.push_back(&data);
    }

    // Editors made in one test share the fixture's data, owner, listener and container. They get
    // raw pointers to these, so an editor must not outlive the fixture; the tests keep each one in
    // a local.
    std::unique_ptr<StubEditor> make()
    {
        auto e =
            std::make_unique<StubEditor>(&data, &owner, FakeRecords::wave(), &listener, &container);
        e->setSize(80, 40);
        e->setDepthLayers(2);
        return e;
    }

    // What the properties below set, as one text.
    static juce::String state(StubEditor& e)
    {
        double lo = 0.0;
        double hi = 0.0;
        e.getViewBounds(&lo, &hi);
        // A property whose effect does not show in this text fails the first test's check for a
        // change, so a new case there may need a new field here. Parameter indexes and depth
        // minima count only by their number: two lists of equal length with different contents
        // look alike.
        return e.getBasicConfigAsString() + " | " + e.getColorMode().joinIntoString("/") + " | " +
               e.getViewLayout() + " | " + juce::String(e.getViewOpacity()) + " | " +
               e.getGradientStart().toString() + " " + e.getGradientEnd().toString() + " | " +
               juce::String(static_cast<int>(e.headerVisibilitySet)) + " " +
               juce::String(static_cast<int>(e.headerStyleSet)) + " " + e.gridColourSet.toString() +
               " | " + e.parameterNamesSet.joinIntoString("/") + " " +
               juce::String(e.parameterIndexesSet.size()) + " | " +
               juce::String(e.getDepthMinima().size()) + " " + juce::String(lo) + " " +
               juce::String(hi);
    }

    FakeContainer container;
    RecordingListener listener;
    FakeData data;
    FakeOwner owner;
};

// A key both the box and the configuration text know reaches the same setter from either
// form: the same values, written each way, leave two editors alike.
TEST_F(ViewProperties, BothFormsOfAKeyReachTheSameSetter)
{
    struct Case
    {
        // The whole item as text; key and atoms below repeat it split up and must be kept in step
        // by hand. For "header visible rows" the key is "header", and "visible" is already the
        // first atom.
        const char* text;
        const char* key;
        std::vector<EditorAtom> atoms;
    };
    // Each case must move a new editor away from its starting state, or the check for a change
    // fails.
    const Case cases[] = {
        {"bgcolor 255 0 0", "bgcolor", {I(255), I(0), I(0)}},
        {"fgcolor 0 0 255 0.5", "fgcolor", {I(0), I(0), I(255), F(0.5)}},
        {"colormode a b", "colormode", {W("a"), W("b")}},
        {"opacity 0.25", "opacity", {F(0.25)}},
        {"layout juxtaposed", "layout", {W("juxtaposed")}},
        {"paramcols x 3 y", "paramcols", {W("x"), I(3), W("y")}},
        {"colorgradient 1 2 3 0.5 4 5 6 1",
         "colorgradient",
         {I(1), I(2), I(3), F(0.5), I(4), I(5), I(6), F(1)}},
        {"bounds -2 7", "bounds", {I(-2), I(7)}},
        {"autobounds 2", "autobounds", {I(2)}},
        {"depth 0 1 2 3", "depth", {F(0), F(1), F(2), F(3)}},
        {"visible 0", "visible", {I(0)}},
        {"header visible rows", "header", {W("visible"), W("rows")}},
        {"header fontstyle bold", "header", {W("fontstyle"), W("bold")}},
        {"grid color 0 255 0", "grid", {W("color"), I(0), I(255), I(0)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // New editors for every case, so that the two "header" cases, for instance, cannot build
        // on each other.
        auto byText = make();
        auto byAtoms = make();
        const juce::String before = state(*byText);
        byText->setPropertyByString(c.text);
        DralPropertyValue value;
        // Starts as a form the check below rejects, so a reader that left it unwritten would fail.
        DralPropertyForm form = DralPropertyForm::refuse;
        const DralViewProperty* row = DralViewProperties::readAtoms(
            c.key, DralPropertyValues(static_cast<int>(c.atoms.size()), c.atoms.data()), value,
            form);
        // Fatal checks, since row is dereferenced below; a failure here also skips the remaining
        // cases.
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(form, DralPropertyForm::take);
        row->set(*byAtoms, value);
        // Without this, two forms that both did nothing would compare equal and pass.
        EXPECT_NE(state(*byText), before);
        EXPECT_EQ(state(*byAtoms), state(*byText));
    }
}

// Which reader knows which key: the box knows its view messages, the text its own keys;
// "config" is the box's own, before the table.
TEST_F(ViewProperties, EachReaderKnowsItsKeys)
{
    for (const char* key : {"fgcolor",
                            "bgcolor",
                            "colormode",
                            "opacity",
                            "layout",
                            "foremost",
                            "visibleindices",
                            "paramcols",
                            "highlight",
                            "colorgradient",
                            "selection",
                            "shape",
                            "mode",
                            "thickness",
                            "pointdiam",
                            "min",
                            "max",
                            "bounds",
                            "autobounds",
                            "center",
                            "range",
                            "depth",
                            "showmean",
                            "showdomain",
                            "showcolnames",
                            "fontsize",
                            "fontstyle",
                            "header",
                            "grid",
                            "scrollbars",
                            "toolbar",
                            "visible",
                            "hidenotforemost",
                            "set",
                            "add",
                            "delete"})
        EXPECT_TRUE(DralViewProperties::isBoxKey(key)) << key;
    for (const char* key : {"allbuffersvisible", "domainalign", "interface", "config", ""})
        EXPECT_FALSE(DralViewProperties::isBoxKey(key)) << key;

    // Keys and second words the text does not know change nothing, whatever their values.
    auto e = make();
    const juce::String before = state(*e);
    // Several of these keys, such as "thickness" and "min", are box keys above: being known to the
    // box does not make a key known to the text. "grid" and "header" are known to both, but not
    // with these second words.
    for (const char* item :
         {"thickness 3", "fontsize 30", "min 5", "highlight 1 2", "grid visible 1", "header size 3",
          "toolbar visible 0", "solo 1", "set 0 0.5"})
        e->setPropertyByString(item);
    // One editor takes all the items and is compared once, so a failure does not tell which item
    // changed it.
    EXPECT_EQ(state(*e), before);
    // The words the box reads after "bounds" are one value to the text: (0, 0).
    e->setPropertyByString("bounds content");
    EXPECT_EQ(e->getViewMin(), 0.0);
    EXPECT_EQ(e->getViewMax(), 0.0);
}

// A key's rows are tried in order; the answer is the first row that does not pass.
TEST_F(ViewProperties, ARowPassesTheValuesItDoesNotReadToTheNext)
{
    struct Case
    {
        const char* key;
        std::vector<EditorAtom> atoms;
        DralPropertyForm form;
        const char* second; // the row that answered: its word after the key
    };
    using P = DralPropertyForm;
    // The same key can end differently by its atoms: "highlight color red" is taken by the "color"
    // row, "highlight color" alone is taken without that row, and "highlight color 1" stops at the
    // "color" row with keep.
    const Case cases[] = {
        {"bounds", {F(1), F(2)}, P::take, nullptr},
        {"bounds", {W("content")}, P::take, "content"},
        {"bounds", {W("default")}, P::keep, "default"},
        {"bounds", {I(1)}, P::refuse, nullptr},
        {"bounds", {W("wide")}, P::refuse, nullptr},
        {"highlight", {W("color"), W("red")}, P::take, "color"},
        {"highlight", {W("color")}, P::take, nullptr},
        {"highlight", {W("color"), I(1)}, P::keep, "color"},
        {"visible", {W("solo")}, P::take, "solo"},
        {"visible", {W("all")}, P::refuse, nullptr},
        {"autobounds", {}, P::take, nullptr},
        {"header", {I(1), I(1)}, P::refuse, nullptr},
        {"grid", {W("visible"), W("yes")}, P::refuse, "visible"},
    };
    for (const Case& c : cases)
    {
        // The trace gives the key and the number of atoms, not their values: four of the "bounds"
        // cases all read "bounds 1".
        SCOPED_TRACE(juce::String(c.key) + " " + juce::String(static_cast<int>(c.atoms.size())));
        DralPropertyValue value;
        // No case expects pass, so a refusal has to be written by readAtoms even when no row
        // answers.
        DralPropertyForm form = DralPropertyForm::pass;
        const DralViewProperty* row = DralViewProperties::readAtoms(
            c.key, DralPropertyValues(static_cast<int>(c.atoms.size()), c.atoms.data()), value,
            form);
        EXPECT_EQ(form, c.form);
        // Compared as juce::String, which turns a null pointer into empty text, so a row without a
        // second word matches a null expectation. A null expectation also accepts no row at all;
        // the test does not tell the two apart.
        if (row != nullptr)
            EXPECT_EQ(juce::String(row->second), juce::String(c.second));
        else
            EXPECT_EQ(c.second, nullptr);
    }
}
} // namespace
