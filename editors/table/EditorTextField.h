/*
 * Declares a text entry component that keeps its text as a list of sections, each in one font and
 * colour, which are in turn cut into atoms for layout. Edits come in through insert and remove,
 * which take an UndoManager and have private counterparts that take none. Caret, selection and
 * edit positions are character indexes into the whole text, not into a section. Listeners are
 * called with the field itself, and the clipboard and clock are reached through functions that can
 * be replaced.
 */
#pragma once

#include "editors/framework/core/DralInterfaces.h"
#include "editors/framework/core/DralRouting.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class EditorTextField;

// The four callbacks are pure virtual, so an implementer has to define each one even if it needs a
// single event. The field is passed in, so one listener can serve several fields and tell them
// apart.
class EditorTextFieldListener
{
public:
    virtual ~EditorTextFieldListener() = default;
    virtual void textEditorTextChanged(EditorTextField&) = 0;
    virtual void textEditorReturnKeyPressed(EditorTextField&) = 0;
    virtual void textEditorEscapeKeyPressed(EditorTextField&) = 0;
    virtual void textEditorFocusLost(EditorTextField&) = 0;
};

// One unit of layout: a whitespace run, one line break, or a word.
struct TextAtom
{
    // Text, width and character count are stored side by side as public fields, so code that edits
    // atomText has to bring the other two back into step.
    juce::String atomText;
    float width = 0.0f;
    int numChars = 0;

    bool isWhitespace() const;
    bool isNewLine() const;
    // The glyphs laid out from (0, 0), kept until the text or font changes.
    const juce::GlyphArrangement& glyphs(const juce::Font& font) const;
    void changed(const juce::Font& font);

private:
    // Mutable so that the const glyphs() can fill it in. Copying an atom copies the pointer, so
    // the copy and its source share one arrangement; the arrangement is const, so neither can
    // alter what the other draws.
    mutable std::shared_ptr<const juce::GlyphArrangement> cachedGlyphs;
};

// A run of text in one font and colour, cut into atoms.
class UniformTextSection
{
public:
    UniformTextSection(const juce::String& text, const juce::Font& font, juce::Colour colour);
    // Sections can be copied but not assigned. A std::vector of them, as reinsert takes, can grow
    // by copying, but operations that overwrite elements, such as erase, do not compile.
    UniformTextSection(const UniformTextSection&) = default;
    UniformTextSection& operator=(const UniformTextSection&) = delete;

    juce::Font font;
    juce::Colour colour;
    std::vector<TextAtom> atoms;

    int getTotalLength() const;
    void setFont(const juce::Font& newFont);
    UniformTextSection* split(int index);
    void append(const UniformTextSection& other);
    void appendSubstring(juce::MemoryOutputStream& out, const juce::Range<int>& range) const;

private:
    void initialiseAtoms(const juce::String& text);
};

// The editor library's own single- or multi-line text entry field. Its owner gives it focus
// and forwards keys; it asks the host to redraw through its DralEditorListener.
class EditorTextField : public juce::Component, public DralRoutable
{
public:
    DralRouteKind getRouteKind() const override { return DralRouteKind::textField; }
    // JUCE looks component colours up by number alone, so changing a value here detaches every
    // colour already set under the old one.
    enum ColourIds
    {
        backgroundColourId = 0x1000200,
        textColourId = 0x1000201,
        highlightColourId = 0x1000202,
        highlightedTextColourId = 0x1000203,
        caretColourId = 0x1000204,
        focusedOutlineColourId = 0x1000206,
        shadowColourId = 0x1000207
    };

    // Ids for handleCommandMessage, which JUCE calls later, on the message thread, for an id given
    // to postCommandMessage. The id is all that travels, so the values must stay distinct.
    enum MessageIds
    {
        textChangeMessageId = 0x10003001,
        returnKeyMessageId = 0x10003002,
        escapeKeyMessageId = 0x10003003,
        focusLossMessageId = 0x10003004
    };

    enum DragType
    {
        notDragging = 0,
        draggingStart = 1,
        draggingEnd = 2
    };

    // Headless JUCE keeps no clipboard and tests need a controllable clock.
    struct Seams
    {
        std::function<void(const juce::String&)> copyToClipboard;
        std::function<juce::String()> getFromClipboard;
        std::function<juce::uint32()> now;
    };
    static Seams defaultSeams();

    EditorTextField(DralEditorListener* listener, const juce::String& name);
    // Has to be defined where TextEditorViewport is a complete type: the viewport unique_ptr
    // cannot delete a class that is only declared here.
    ~EditorTextField() override;

    // Replaces all three functions at once. Calling an empty std::function throws, so start from
    // defaultSeams() and override only the ones that should differ.
    void setSeams(Seams newSeams) { seams = std::move(newSeams); }

    // The list holds plain pointers and owns nothing, so a listener must be removed before it is
    // destroyed.
    void addListener(EditorTextFieldListener* l);
    void removeListener(EditorTextFieldListener* l);

    // Content
    void setText(const juce::String& newText, bool sendTextChangeMessage);
    juce::String getText() const;
    juce::String getTextSubstring(int start, int end) const;
    int getTotalNumChars() const;
    bool isEmpty() const;
    void clear();
    void clearInternal(juce::UndoManager* um);
    void insert(const juce::String& text, int insertIndex, const juce::Font& font,
                const juce::Colour& colour, juce::UndoManager* um, int caretPositionToMoveTo);
    void remove(int start, int end, juce::UndoManager* um, int caretPositionToMoveTo);
    void reinsert(int insertIndex, const std::vector<UniformTextSection>& sectionsToInsert);
    void splitSection(int sectionIndex, int charToSplitAt);
    void insertTextAtCursor(juce::String newText);
    juce::String getHighlightedText() const;
    void copy();
    void paste();
    void cut();

    // Settings
    void setMultiLine(bool multi, bool wrap);
    bool isMultiLine() const { return multiLine; }
    void setScrollbarsShown(bool shown);
    void setReturnKeyStartsNewLine(bool b) { returnKeyStartsNewLine = b; }
    void setTabKeyUsedAsCharacter(bool b) { tabKeyUsedAsCharacter = b; }
    void setScrollToShowCursor(bool b) { scrollToShowCursor = b; }
    void setSelectAllWhenFocused(bool b) { selectAllWhenFocused = b; }
    void setCaretVisible(bool visible);
    void setFont(const juce::Font& font);
    juce::Font getFont() const { return currentFont; }
    void applyFontToAllText(const juce::Font& font);
    void setInputRestrictions(int maxLength, const juce::String& allowed);
    void setTextToShowWhenEmpty(const juce::String& text, const juce::Colour& colour);
    void setScrollBarThickness(int thickness);
    void setIndents(int left, int top);
    void setBorder(const juce::BorderSize<int>& border);
    juce::BorderSize<int> getBorder() const { return borderSize; }

    // Caret and selection
    int getCaretPosition() const { return caretPosition; }
    void setCaretPosition(int index);
    void moveCaret(int pos);
    void moveCursorTo(int pos, bool selecting);
    void setHighlightedRegion(int start, int numChars);
    // The end is exclusive: a start of 2 and an end of 5 cover characters 2, 3 and 4. juce::Range
    // raises an end that lies below its start, so a reversed pair reads as an empty selection at
    // selectionStart.
    juce::Range<int> getHighlightedRegion() const { return {selectionStart, selectionEnd}; }
    void getCharPosition(int index, float& x, float& y, float& lineHeight) const;
    int indexAtPosition(float x, float y);
    int getTextIndexAt(int x, int y);
    int getTextWidth() const;
    int getTextHeight() const;
    float getWordWrapWidth() const;
    void scrollToMakeSureCursorIsVisible();
    void updateTextHolderSize();
    void repaintCaret();
    void repaintText(int a, int b);
    void newTransaction();
    bool doUndoRedo(bool redo);
    int findWordBreakBefore(int pos) const;
    int findWordBreakAfter(int pos) const;

    bool isCaretFlashOn() const { return caretFlashOn; }
    bool getWasFocused() const { return wasFocused; }
    bool isCaretTimerRunning() const;
    juce::UndoManager& getUndoManager() { return undoManager; }
    juce::Viewport& getViewport();
    juce::Component& getTextHolder();
    float getCursorX() const { return cursorX; }
    float getCursorY() const { return cursorY; }
    float getCursorHeight() const { return cursorHeight; }
    int getMaxTextLength() const { return maxTextLength; }

    // Component
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void enablementChanged() override;
    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    bool keyPressed(const juce::KeyPress&) override;
    // Returning true tells JUCE the change is consumed, so key state changes do not travel on to
    // the parent component.
    bool keyStateChanged(bool) override { return true; }
    void focusGained(juce::Component::FocusChangeType) override;
    void focusLost(juce::Component::FocusChangeType) override;
    void resized() override;
    void handleCommandMessage(int id) override;
    void colourChanged() override;

    virtual void returnPressed();
    virtual void escapePressed();

    void drawContent(juce::Graphics& g);
    void drawTextEditorOutline(juce::Graphics& g, int width, int height);
    static void drawBevel(juce::Graphics& g, int x, int y, int w, int h, int thickness,
                          const juce::Colour& topLeft, const juce::Colour& bottomRight,
                          bool useGradient, bool sharpEdgeOnOutside);
    void timerCallbackInt();

    class TextEditorViewport;
    class TextHolderComponent;
    class Iterator;

private:
    // The undo actions need access to the private insertion and removal that take no UndoManager;
    // going through the public calls with a manager would record new actions while old ones are
    // replayed.
    friend class TextEditorInsertAction;
    friend class TextEditorRemoveAction;

    std::unique_ptr<TextEditorViewport> viewport;
    TextHolderComponent* textHolder = nullptr;
    // JUCE takes the sides in the order top, left, bottom, right, so the right edge is the one
    // that gets 3 pixels.
    juce::BorderSize<int> borderSize{1, 1, 1, 3};
    DralEditorListener* editorListener = nullptr;

    bool multiLine = false;
    bool wordWrap = false;
    bool returnKeyStartsNewLine = false;
    bool caretVisible = true;
    bool selectAllWhenFocused = false;
    bool scrollbarsShown = true;
    bool wasFocused = false;
    bool caretFlashOn = true;
    bool scrollToShowCursor = true;
    bool tabKeyUsedAsCharacter = false;

    // The first number caps the stored history in the units that the actions report, the second is
    // how many transactions JUCE keeps even when they exceed that cap.
    juce::UndoManager undoManager{30000, 30};
    float cursorX = 0.0f, cursorY = 0.0f, cursorHeight = 0.0f;
    int maxTextLength = 0;
    int selectionStart = 0, selectionEnd = 0;
    int leftIndent = 4, topIndent = 4;
    juce::uint32 lastTransactionTime = 0;
    juce::Font currentFont{14.0f};
    // Mutable so that const queries can store a count they have worked out.
    mutable int totalNumChars = 0;
    int caretPosition = 0;
    // Held by pointer, so a section keeps its address when the vector grows, and elements can be
    // shifted although a section itself cannot be assigned.
    std::vector<std::unique_ptr<UniformTextSection>> sections;
    juce::String textToShowWhenEmpty;
    juce::Colour colourForTextWhenEmpty;
    // Holds a DragType value, stored as a plain int.
    int dragType = notDragging;
    juce::String allowedCharacters;
    juce::Array<EditorTextFieldListener*> listeners;
    Seams seams;

    void insertWithoutUndo(const juce::String& text, int insertIndex, const juce::Font& font,
                           const juce::Colour& colour, int caretPositionToMoveTo);
    void removeWithoutUndo(int start, int end, int caretPositionToMoveTo);
    int splitAt(int index); // section index starting at index, after splitting
    void coalesceSimilarSections();
    void deselect();
    void beginTransaction();
    void postChange();
    void setCursor(juce::MouseCursor::StandardCursorType type);
    void restartCaretTimer();
    int eventToIndex(const juce::MouseEvent& e);
    void copySelection();

    JUCE_DECLARE_NON_COPYABLE(EditorTextField)
};
