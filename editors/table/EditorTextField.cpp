/*
 * A text field with its own styled text model, layout, caret, selection and undo. The text is a
 * list of sections with one font and colour each, cut into atoms: a word, a run of blanks or a
 * single line break. Iterator lays the atoms out in lines, and painting, caret placement, mouse
 * lookup and scroll size are worked out from it. User edits go through insertTextAtCursor into
 * undoable actions, which split and merge sections, after which postChange resizes the holder and
 * informs listeners by message. After a change to sections, totalNumChars must be reset to -1
 * before the caret is moved, since positions are clamped to it.
 */
#include "editors/table/EditorTextField.h"

#include "editors/framework/core/DralTypes.h"

#include <cmath>

namespace
{
constexpr int caretPeriodMs = 380;
constexpr juce::uint32 transactionGapMs = 200;
// Far beyond the width of a real line, so wraps() stays false and the layout code needs no
// separate case for unwrapped text.
constexpr float noWrapWidth = 1.0e10f;

// Rounds halves to the even number in the usual rounding mode: 2.5 gives 2 and 3.5 gives 4.
int nearest(float v) { return static_cast<int>(std::nearbyint(v)); }

float measure(const juce::Font& font, const juce::String& text)
{
    // On a thread other than the message thread this waits for the message thread, so such a
    // caller must not hold a lock the message thread needs.
    const juce::MessageManagerLock lock;
    return font.getStringWidthFloat(text);
}

// Line breaks count as whitespace too, so code that must tell them apart has to ask isBreak or
// isNewLine first.
bool isWs(juce::juce_wchar c) { return juce::CharacterFunctions::isWhitespace(c); }
bool isBreak(juce::juce_wchar c) { return c == '\r' || c == '\n'; }

// JUCE 7's own defaults are a dark scheme; these keep the light look this field was made with.
juce::Colour fallbackColour(int id)
{
    switch (id)
    {
    case EditorTextField::backgroundColourId: return juce::Colours::white;
    case EditorTextField::textColourId: return juce::Colours::black;
    case EditorTextField::highlightColourId: return juce::Colour(0x401111ee);
    case EditorTextField::highlightedTextColourId: return juce::Colours::black;
    case EditorTextField::caretColourId: return juce::Colours::black;
    case EditorTextField::focusedOutlineColourId: return juce::Colour(0xffbbbbff);
    case EditorTextField::shadowColourId: return juce::Colour(0x38000000);
    default: return juce::Colours::black;
    }
}
} // namespace

// The first character is enough, because initialiseAtoms puts one kind of character into an atom
// and append joins words with words.
bool TextAtom::isWhitespace() const { return isWs(atomText[0]); }
bool TextAtom::isNewLine() const { return isBreak(atomText[0]); }

const juce::GlyphArrangement& TextAtom::glyphs(const juce::Font& font) const
{
    // The glyphs are laid out at the origin and moved into place when drawn, so the cache survives
    // scrolling and rewrapping. It does not record its font, so a change of font or text has to go
    // through changed().
    if (cachedGlyphs == nullptr)
    {
        auto g = std::make_shared<juce::GlyphArrangement>();
        g->addLineOfText(font, atomText.substring(0, numChars), 0.0f, 0.0f);
        cachedGlyphs = std::move(g);
    }
    return *cachedGlyphs;
}

// Has to follow a change to atomText or the font: numChars, width and the glyphs are derived from
// them, and the layout trusts them without checking.
void TextAtom::changed(const juce::Font& font)
{
    numChars = atomText.length();
    width = measure(font, atomText);
    cachedGlyphs.reset();
}

//==============================================================================
UniformTextSection::UniformTextSection(const juce::String& text, const juce::Font& f,
                                       juce::Colour c)
    : font(f), colour(c)
{
    initialiseAtoms(text);
}

// Cuts the text into atoms: "ab  c\r\nd" becomes "ab", two blanks, "c", "\n" and "d". The CR LF
// pair shrinks to one character, so the stored length can be smaller than text.length().
void UniformTextSection::initialiseAtoms(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (!p.isEmpty())
    {
        TextAtom atom;
        const juce::juce_wchar c = *p;
        if (c == '\r' || c == '\n')
        {
            ++p;
            // A CR LF pair is one line break; the model keeps only the LF.
            if (c == '\r' && *p == '\n')
            {
                ++p;
                atom.atomText = "\n";
            }
            else
                atom.atomText = juce::String::charToString(c);
        }
        else
        {
            const bool ws = isWs(c);
            auto start = p;
            // A run of blanks stops at a line break although that is whitespace too, because a
            // break must stand alone for the iterator to start a new line after it.
            while (!p.isEmpty() && isWs(*p) == ws && !isBreak(*p))
                ++p;
            atom.atomText = juce::String(start, p);
        }
        atom.changed(font);
        atoms.push_back(std::move(atom));
    }
}

int UniformTextSection::getTotalLength() const
{
    int n = 0;
    for (const auto& a : atoms)
        n += a.numChars;
    return n;
}

void UniformTextSection::setFont(const juce::Font& newFont)
{
    // Measuring is the costly part, so an unchanged font leaves the atoms as they are.
    if (font == newFont)
        return;
    font = newFont;
    for (auto& a : atoms)
        a.changed(font);
}

// Moves the text from index on into a new section of the same style, which the caller owns.
// Splitting "hello world" at 8 cuts the atom "world" into "wo" and "rld". An index at or past the
// end gives an empty section.
UniformTextSection* UniformTextSection::split(int index)
{
    auto* second = new UniformTextSection(juce::String(), font, colour);
    int pos = 0;
    size_t i = 0;
    for (; i < atoms.size(); ++i)
    {
        auto& a = atoms[i];
        const int next = pos + a.numChars;
        if (index == pos)
            break;
        if (index < next)
        {
            TextAtom tail;
            tail.atomText = a.atomText.substring(index - pos);
            tail.changed(font);
            a.atomText = a.atomText.substring(0, index - pos);
            a.changed(font);
            second->atoms.push_back(std::move(tail));
            // The head of the cut atom stays in this section, so the moving below starts one atom
            // later.
            ++i;
            break;
        }
        pos = next;
    }
    for (size_t j = i; j < atoms.size(); ++j)
        second->atoms.push_back(std::move(atoms[j]));
    // Drops the atoms that were moved away and are now empty shells.
    atoms.resize(std::min(i, atoms.size()));
    return second;
}

void UniformTextSection::append(const UniformTextSection& other)
{
    if (other.atoms.empty())
        return;
    size_t i = 0;
    if (!atoms.empty())
    {
        auto& last = atoms.back();
        const auto& first = other.atoms.front();
        // A word cut by a split becomes one atom again, so that it wraps and is drawn as one.
        // Neighbouring runs of blanks stay separate atoms.
        if (!isWs(last.atomText.getLastCharacter()) && !first.isWhitespace())
        {
            last.atomText += first.atomText;
            last.changed(font);
            i = 1;
        }
    }
    for (; i < other.atoms.size(); ++i)
        atoms.push_back(other.atoms[i]);
}

// The range counts from the start of this section and may reach past both ends. For atoms of
// lengths 5, 1 and 5 the range 3 to 8 takes characters 3 to 5 of the first, the whole second and
// the first two of the third.
void UniformTextSection::appendSubstring(juce::MemoryOutputStream& out,
                                         const juce::Range<int>& range) const
{
    int pos = 0;
    for (const auto& a : atoms)
    {
        const int next = pos + a.numChars;
        if (pos >= range.getEnd())
            break;
        if (next > range.getStart())
        {
            const int s = std::max(0, range.getStart() - pos);
            const int e = std::min(a.numChars, range.getEnd() - pos);
            out << a.atomText.substring(s, e);
        }
        pos = next;
    }
}

//==============================================================================
// Walks the atoms in text order, laying them out in lines.
class EditorTextField::Iterator
{
public:
    Iterator(const std::vector<std::unique_ptr<UniformTextSection>>& s, float wrapWidth)
        : sections(s), wordWrapWidth(wrapWidth)
    {
        // Without sections the heights stay zero, so callers fall back on the height of the
        // current font.
        if (!sections.empty())
        {
            lineHeight = sections.front()->font.getHeight();
            maxDescent = sections.front()->font.getDescent();
        }
    }

    // Steps past the current atom, then places the next one. At the end it gives false with atom
    // null, while atomX, lineY and indexInText stay just behind the last atom; getCharPosition and
    // updateTextHolderSize read them there. A further call changes nothing.
    bool next()
    {
        if (atom != nullptr)
        {
            atomX = atomRight;
            indexInText += atom->numChars;
            // A break belongs to the line it ends, so the new line starts when the iterator leaves
            // it. A final break therefore still adds an empty last line to the height.
            if (atom->isNewLine())
            {
                atomX = 0.0f;
                lineY += lineHeight;
            }
        }

        for (;;)
        {
            if (sectionIndex >= sections.size())
            {
                atom = nullptr;
                return false;
            }
            const auto& sec = *sections[sectionIndex];
            if (atomIndex >= sec.atoms.size())
            {
                ++sectionIndex;
                atomIndex = 0;
                continue;
            }
            if (atomIndex == 0)
            {
                lineHeight = std::max(lineHeight, sec.font.getHeight());
                maxDescent = std::max(maxDescent, sec.font.getDescent());
            }
            section = &sec;
            atom = &sec.atoms[atomIndex];
            // currentSection and currentAtom name the atom being shown, while sectionIndex and
            // atomIndex already point to the following one.
            currentSection = sectionIndex;
            currentAtom = atomIndex++;
            break;
        }

        float width = atom->width;
        float joinedHeight = lineHeight, joinedDescent = maxDescent;
        if (currentAtom + 1 == section->atoms.size() && !atom->isWhitespace())
        {
            // A word running on into the next sections wraps as one.
            for (size_t s = currentSection + 1; s < sections.size(); ++s)
            {
                const auto& ns = *sections[s];
                if (ns.atoms.empty() || ns.atoms.front().isWhitespace())
                    break;
                // For a word in two styles, say "foo" and "bar" in neighbouring sections, "foo" is
                // tested with the width of both, so the line does not break in the middle of the
                // word.
                width += ns.atoms.front().width;
                joinedHeight = std::max(joinedHeight, ns.font.getHeight());
                joinedDescent = std::max(joinedDescent, ns.font.getDescent());
                if (ns.atoms.size() > 1)
                    break;
            }
        }

        atomRight = atomX + atom->width;
        if (wraps(atomX + width))
        {
            // Blanks stay at the end of their line, cut off at the wrap width, so a new line
            // starts with the word. With a width of 100, a word of 30 at x = 80 would end at 110
            // and moves to x = 0 on the next line. A word already at x = 0 is left to run over.
            if (atom->isWhitespace())
                atomRight = std::min(atomRight, wordWrapWidth);
            else if (atomX > 0.0f)
            {
                lineY += lineHeight;
                lineHeight = joinedHeight;
                maxDescent = joinedDescent;
                atomX = 0.0f;
                atomRight = atom->width;
            }
        }
        return true;
    }

    // Looks ahead to the end of the line, because a later section may use a taller font than the
    // atoms met so far. Nothing but lineHeight and maxDescent changes, so it may be called at any
    // atom.
    void updateLineHeight()
    {
        float x = atomRight;
        size_t s = currentSection, a = currentAtom + 1;
        while (s < sections.size())
        {
            const auto& sec = *sections[s];
            if (a >= sec.atoms.size())
            {
                ++s;
                a = 0;
                continue;
            }
            const auto& at = sec.atoms[a];
            if (at.isNewLine())
                break;
            x += at.width;
            if (wraps(x))
                break;
            if (s != currentSection)
            {
                lineHeight = std::max(lineHeight, sec.font.getHeight());
                maxDescent = std::max(maxDescent, sec.font.getDescent());
            }
            ++a;
        }
    }

    // The small allowance keeps rounding in the summed widths from wrapping text that ends just at
    // the limit.
    bool wraps(float x) const { return x - 0.0001f >= wordWrapWidth; }

    float baseline() const { return static_cast<float>(nearest(lineY + lineHeight - maxDescent)); }

    const juce::GlyphArrangement& layout() const { return atom->glyphs(section->font); }

    // Indexes outside the atom give its left or right edge, so a selection spanning many atoms can
    // be asked for atom by atom.
    float indexToX(int i) const
    {
        if (i <= indexInText)
            return atomX;
        if (i >= indexInText + atom->numChars)
            return atomRight;
        auto& g = const_cast<juce::GlyphArrangement&>(layout());
        const int n = i - indexInText;
        // There can be fewer glyphs than characters, so the index is checked before use.
        if (n >= g.getNumGlyphs())
            return atomRight;
        // The limit matters for blanks cut off at the wrap width, whose glyphs reach further than
        // atomRight.
        return std::min(atomRight, atomX + g.getGlyph(n).getLeft());
    }

    int xToIndex(float x) const
    {
        // A position on a line break gives the index before it, which keeps the caret on the line
        // that was clicked.
        if (x <= atomX || atom->isNewLine())
            return indexInText;
        if (x >= atomRight)
            return indexInText + atom->numChars;
        auto& g = const_cast<juce::GlyphArrangement&>(layout());
        const int n = std::min(atom->numChars, g.getNumGlyphs());
        for (int i = 0; i < n; ++i)
        {
            const auto& gl = g.getGlyph(i);
            // The middle of a glyph decides the side: for one from 10 to 18, x = 13 puts the caret
            // before it and x = 15 after it.
            if (x < atomX + (gl.getLeft() + gl.getRight()) / 2.0f)
                return indexInText + i;
        }
        return indexInText + atom->numChars;
    }

    void draw(juce::Graphics& g, const UniformTextSection*& lastSection) const
    {
        if (atom->isWhitespace())
            return;
        if (section != lastSection)
        {
            g.setColour(section->colour);
            g.setFont(section->font);
            lastSection = section;
        }
        // The range -1 to -1 is empty, so the glyphs take the plain colour.
        drawGlyphs(g, layout(), atomX, baseline(), -1, -1, section->colour, section->colour);
    }

    void drawSelectedText(juce::Graphics& g, int selStart, int selEnd,
                          const juce::Colour& selectedColour) const
    {
        if (atom->isWhitespace())
            return;
        // The range is made relative to the atom and may be negative or too long, which is
        // harmless because it is compared and not used as an index.
        drawGlyphs(g, layout(), atomX, baseline(), selStart - indexInText, selEnd - indexInText,
                   section->colour, selectedColour);
    }

    // Glyphs outside the clip are skipped, so one long word costs what is visible.
    static void drawGlyphs(juce::Graphics& g, const juce::GlyphArrangement& laidOut, float x,
                           float y, int selFrom, int selTo, juce::Colour plain,
                           juce::Colour selected)
    {
        auto& ga = const_cast<juce::GlyphArrangement&>(laidOut);
        const auto clip = g.getClipBounds().toFloat();
        const auto at = juce::AffineTransform::translation(x, y);
        for (int i = 0; i < ga.getNumGlyphs(); ++i)
        {
            const auto& gl = ga.getGlyph(i);
            if (x + gl.getRight() < clip.getX() || x + gl.getLeft() > clip.getRight())
                continue;
            g.setColour(i >= selFrom && i < selTo ? selected : plain);
            gl.draw(g, at);
        }
    }

    const std::vector<std::unique_ptr<UniformTextSection>>& sections;
    float wordWrapWidth;
    size_t sectionIndex = 0, atomIndex = 0, currentSection = 0, currentAtom = 0;
    int indexInText = 0;
    float lineY = 0.0f, lineHeight = 0.0f, maxDescent = 0.0f, atomX = 0.0f, atomRight = 0.0f;
    const TextAtom* atom = nullptr;
    const UniformTextSection* section = nullptr;
};

//==============================================================================
// Its parts are the field to the host routing, as the field itself is.
class EditorTextField::TextEditorViewport : public juce::Viewport, public DralRoutable
{
public:
    explicit TextEditorViewport(EditorTextField& f) : owner(f) {}
    DralRouteKind getRouteKind() const override { return DralRouteKind::textField; }

    void visibleAreaChanged(const juce::Rectangle<int>&) override
    {
        // The same sum as in getWordWrapWidth, so the two must change together. A left indent of 4
        // takes 4 + 2 = 6 pixels off the visible width.
        const float w = owner.wordWrap ? static_cast<float>(getMaximumVisibleWidth() -
                                                            owner.leftIndent - owner.leftIndent / 2)
                                       : noWrapWidth;
        if (w != lastWordWrapWidth)
        {
            // Stored before the resize, because resizing the holder can lead back here; the equal
            // width then ends the recursion.
            lastWordWrapWidth = w;
            owner.updateTextHolderSize();
        }
    }

private:
    EditorTextField& owner;
    float lastWordWrapWidth = 0.0f;
};

// The scrolled content of the viewport. It draws nothing of its own and passes painting and timer
// ticks to the field, whose state they need.
class EditorTextField::TextHolderComponent : public juce::Component,
                                             public juce::Timer,
                                             public DralRoutable
{
public:
    DralRouteKind getRouteKind() const override { return DralRouteKind::textField; }
    explicit TextHolderComponent(EditorTextField& f) : owner(f)
    {
        setWantsKeyboardFocus(false);
        // The holder lets clicks through and refuses the keyboard focus, so that input is handled
        // in one place, the field.
        setInterceptsMouseClicks(false, true);
        setMouseCursor(f.getMouseCursor());
    }
    void paint(juce::Graphics& g) override { owner.drawContent(g); }
    void timerCallback() override { owner.timerCallbackInt(); }

private:
    EditorTextField& owner;
};

//==============================================================================
class TextEditorInsertAction : public juce::UndoableAction
{
public:
    TextEditorInsertAction(EditorTextField& f, juce::String t, int index, int oldCaret,
                           int newCaret, juce::Font fnt, juce::Colour c)
        : field(f), text(std::move(t)), insertIndex(index), oldCaretPos(oldCaret),
          newCaretPos(newCaret), font(std::move(fnt)), colour(c)
    {
    }
    bool perform() override
    {
        // Runs for the first insertion and again on redo, so it must depend on nothing but the
        // stored values.
        field.insertWithoutUndo(text, insertIndex, font, colour, newCaretPos);
        return true;
    }
    bool undo() override
    {
        // Counts the characters of the given text, so a CR LF pair must be reduced before it gets
        // here, as insertTextAtCursor does. Otherwise undo would remove one character too many.
        field.removeWithoutUndo(insertIndex, insertIndex + text.length(), oldCaretPos);
        return true;
    }
    int getSizeInUnits() override { return text.length() + 16; }

private:
    EditorTextField& field;
    juce::String text;
    int insertIndex, oldCaretPos, newCaretPos;
    juce::Font font;
    juce::Colour colour;
};

// Keeps copies of the removed sections, so undo brings back their fonts and colours as well as the
// characters.
class TextEditorRemoveAction : public juce::UndoableAction
{
public:
    TextEditorRemoveAction(EditorTextField& f, int start, int end, int oldCaret, int newCaret,
                           std::vector<UniformTextSection> removed)
        : field(f), rangeStart(start), rangeEnd(end), oldCaretPos(oldCaret),
          newCaretPos(newCaret), removedSections(std::move(removed))
    {
    }
    bool perform() override
    {
        field.removeWithoutUndo(rangeStart, rangeEnd, newCaretPos);
        return true;
    }
    bool undo() override
    {
        field.reinsert(rangeStart, removedSections);
        // The caret is clamped to the length of the text, so the text has to be back before the
        // caret is set.
        field.setCaretPosition(oldCaretPos);
        return true;
    }
    int getSizeInUnits() override
    {
        int n = 16;
        for (const auto& s : removedSections)
            n += s.getTotalLength();
        return n;
    }

private:
    EditorTextField& field;
    int rangeStart, rangeEnd, oldCaretPos, newCaretPos;
    std::vector<UniformTextSection> removedSections;
};

//==============================================================================
EditorTextField::Seams EditorTextField::defaultSeams()
{
    // The clipboard functions may be left empty, as their callers test them. The clock is called
    // without a test and must stay set.
    Seams s;
    s.copyToClipboard = [](const juce::String& t) { juce::SystemClipboard::copyTextToClipboard(t); };
    s.getFromClipboard = [] { return juce::SystemClipboard::getTextFromClipboard(); };
    s.now = [] { return juce::Time::getApproximateMillisecondCounter(); };
    return s;
}

EditorTextField::EditorTextField(DralEditorListener* listener, const juce::String& name)
    : juce::Component(name), editorListener(listener), seams(defaultSeams())
{
    // setColour calls colourChanged while the viewport does not exist yet, so colourChanged must
    // not use it.
    for (int id : {backgroundColourId, textColourId, highlightColourId, highlightedTextColourId,
                   caretColourId, focusedOutlineColourId, shadowColourId})
        setColour(id, fallbackColour(id));
    colourForTextWhenEmpty = juce::Colours::grey;
    setOpaque(true);
    setMouseCursor(juce::MouseCursor::IBeamCursor);
    viewport = std::make_unique<TextEditorViewport>(*this);
    // Assigned before the viewport receives it, because the viewport may report its visible area
    // at once, and that leads to updateTextHolderSize, which uses the pointer. The cursor is set
    // earlier because the holder copies it on construction.
    textHolder = new TextHolderComponent(*this);
    // The second argument leaves ownership with the field, so the destructor has to delete the
    // holder.
    viewport->setViewedComponent(textHolder, false);
    viewport->setWantsKeyboardFocus(false);
    viewport->setScrollBarsShown(false, false);
    addAndMakeVisible(*viewport);
    setWantsKeyboardFocus(true);
}

EditorTextField::~EditorTextField()
{
    editorListener = nullptr;
    // The timer stops first and the viewport lets go of the holder before it is deleted, so
    // neither can reach it afterwards.
    textHolder->stopTimer();
    viewport->setViewedComponent(nullptr, false);
    delete textHolder;
    textHolder = nullptr;
    viewport.reset();
}

juce::Viewport& EditorTextField::getViewport() { return *viewport; }
juce::Component& EditorTextField::getTextHolder() { return *textHolder; }
bool EditorTextField::isCaretTimerRunning() const { return textHolder->isTimerRunning(); }

void EditorTextField::addListener(EditorTextFieldListener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere(l);
}

void EditorTextField::removeListener(EditorTextFieldListener* l) { listeners.removeFirstMatchingValue(l); }

void EditorTextField::postChange()
{
    updateTextHolderSize();
    // Listeners hear of the change later from the message loop, not inside the edit, and so see
    // the text as it is by then.
    postCommandMessage(textChangeMessageId);
}

void EditorTextField::handleCommandMessage(int id)
{
    const juce::Component::BailOutChecker checker(this);
    for (int i = listeners.size(); --i >= 0;)
    {
        // A listener may remove itself or others while being called, so the index is checked
        // against the current size.
        if (i >= listeners.size())
            continue;
        auto* l = listeners.getUnchecked(i);
        switch (id)
        {
        case textChangeMessageId: l->textEditorTextChanged(*this); break;
        case returnKeyMessageId: l->textEditorReturnKeyPressed(*this); break;
        case escapeKeyMessageId: l->textEditorEscapeKeyPressed(*this); break;
        case focusLossMessageId: l->textEditorFocusLost(*this); break;
        default: return;
        }
        // A listener may also delete the field. After the last one, i is 0 and the loop ends
        // without touching a member, so no test is needed there.
        if (i > 0 && checker.shouldBailOut())
            return;
    }
}

void EditorTextField::returnPressed() { postCommandMessage(returnKeyMessageId); }
void EditorTextField::escapePressed() { postCommandMessage(escapeKeyMessageId); }

//==============================================================================
juce::String EditorTextField::getText() const
{
    juce::MemoryOutputStream out;
    for (const auto& s : sections)
        for (const auto& a : s->atoms)
            out << a.atomText;
    return out.toString();
}

juce::String EditorTextField::getTextSubstring(int start, int end) const
{
    if (start >= end)
        return {};
    juce::MemoryOutputStream out;
    int pos = 0;
    for (const auto& s : sections)
    {
        const int len = s->getTotalLength();
        // The wanted range is shifted to count from this section's start. An end past the text is
        // fine; what exists is returned.
        const juce::Range<int> range(start - pos, end - pos);
        if (range.getEnd() > 0 && range.getStart() < len)
            s->appendSubstring(out, range);
        pos += len;
        if (pos >= end)
            break;
    }
    return out.toString();
}

// The length is counted once and kept until an edit sets it to -1.
int EditorTextField::getTotalNumChars() const
{
    if (totalNumChars < 0)
    {
        totalNumChars = 0;
        for (const auto& s : sections)
            totalNumChars += s->getTotalLength();
    }
    return totalNumChars;
}

bool EditorTextField::isEmpty() const
{
    if (totalNumChars == 0)
        return true;
    for (const auto& s : sections)
        if (s->getTotalLength() > 0)
            return false;
    return true;
}

void EditorTextField::clear()
{
    clearInternal(nullptr);
    updateTextHolderSize();
    // Stored actions refer to positions in the old text, so they cannot be kept once it has been
    // removed outside the undo manager.
    undoManager.clearUndoHistory();
}

void EditorTextField::clearInternal(juce::UndoManager* um)
{
    remove(0, getTotalNumChars(), um, caretPosition);
}

// Makes a section start at index and gives that section's number. With lengths 5 and 4, index 7
// cuts the second section at 2 and gives 2. The end of the text gives the number of sections,
// which is a valid place to insert; beyond it the result is -1.
int EditorTextField::splitAt(int index)
{
    int pos = 0;
    for (size_t i = 0; i < sections.size(); ++i)
    {
        const int len = sections[i]->getTotalLength();
        if (index == pos)
            return static_cast<int>(i);
        if (index < pos + len)
        {
            splitSection(static_cast<int>(i), index - pos);
            return static_cast<int>(i) + 1;
        }
        pos += len;
    }
    return index == pos ? static_cast<int>(sections.size()) : -1;
}

void EditorTextField::splitSection(int sectionIndex, int charToSplitAt)
{
    if (sectionIndex < 0 || static_cast<size_t>(sectionIndex) >= sections.size())
        return;
    const auto at = static_cast<size_t>(sectionIndex);
    std::unique_ptr<UniformTextSection> second(sections[at]->split(charToSplitAt));
    sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(at + 1), std::move(second));
}

// Undoes the splits made for an edit. The index stays put after a merge, so a run of equal
// neighbours ends up as one section.
void EditorTextField::coalesceSimilarSections()
{
    for (size_t i = 0; i + 1 < sections.size();)
    {
        auto& a = *sections[i];
        const auto& b = *sections[i + 1];
        if (a.font == b.font && a.colour == b.colour)
        {
            a.append(b);
            sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(i + 1));
        }
        else
            ++i;
    }
}

void EditorTextField::insert(const juce::String& text, int insertIndex, const juce::Font& font,
                             const juce::Colour& colour, juce::UndoManager* um,
                             int caretPositionToMoveTo)
{
    if (text.isEmpty())
        return;
    if (um != nullptr)
    {
        // The undo manager takes ownership of the action and performs it at once, so the text has
        // already changed when this returns.
        um->perform(new TextEditorInsertAction(*this, text, insertIndex, caretPosition,
                                               caretPositionToMoveTo, font, colour));
        return;
    }
    insertWithoutUndo(text, insertIndex, font, colour, caretPositionToMoveTo);
}

void EditorTextField::insertWithoutUndo(const juce::String& text, int insertIndex,
                                        const juce::Font& font, const juce::Colour& colour,
                                        int caretPositionToMoveTo)
{
    // Repainted before and after the edit, because the lines from here on may sit in different
    // places in the two layouts.
    repaintText(insertIndex, -1);
    const int at = splitAt(insertIndex);
    if (at >= 0)
        sections.insert(sections.begin() + at,
                        std::make_unique<UniformTextSection>(text, font, colour));
    coalesceSimilarSections();
    // Has to come before moveCursorTo, which would otherwise clamp the caret to the old length.
    totalNumChars = -1;
    moveCursorTo(caretPositionToMoveTo, false);
    repaintText(insertIndex, -1);
}

void EditorTextField::remove(int start, int end, juce::UndoManager* um, int caretPositionToMoveTo)
{
    if (start >= end)
        return;
    // The start is split first. The second split lies behind it, so the first index stays correct.
    const int first = splitAt(start);
    const int last = splitAt(end);
    if (first < 0)
        return;
    if (um != nullptr)
    {
        // Copies are taken before the action removes the originals. An end past the text, which
        // splitAt reports as -1, means up to the last section.
        std::vector<UniformTextSection> removed;
        const int stop = last < 0 ? static_cast<int>(sections.size()) : last;
        for (int i = first; i < stop; ++i)
            removed.push_back(*sections[static_cast<size_t>(i)]);
        um->perform(new TextEditorRemoveAction(*this, start, end, caretPosition,
                                               caretPositionToMoveTo, std::move(removed)));
        return;
    }
    removeWithoutUndo(start, end, caretPositionToMoveTo);
}

void EditorTextField::removeWithoutUndo(int start, int end, int caretPositionToMoveTo)
{
    if (start >= end)
        return;
    const int first = splitAt(start);
    int last = splitAt(end);
    if (first < 0)
        return;
    if (last < 0)
        last = static_cast<int>(sections.size());
    // After the two splits, whole sections cover the range exactly, so they can be erased without
    // touching characters outside it.
    sections.erase(sections.begin() + first, sections.begin() + last);
    coalesceSimilarSections();
    totalNumChars = -1;
    moveCursorTo(caretPositionToMoveTo, false);
    repaintText(start, -1);
}

void EditorTextField::reinsert(int insertIndex, const std::vector<UniformTextSection>& toInsert)
{
    int at = splitAt(insertIndex);
    if (at < 0)
        at = static_cast<int>(sections.size());
    // Moving the position on after each insertion keeps the sections in their old order.
    for (const auto& s : toInsert)
        sections.insert(sections.begin() + at++, std::make_unique<UniformTextSection>(s));
    coalesceSimilarSections();
    totalNumChars = -1;
}

// The common way in for typing, pasting and deleting: it filters the text, replaces the selection
// and informs listeners. An empty string deletes the selection.
void EditorTextField::insertTextAtCursor(juce::String newText)
{
    if (allowedCharacters.isNotEmpty())
        newText = newText.retainCharacters(allowedCharacters);
    // A single line turns CR and LF into blanks one by one, so a CR LF pair gives two. Several
    // lines reduce the pair to LF, which keeps the counted length equal to the stored one.
    if (!multiLine)
        newText = newText.replaceCharacters("\r\n", "  ");
    else
        newText = newText.replace("\r\n", "\n");

    // Saved because the removal moves the selection. In "abcdef" with 1 to 3 selected, inserting
    // "XY" removes "bc" and leaves the caret at 3, but the text still has to go in at 1, giving
    // "aXYdef".
    const int insertIndex = selectionStart;
    const int newCaretPos = selectionStart + newText.length();
    remove(selectionStart, selectionEnd, &undoManager, newCaretPos);

    // The counted length: the cache was cleared by the removal above.
    if (maxTextLength > 0)
        newText = newText.substring(0, std::max(0, maxTextLength - getTotalNumChars()));

    // The limit was applied after the removal, so replaced text makes room: with a limit of 10 and
    // 8 characters left, five new ones are cut to two. A limit of 0 means none.
    if (newText.isNotEmpty())
        insert(newText, insertIndex, currentFont, findColour(textColourId), &undoManager,
               newCaretPos);
    postChange();
}

juce::String EditorTextField::getHighlightedText() const
{
    return getTextSubstring(selectionStart, std::max(selectionStart, selectionEnd));
}

void EditorTextField::copySelection()
{
    const auto t = getHighlightedText();
    // An empty selection leaves the clipboard as it was.
    if (t.isNotEmpty() && seams.copyToClipboard)
        seams.copyToClipboard(t);
}

void EditorTextField::copy() { copySelection(); }

void EditorTextField::paste()
{
    const auto t = seams.getFromClipboard ? seams.getFromClipboard() : juce::String();
    if (t.isNotEmpty())
        insertTextAtCursor(t);
}

// Removes the selection without copying it; the key handler calls copySelection itself beforehand.
// The caret goes to the end of the selection first, so undo puts it back there.
void EditorTextField::cut()
{
    moveCaret(selectionEnd);
    insertTextAtCursor(juce::String());
}

void EditorTextField::setText(const juce::String& newText, bool sendTextChangeMessage)
{
    const int newLength = newText.length();
    // The cheap length test avoids building the whole text for most differing strings. With equal
    // text no message is sent, but the undo history is still cleared.
    if (newLength == getTotalNumChars() && newText == getText())
    {
        updateTextHolderSize();
        scrollToMakeSureCursorIsVisible();
        undoManager.clearUndoHistory();
        return;
    }
    // Read before the removal, which clamps the caret to the empty text and so moves it to 0.
    const int oldCursorPos = caretPosition;
    const bool cursorWasAtEnd = oldCursorPos >= getTotalNumChars();
    removeWithoutUndo(0, getTotalNumChars(), caretPosition);
    insertWithoutUndo(newText, 0, currentFont, findColour(textColourId), caretPosition);
    // In a single line a caret at the end stays at the end of the new text. Otherwise the old
    // position is kept, clamped to the new length.
    if (cursorWasAtEnd && !multiLine)
        moveCursorTo(getTotalNumChars(), false);
    else
        moveCursorTo(oldCursorPos, false);
    if (sendTextChangeMessage)
        postChange();
    repaint();
    updateTextHolderSize();
    scrollToMakeSureCursorIsVisible();
    undoManager.clearUndoHistory();
}

//==============================================================================
void EditorTextField::setMultiLine(bool multi, bool wrap)
{
    multiLine = multi;
    // Wrapping needs several lines, so a request for it alone has no effect.
    wordWrap = multi && wrap;
    viewport->setScrollBarsShown(scrollbarsShown && multiLine, scrollbarsShown && multiLine);
    viewport->setViewPosition(0, 0);
    resized();
    scrollToMakeSureCursorIsVisible();
}

void EditorTextField::setScrollbarsShown(bool shown)
{
    scrollbarsShown = shown;
    viewport->setScrollBarsShown(shown && multiLine, shown && multiLine);
}

void EditorTextField::setCursor(juce::MouseCursor::StandardCursorType type)
{
    setMouseCursor(type);
    if (editorListener != nullptr)
        editorListener->cursorChanged(type);
}

// Hiding the caret does not stop the timer, which also closes undo transactions.
void EditorTextField::setCaretVisible(bool visible)
{
    caretVisible = visible;
    if (visible)
        restartCaretTimer();
    setCursor(visible ? juce::MouseCursor::IBeamCursor : juce::MouseCursor::NormalCursor);
}

// Applies to text inserted from now on; existing sections keep their font. applyFontToAllText
// changes those too.
void EditorTextField::setFont(const juce::Font& font)
{
    currentFont = font;
    scrollToMakeSureCursorIsVisible();
}

void EditorTextField::applyFontToAllText(const juce::Font& font)
{
    currentFont = font;
    const auto colour = findColour(textColourId);
    for (auto& s : sections)
    {
        s->setFont(font);
        s->colour = colour;
    }
    // With one font and colour throughout, the sections merge into a single one.
    coalesceSimilarSections();
    updateTextHolderSize();
    scrollToMakeSureCursorIsVisible();
    repaint();
}

void EditorTextField::setInputRestrictions(int maxLength, const juce::String& allowed)
{
    // A negative limit counts as 0, which means unlimited. Text already in the field is not
    // shortened.
    maxTextLength = std::max(0, maxLength);
    allowedCharacters = allowed;
}

void EditorTextField::setTextToShowWhenEmpty(const juce::String& text, const juce::Colour& colour)
{
    textToShowWhenEmpty = text;
    colourForTextWhenEmpty = colour;
}

void EditorTextField::setScrollBarThickness(int thickness) { viewport->setScrollBarThickness(thickness); }

// Does no layout itself: the new indents are read the next time the size or a position is worked
// out.
void EditorTextField::setIndents(int left, int top)
{
    leftIndent = left;
    topIndent = top;
}

void EditorTextField::setBorder(const juce::BorderSize<int>& border)
{
    borderSize = border;
    resized();
}

//==============================================================================
void EditorTextField::restartCaretTimer() { textHolder->startTimer(caretPeriodMs); }

void EditorTextField::deselect() { moveCursorTo(caretPosition, false); }

void EditorTextField::setCaretPosition(int index)
{
    deselect();
    moveCaret(index);
    selectionStart = selectionEnd = caretPosition;
}

// Moves the caret but leaves the selection as it is, which the key and mouse code relies on. The
// position is clamped, so callers may pass -1 or one past the end.
void EditorTextField::moveCaret(int pos)
{
    pos = juce::jlimit(0, getTotalNumChars(), pos);
    if (pos == caretPosition)
        return;
    // Needs the old cursorX and cursorY, so it comes before the scroll call that works them out
    // anew. The second repaint covers the new place.
    repaintCaret();
    caretFlashOn = true;
    caretPosition = pos;
    restartCaretTimer();
    scrollToMakeSureCursorIsVisible();
    repaintCaret();
}

// Without selecting, the selection collapses at the new caret. With it, one end follows the caret
// and the other stays. With 3 to 8 selected, moving to 4 picks the nearer start and gives 4 to 8;
// moving on to 10 crosses the end and gives 8 to 10.
void EditorTextField::moveCursorTo(int pos, bool selecting)
{
    if (!selecting)
    {
        dragType = notDragging;
        if (selectionEnd > selectionStart)
            repaintText(selectionStart, selectionEnd);
        moveCaret(pos);
        selectionStart = selectionEnd = caretPosition;
        return;
    }
    moveCaret(pos);
    const int c = caretPosition;
    const int s = selectionStart, e = selectionEnd;
    // The end to move is picked once and kept until the selection collapses. From a collapsed
    // selection the distances are equal, which picks the end.
    if (dragType == notDragging)
        dragType = std::abs(c - s) < std::abs(c - e) ? draggingStart : draggingEnd;
    int ns = s, ne = e;
    if (dragType == draggingStart)
        ns = c;
    else
        ne = c;
    if (ne < ns)
    {
        // The order start <= end has to hold for removal and painting, so when the ends cross they
        // swap, and so does the one being dragged.
        std::swap(ns, ne);
        dragType = dragType == draggingStart ? draggingEnd : draggingStart;
    }
    selectionStart = ns;
    selectionEnd = ne;
    // Covers the old and the new selection, so highlight that is no longer wanted disappears too.
    repaintText(std::min(s, ns), std::max(e, ne));
}

void EditorTextField::setHighlightedRegion(int start, int numChars)
{
    moveCursorTo(start, false);
    moveCursorTo(start + numChars, true);
}

// Can be zero or negative in a very narrow field, which the layout methods test for before using
// it.
float EditorTextField::getWordWrapWidth() const
{
    return wordWrap ? static_cast<float>(viewport->getMaximumVisibleWidth() - leftIndent -
                                         leftIndent / 2)
                    : noWrapWidth;
}

// Gives the top left corner of the character at index, without indents. An index at the end of an
// atom moves on to the next one, so in "ab\ncd" index 3 lies at the start of the second line. The
// end of the text uses the place where the iterator stopped.
void EditorTextField::getCharPosition(int index, float& x, float& y, float& lineHeight) const
{
    const float w = getWordWrapWidth();
    if (w <= 0.0f || sections.empty())
    {
        x = 0.0f;
        y = 0.0f;
        lineHeight = currentFont.getHeight();
        return;
    }
    Iterator i(sections, w);
    while (i.next())
    {
        if (i.indexInText + i.atom->numChars >= index)
        {
            i.updateLineHeight();
            if (index < i.indexInText + i.atom->numChars)
            {
                x = i.indexToX(index);
                y = i.lineY;
                lineHeight = i.lineHeight;
                return;
            }
        }
    }
    x = i.atomX;
    y = i.lineY;
    lineHeight = i.lineHeight;
}

// Finds the index nearest to a point in text coordinates. Points above the text give 0 and points
// below it give the length.
int EditorTextField::indexAtPosition(float x, float y)
{
    const float w = getWordWrapWidth();
    if (w <= 0.0f)
        return getTotalNumChars();
    Iterator i(sections, w);
    while (i.next())
    {
        // Looking ahead costs time for each atom, so lines far above the point are skipped without
        // it.
        if (i.lineY + static_cast<float>(getHeight()) > y)
            i.updateLineHeight();
        if (i.lineY + i.lineHeight > y)
        {
            // The point was to the right of the previous line, so the result is the index before
            // the atom that starts this one. In "ab\ncd" that is 3 - 1 = 2, just before the break.
            if (i.lineY > y)
                return std::max(0, i.indexInText - 1);
            if (i.atomX >= x)
                return i.indexInText;
            if (x < i.atomRight)
                return i.xToIndex(x);
        }
    }
    return getTotalNumChars();
}

int EditorTextField::getTextIndexAt(int x, int y)
{
    // Adds what is scrolled away and takes off the indents, to get from field to text coordinates.
    const auto pos = viewport->getViewPosition();
    return indexAtPosition(static_cast<float>(x + pos.x - leftIndent),
                           static_cast<float>(y + pos.y - topIndent));
}

int EditorTextField::getTextWidth() const { return textHolder->getWidth(); }
int EditorTextField::getTextHeight() const { return textHolder->getHeight(); }

void EditorTextField::updateTextHolderSize()
{
    const float w = getWordWrapWidth();
    if (w <= 0.0f)
        return;
    float maxWidth = 0.0f;
    bool any = false;
    Iterator i(sections, w);
    while (i.next())
    {
        any = true;
        maxWidth = std::max(maxWidth, i.atomRight);
    }
    // A left indent of 4 and a widest line of 120.4 give 4 + 120 + 1 = 125. The height is at least
    // one line of the current font, so an empty field keeps room for the caret.
    const int width = leftIndent + (any ? nearest(maxWidth) : 0) + 1;
    const int height =
        topIndent + nearest(std::max(i.lineY + i.lineHeight, currentFont.getHeight())) + 1;
    textHolder->setSize(width, height);
}

void EditorTextField::resized()
{
    viewport->setBoundsInset(borderSize);
    viewport->setSingleStepSizes(16, nearest(currentFont.getHeight()));
    updateTextHolderSize();
    if (multiLine)
    {
        // With several lines a resize works out the caret's place again without scrolling to it; a
        // single line does scroll.
        cursorHeight = currentFont.getHeight();
        getCharPosition(caretPosition, cursorX, cursorY, cursorHeight);
    }
    else
        scrollToMakeSureCursorIsVisible();
}

// Works out the caret's place from its index and then scrolls if needed. The first part also runs
// when scrolling is switched off, because repaintCaret and the up and down keys use cursorX and
// cursorY.
void EditorTextField::scrollToMakeSureCursorIsVisible()
{
    cursorHeight = currentFont.getHeight();
    getCharPosition(caretPosition, cursorX, cursorY, cursorHeight);
    if (!scrollToShowCursor)
        return;
    auto pos = viewport->getViewPosition();
    int x = pos.x, y = pos.y;
    const int cx = nearest(cursorX);
    const int rel = cx - x;
    const int v = viewport->getMaximumVisibleWidth();
    if (rel < std::max(1, proportionOfWidth(0.05f)))
        x = cx - proportionOfWidth(0.2f);
    else if (rel > std::max(0, v - (wordWrap ? 2 : 10)))
        x = cx + (multiLine ? proportionOfWidth(0.2f) : 10) - v;
    // Allows 8 pixels beyond the text, so the caret has room at the end of the longest line.
    x = juce::jlimit(0, std::max(0, textHolder->getWidth() + 8 - v), x);

    if (!multiLine)
        y = (getHeight() - textHolder->getHeight() - topIndent) / -2;
    else
    {
        const int cy = nearest(cursorY);
        const int h = nearest(cursorHeight);
        // With the caret at 300, a height of 16, an indent of 4 and 200 visible pixels, 300
        // exceeds 180 and the view moves to 300 + 16 + 4 + 2 - 200 = 122.
        const int relY = cy - y;
        if (relY < 0)
            y = std::max(0, cy);
        else if (relY > std::max(0, viewport->getMaximumVisibleHeight() - topIndent - h))
            y = cy + h + topIndent + 2 - viewport->getMaximumVisibleHeight();
    }
    viewport->setViewPosition(x, y);
}

void EditorTextField::repaintCaret()
{
    if (findColour(caretColourId).isTransparent())
        return;
    // In field coordinates, because the caret is painted over the children and not by the holder.
    // The box leaves a pixel around the caret, which is 2 wide.
    repaint(borderSize.getLeft() + textHolder->getX() + leftIndent + nearest(cursorX) - 1,
            borderSize.getTop() + textHolder->getY() + topIndent + nearest(cursorY) - 1, 4,
            nearest(cursorHeight) + 2);
}

// Repaints full-width lines from index a to index b; b = -1 means down to the bottom, as an edit
// can shift what follows.
void EditorTextField::repaintText(int a, int b)
{
    if (getWordWrapWidth() <= 0.0f)
        return;
    if (b > 0 && b < a)
        std::swap(a, b);
    float x = 0.0f, y = 0.0f, lh = currentFont.getHeight();
    getCharPosition(a, x, y, lh);
    const int y1 = nearest(y) + topIndent;
    int y2 = textHolder->getHeight();
    if (b >= 0)
    {
        float x2 = 0.0f, yb = 0.0f, lh2 = currentFont.getHeight();
        getCharPosition(b, x2, yb, lh2);
        y2 = nearest(yb + lh2 * 2.0f) + topIndent;
    }
    textHolder->repaint(0, y1, textHolder->getWidth(), y2 - y1);
}

void EditorTextField::beginTransaction()
{
    // The time is noted so that the timer does not open another transaction straight away.
    lastTransactionTime = seams.now();
    undoManager.beginNewTransaction();
}

void EditorTextField::newTransaction() { beginTransaction(); }

// Undo and redo inform listeners as typing does. With nothing to undo or redo, no message is sent.
bool EditorTextField::doUndoRedo(bool redo)
{
    if (!(redo ? undoManager.redo() : undoManager.undo()))
        return false;
    scrollToMakeSureCursorIsVisible();
    repaint();
    postChange();
    return true;
}

//==============================================================================
namespace
{
// The numbers are just labels for blank, other and letter or digit; they are compared for
// equality.
int charClass(juce::juce_wchar c)
{
    if (juce::CharacterFunctions::isLetterOrDigit(c))
        return 2;
    return isWs(c) ? 0 : 1;
}
} // namespace

// Skips blanks to the left, then a run of one character class: in "foo  bar" position 8 gives 5,
// and 5 gives 0. It looks back 512 characters at most, so a longer run is crossed in several
// steps.
int EditorTextField::findWordBreakBefore(int pos) const
{
    if (pos <= 0)
        return 0;
    const int start = std::max(0, pos - 512);
    const auto t = getTextSubstring(start, pos);
    int i = t.length();
    while (i > 0 && isWs(t[i - 1]))
        --i;
    if (i > 0)
    {
        const int cls = charClass(t[i - 1]);
        while (i > 0 && charClass(t[i - 1]) == cls)
            --i;
    }
    return start + i;
}

// Also skips the blanks after the run, so the caret lands at the start of the next word: in "foo
// bar" position 0 gives 5.
int EditorTextField::findWordBreakAfter(int pos) const
{
    const auto t = getTextSubstring(pos, pos + 512);
    const int n = t.length();
    int i = 0;
    while (i < n && isWs(t[i]))
        ++i;
    if (i < n)
    {
        const int cls = charClass(t[i]);
        while (i < n && charClass(t[i]) == cls)
            ++i;
    }
    while (i < n && isWs(t[i]))
        ++i;
    return pos + i;
}

// True means the key was used; false lets it travel on to the parent. Navigation and clipboard
// keys open a new transaction, while typed characters, backspace and delete join the current one.
bool EditorTextField::keyPressed(const juce::KeyPress& key)
{
    if (!isVisible())
        return false;
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    // Other flags, such as mouse buttons, are dropped so that whole() can compare exactly. A
    // shortcut with an extra Shift therefore does not match.
    const int raw = mods.getRawFlags() & (DralModifiers::commandBit | DralModifiers::controlBit |
                                          juce::ModifierKeys::shiftModifier |
                                          juce::ModifierKeys::altModifier);
    const bool words = DralModifiers::isCtrlDown(mods) || mods.isAltDown();
    const bool extend = mods.isShiftDown();
    const auto whole = [&](int keyCode, int want) { return code == keyCode && raw == want; };
    const int cmd = DralModifiers::commandBit;

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey)
    {
        beginTransaction();
        int target;
        // One pixel above the caret lies in the line above. On the first line that is above the
        // text, so the caret goes to 0. In a single line the up key acts like the left key.
        if (multiLine && code == juce::KeyPress::upKey)
            target = indexAtPosition(cursorX, cursorY - 1.0f);
        else
            target = words ? findWordBreakBefore(caretPosition) : caretPosition - 1;
        moveCursorTo(target, extend);
        return true;
    }
    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey)
    {
        beginTransaction();
        int target;
        // One pixel below the caret's line. Past the last line this gives the end of the text.
        if (multiLine && code == juce::KeyPress::downKey)
            target = indexAtPosition(cursorX, cursorY + cursorHeight + 1.0f);
        else
            target = words ? findWordBreakAfter(caretPosition) : caretPosition + 1;
        moveCursorTo(target, extend);
        return true;
    }
    if (multiLine && code == juce::KeyPress::pageDownKey)
    {
        beginTransaction();
        moveCursorTo(indexAtPosition(cursorX, cursorY + cursorHeight +
                                                  static_cast<float>(viewport->getViewHeight())),
                     extend);
        return true;
    }
    if (multiLine && code == juce::KeyPress::pageUpKey)
    {
        beginTransaction();
        moveCursorTo(indexAtPosition(cursorX, cursorY - static_cast<float>(viewport->getViewHeight())),
                     extend);
        return true;
    }
    if (code == juce::KeyPress::homeKey)
    {
        beginTransaction();
        // The left end of the caret's line, or with a word modifier the start of the text. The end
        // key mirrors this with the holder's width, which lies to the right of the text.
        moveCursorTo(multiLine && !words ? indexAtPosition(0.0f, cursorY) : 0, extend);
        return true;
    }
    if (code == juce::KeyPress::endKey)
    {
        beginTransaction();
        moveCursorTo(multiLine && !words
                         ? indexAtPosition(static_cast<float>(textHolder->getWidth()), cursorY)
                         : getTotalNumChars(),
                     extend);
        return true;
    }
    if (code == juce::KeyPress::backspaceKey)
    {
        // Deleting is done by selecting what should go and inserting nothing: the word before the
        // caret, the selection if there is one, or else the character before the caret. At the
        // start of the text nothing is removed.
        if (words)
            moveCursorTo(findWordBreakBefore(caretPosition), true);
        else if (selectionStart == selectionEnd && selectionStart > 0)
            --selectionStart;
        moveCaret(selectionEnd);
        insertTextAtCursor(juce::String());
        return true;
    }
    if (code == juce::KeyPress::deleteKey)
    {
        // With Shift the key copies the selection first and so acts as cut. Without a selection it
        // takes the character after the caret.
        if (extend)
            copySelection();
        if (selectionStart == selectionEnd && selectionStart < getTotalNumChars())
            selectionEnd = selectionStart + 1;
        moveCaret(selectionEnd);
        insertTextAtCursor(juce::String());
        return true;
    }
    if (whole('C', cmd) || whole('c', cmd) ||
        whole(juce::KeyPress::insertKey, DralModifiers::controlBit))
    {
        beginTransaction();
        copySelection();
        return true;
    }
    if (whole('X', cmd) || whole('x', cmd))
    {
        beginTransaction();
        copySelection();
        moveCaret(selectionEnd);
        insertTextAtCursor(juce::String());
        return true;
    }
    if (whole('V', cmd) || whole('v', cmd) ||
        whole(juce::KeyPress::insertKey, juce::ModifierKeys::shiftModifier))
    {
        beginTransaction();
        paste();
        return true;
    }
    for (const bool redo : {false, true})
    {
        const int letter = redo ? 'Y' : 'Z';
        if (whole(letter, cmd) || whole(letter + ('a' - 'A'), cmd))
        {
            beginTransaction();
            doUndoRedo(redo);
            return true;
        }
    }
    if (whole('A', cmd) || whole('a', cmd))
    {
        beginTransaction();
        // Collapse at the far end first, so the anchor is there and everything gets selected.
        moveCursorTo(getTotalNumChars(), false);
        moveCursorTo(0, true);
        return true;
    }
    if (code == juce::KeyPress::returnKey && raw == 0)
    {
        beginTransaction();
        if (returnKeyStartsNewLine)
            insertTextAtCursor("\n");
        else
            returnPressed();
        return true;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        beginTransaction();
        moveCursorTo(caretPosition, false);
        escapePressed();
        return true;
    }
    const auto c = key.getTextCharacter();
    // Rejects control characters, and keys without a text character, which give 0. Tab passes if
    // the field is set to accept it.
    if (c < 32 && !(c == '\t' && tabKeyUsedAsCharacter))
        return false;
    insertTextAtCursor(juce::String::charToString(c));
    // Puts off the next automatic transaction, so a run of typing is undone together.
    lastTransactionTime = seams.now();
    return true;
}

//==============================================================================
int EditorTextField::eventToIndex(const juce::MouseEvent& e)
{
    return getTextIndexAt(e.x, e.y);
}

void EditorTextField::mouseDown(const juce::MouseEvent& e)
{
    // Repeats the drag event every 100 ms while the button is held still, so a selection keeps
    // growing as the text scrolls.
    beginDragAutoRepeat(100);
    beginTransaction();
    // The click that brings the focus must not undo the select-all made by focusGained. wasFocused
    // turns true on release, so the next click places the caret as usual.
    if (selectAllWhenFocused && !wasFocused)
        return;
    moveCursorTo(eventToIndex(e), e.mods.isShiftDown());
}

void EditorTextField::mouseDrag(const juce::MouseEvent& e)
{
    if (selectAllWhenFocused && !wasFocused)
        return;
    moveCursorTo(eventToIndex(e), true);
}

void EditorTextField::mouseUp(const juce::MouseEvent& e)
{
    beginTransaction();
    restartCaretTimer();
    // Moves the caret to where the button was released without changing the selection made by
    // dragging.
    if (!(selectAllWhenFocused && !wasFocused))
        moveCaret(eventToIndex(e));
    wasFocused = true;
}

// Two clicks select a word, three the line without its break, more than three the whole text. In
// "foo bar" a double click at 5 runs right to 7 and then left to 4.
void EditorTextField::mouseDoubleClick(const juce::MouseEvent& e)
{
    int tokenEnd = eventToIndex(e);
    int tokenStart = 0;
    const auto text = getText();
    const int n = text.length();
    if (e.getNumberOfClicks() > 3)
        tokenEnd = n;
    else
    {
        while (tokenEnd < n && juce::CharacterFunctions::isLetterOrDigit(text[tokenEnd]))
            ++tokenEnd;
        tokenStart = tokenEnd;
        while (tokenStart > 0 && juce::CharacterFunctions::isLetterOrDigit(text[tokenStart - 1]))
            --tokenStart;
        if (e.getNumberOfClicks() > 2)
        {
            while (tokenEnd < n && !isBreak(text[tokenEnd]))
                ++tokenEnd;
            while (tokenStart > 0 && !isBreak(text[tokenStart - 1]))
                --tokenStart;
        }
    }
    // The anchor goes to the end and the caret to the start of the selection.
    moveCursorTo(tokenEnd, false);
    moveCursorTo(tokenStart, true);
}

void EditorTextField::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    // A wheel move the viewport cannot use goes on to the parent, so an enclosing view can scroll.
    if (!viewport->useMouseWheelMoveIfNeeded(e, w))
        juce::Component::mouseWheelMove(e, w);
}

void EditorTextField::mouseEnter(const juce::MouseEvent&) { setCursor(juce::MouseCursor::IBeamCursor); }
void EditorTextField::mouseExit(const juce::MouseEvent&) { setCursor(juce::MouseCursor::NormalCursor); }

void EditorTextField::enablementChanged()
{
    setCursor(juce::MouseCursor::IBeamCursor);
    repaint();
}

void EditorTextField::focusGained(juce::Component::FocusChangeType)
{
    beginTransaction();
    caretFlashOn = true;
    if (selectAllWhenFocused)
    {
        // Collapses at the start first, so the second call extends over the whole text.
        moveCursorTo(0, false);
        moveCursorTo(getTotalNumChars(), true);
    }
    repaint();
    if (caretVisible)
        restartCaretTimer();
}

void EditorTextField::focusLost(juce::Component::FocusChangeType)
{
    beginTransaction();
    // Arms the select-all behaviour again for the next click that brings the focus.
    wasFocused = false;
    textHolder->stopTimer();
    caretFlashOn = false;
    repaint();
}

void EditorTextField::timerCallbackInt()
{
    // A lit caret goes out, and a dark one lights up unless another modal component blocks the
    // field.
    const bool newState = caretFlashOn ? false : !isCurrentlyBlockedByAnotherModalComponent();
    if (newState != caretFlashOn)
    {
        caretFlashOn = newState;
        if (newState)
            wasFocused = true;
        if (caretVisible)
        {
            repaintCaret();
            if (editorListener != nullptr)
                editorListener->doAction("refresh");
        }
    }
    // Typing moves the caret and so restarts the timer, which keeps quick typing in one
    // transaction. After a pause of 380 ms this tick arrives and the next edit can be undone on
    // its own.
    if (seams.now() - lastTransactionTime > transactionGapMs)
        newTransaction();
}

void EditorTextField::colourChanged()
{
    // An opaque component promises to fill its area, so the flag has to follow the background's
    // alpha.
    setOpaque(findColour(backgroundColourId).isOpaque());
    repaint();
}

//==============================================================================
void EditorTextField::paint(juce::Graphics& g) { g.fillAll(findColour(backgroundColourId)); }

void EditorTextField::drawContent(juce::Graphics& g)
{
    const float w = getWordWrapWidth();
    if (w <= 0.0f)
        return;
    // From here on coordinates match those of the iterator, which knows nothing of the indents.
    g.setOrigin(leftIndent, topIndent);
    const auto clip = g.getClipBounds();
    const float clipTop = static_cast<float>(clip.getY());
    const float clipBottom = static_cast<float>(clip.getBottom());
    const float clipLeft = static_cast<float>(clip.getX());
    const float clipRight = static_cast<float>(clip.getRight());

    Iterator i(sections, w);
    bool more = i.next();
    // The margin of 200 pixels allows for tall lines that start above the clip and still reach
    // into it.
    while (more && i.lineY + 200.0f < clipTop)
        more = i.next();
    if (!more)
        return;

    const auto visible = [&](const Iterator& it) {
        return it.lineY + it.lineHeight >= clipTop && it.atomRight >= clipLeft &&
               it.atomX <= clipRight;
    };
    const auto touches = [&](const Iterator& it) {
        return selectionEnd >= it.indexInText && it.indexInText + it.atom->numChars >= selectionStart;
    };
    const bool hasSelection = selectionEnd > selectionStart;

    if (hasSelection)
    {
        g.setColour(findColour(highlightColourId).withMultipliedAlpha(1.0f));
        // Works on a copy, so the text pass starts from the same atom. The highlight is finished
        // before the text is drawn; otherwise the box of one atom could cover glyphs of its
        // neighbour.
        Iterator s(i);
        bool go = true;
        while (go && s.lineY < clipBottom)
        {
            s.updateLineHeight();
            if (visible(s) && touches(s))
                g.fillRect(juce::Rectangle<int>::leftTopRightBottom(
                    nearest(s.indexToX(selectionStart)), nearest(s.lineY),
                    nearest(s.indexToX(selectionEnd)), nearest(s.lineY + s.lineHeight)));
            go = s.next();
        }
    }

    const auto selectedColour = findColour(highlightedTextColourId);
    const UniformTextSection* lastSection = nullptr;
    while (more && i.lineY < clipBottom)
    {
        if (visible(i))
        {
            if (hasSelection && touches(i))
            {
                i.drawSelectedText(g, selectionStart, selectionEnd, selectedColour);
                // Drawing selected text changed the colour, so the next plain atom has to set its
                // own again.
                lastSection = nullptr;
            }
            else
                i.draw(g, lastSection);
        }
        more = i.next();
    }
}

// Painted after the viewport, so the caret, the hint for an empty field and the outline lie on top
// of the text.
void EditorTextField::paintOverChildren(juce::Graphics& g)
{
    if (caretVisible && caretFlashOn)
    {
        g.setColour(findColour(caretColourId));
        g.fillRect(static_cast<float>(textHolder->getX() + borderSize.getLeft() + leftIndent) +
                       cursorX,
                   static_cast<float>(textHolder->getY() + borderSize.getTop() + topIndent) +
                       cursorY,
                   2.0f, cursorHeight);
    }
    if (textToShowWhenEmpty.isNotEmpty() && getTotalNumChars() == 0)
    {
        g.setColour(colourForTextWhenEmpty);
        g.setFont(currentFont);
        if (!multiLine)
            g.drawText(textToShowWhenEmpty, leftIndent, topIndent,
                       viewport->getWidth() - leftIndent, viewport->getHeight() - topIndent,
                       juce::Justification::centredLeft, true);
        else
            g.drawText(textToShowWhenEmpty, 0, 0, getWidth(), getHeight(),
                       juce::Justification::centred, true);
    }
    drawTextEditorOutline(g, getWidth(), getHeight());
}

void EditorTextField::drawTextEditorOutline(juce::Graphics& g, int width, int height)
{
    if (!isEnabled())
        return;
    g.setColour(findColour(focusedOutlineColourId));
    g.drawRect(0, 0, width, height, 2);
    g.setOpacity(1.0f);
    const auto shadow = findColour(shadowColourId).withMultipliedAlpha(0.75f);
    // The two extra pixels push the lower edge down: with a height of 20 its rows fall on 21, 20,
    // 19 and 18, so the two strongest are cut off and the bottom looks lighter than the top.
    drawBevel(g, 0, 0, width, height + 2, 4, shadow, shadow, true, true);
}

// Draws nested frames from the inside out. The sides start one pixel below the top row and end
// above the bottom row, so no corner is filled twice, which would show with translucent colours.
// They use three quarters of the frame's opacity.
void EditorTextField::drawBevel(juce::Graphics& g, int x, int y, int w, int h, int thickness,
                                const juce::Colour& topLeft, const juce::Colour& bottomRight,
                                bool useGradient, bool sharpEdgeOnOutside)
{
    if (!g.clipRegionIntersects(juce::Rectangle<int>(x, y, w, h)))
        return;
    auto& context = g.getInternalContext();
    // The fills go straight to the context, so its state is saved and restored here to leave the
    // caller's colour in place.
    context.saveState();
    for (int i = thickness; --i >= 0;)
    {
        // With a thickness of 4 and the sharp edge outside, opacity runs from 1 at the outer frame
        // to 0.25 at the inner one.
        const float op = useGradient ? static_cast<float>(sharpEdgeOnOutside ? thickness - i : i) /
                                           static_cast<float>(thickness)
                                     : 1.0f;
        context.setFill(topLeft.withMultipliedAlpha(op));
        context.fillRect(juce::Rectangle<int>(x + i, y + i, w - i * 2, 1), false);
        context.setFill(topLeft.withMultipliedAlpha(op * 0.75f));
        context.fillRect(juce::Rectangle<int>(x + i, y + i + 1, 1, h - i * 2 - 2), false);
        context.setFill(bottomRight.withMultipliedAlpha(op));
        context.fillRect(juce::Rectangle<int>(x + i, y + h - i - 1, w - i * 2, 1), false);
        context.setFill(bottomRight.withMultipliedAlpha(op * 0.75f));
        context.fillRect(juce::Rectangle<int>(x + w - i - 1, y + i + 1, 1, h - i * 2 - 2), false);
    }
    context.restoreState();
}
