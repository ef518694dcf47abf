// Fuzzes the view-property words: tracks hand the editors any configuration text, and the
// box's view messages any typed values. The text goes to an editor whole; each of its
// comma-separated items goes again, as typed values (an integer, a float or a word per
// token), through the box's reading of the same table to a second editor. The bytes are
// split before they become text, as the box splits its view texts.
#include "editors/framework/core/DralUtilities.h"
#include "editors/framework/core/DralViewProperties.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/RecordingListener.h"
#include "testing/editors/StubEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
EditorAtom typed(const juce::String& token)
{
    if (DralUtilities::stringIsInt(token))
        return EditorAtom::fromInteger(DralUtilities::readInteger(token));
    if (DralUtilities::stringIsFloat(token))
        return EditorAtom::fromNumber(DralUtilities::readNumber(token));
    return EditorAtom::fromText(token);
}

void applyAsAtoms(DralEditor& editor, const juce::String& item)
{
    juce::StringArray tokens;
    tokens.addTokens(item, " ", "");
    tokens.removeEmptyStrings();
    if (tokens.isEmpty())
        return;
    std::vector<EditorAtom> atoms;
    for (int i = 1; i < tokens.size(); ++i)
        atoms.push_back(typed(tokens[i]));
    DralPropertyValue value;
    DralPropertyForm form = DralPropertyForm::refuse;
    const DralViewProperty* row = DralViewProperties::readAtoms(
        tokens[0], DralPropertyValues(static_cast<int>(atoms.size()), atoms.data()), value, form);
    // Rows the container runs itself have no setter.
    if (form == DralPropertyForm::take && row != nullptr && row->set != nullptr)
        row->set(editor, value);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const juce::ScopedJuceInitialiser_GUI juce;
    const char* const bytes = reinterpret_cast<const char*>(data);
    const juce::String text = DralUtilities::textFromUTF8(bytes, size);

    FakeContainer container;
    RecordingListener listener;
    FakeData track;
    FakeOwner owner;
    container.listener = &listener;
    owner.buffers.push_back(&track);
    StubEditor byText(&track, &owner, FakeRecords::wave(), &listener, &container);
    StubEditor byAtoms(&track, &owner, FakeRecords::wave(), &listener, &container);
    byText.setSize(80, 40);
    byAtoms.setSize(80, 40);

    byText.setConfigByString(text);
    // What the editor writes of its configuration reads back.
    byText.setConfigByString(byText.getBasicConfigAsString());

    for (std::size_t from = 0; from < size;)
    {
        const void* comma = std::memchr(bytes + from, ',', size - from);
        const std::size_t end =
            comma != nullptr ? static_cast<std::size_t>(static_cast<const char*>(comma) - bytes)
                             : size;
        applyAsAtoms(byAtoms, DralUtilities::textFromUTF8(bytes + from, end - from).trim());
        from = end + 1;
    }
    return 0;
}
