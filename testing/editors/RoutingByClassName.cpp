/*
 * Works out in two ways which row a component gets at an entry point, so that the two answers can
 * be compared. rowByName searches ordered tables of words for one that the class name contains,
 * while rowByKind starts from a declared kind and keeps it only where that entry point has a row
 * for it. Both answer other when nothing applies, and both accept a view only if the component is
 * an editor.
 */
#include "testing/editors/RoutingByClassName.h"

#include <cstdlib>
#include <initializer_list>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

juce::String RoutingByClassName::classNameOf(const juce::Component& c)
{
    // Through a reference to a polymorphic class, typeid gives the run-time type, not
    // juce::Component.
    const char* raw = typeid(c).name();
#if defined(__GNUG__)
    int status = 0;
    char* name = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    const juce::String result(status == 0 && name != nullptr ? name : raw);
    // __cxa_demangle allocates the name with malloc, so it is freed here, after result has taken
    // its copy. On failure the raw name is used and freeing null does nothing.
    std::free(name);
    return result;
#else
    return juce::String(raw);
#endif
}

bool RoutingByClassName::isDralEditor(const char* className)
{
    // This test must come before the word list: "MarkersEditor::InspectorToolbar" contains an
    // editor's word too, yet is no view.
    const juce::String name(className);
    if (name.contains("InspectorToolbar"))
        return false;
    // The search is case-sensitive, so "BpfEditor" does not cover "MultibpfEditor" and both are
    // listed.
    for (const char* word : {"BpfEditor", "MarkersEditor", "MultibpfEditor", "MultiwaveEditor",
                             "PixelsEditor", "ScatterplotEditor", "ScoreEditor", "SonogramEditor",
                             "SplineEditor", "TracesEditor", "WaveEditor"})
        if (name.contains(word))
            return true;
    return false;
}

namespace
{
// A row of a class-name table: the name contains `word` (and `also`, when given); a null
// word stands for the view test.
struct Word
{
    const char* word;
    DralRouteKind row;
    const char* also = nullptr;
};

// The first match wins, so the order of the table decides for names that contain several words.
DralRouteKind firstRow(std::initializer_list<Word> words, const juce::String& name, bool view)
{
    for (const Word& w : words)
    {
        const bool match = w.word == nullptr ? view
                                             : name.contains(w.word) &&
                                                   (w.also == nullptr || name.contains(w.also));
        if (match)
            return w.row;
    }
    return DralRouteKind::other;
}
} // namespace

DralRouteKind RoutingByClassName::rowByName(Entry entry, const juce::String& name, bool isEditor)
{
    using K = DralRouteKind;
    const bool view = isEditor && isDralEditor(name.toRawUTF8());
    switch (entry)
    {
    case Entry::press:
        // The plain "Button" row must follow the three specific ones, whose names contain it as
        // well. Standing before the view row, it also keeps a button nested in an editor class
        // from counting as a view.
        return firstRow({{"EditorTabBarButton", K::tabButton},
                         {"DeleteTabButton", K::deleteTabButton},
                         {"TabBarArrowButton", K::tabArrowButton},
                         {"Button", K::other}, // any other button, the tab bars too
                         {"MarkersEditor", K::viewToolbar, "InspectorToolbar"},
                         {nullptr, K::view}},
                        name, view);
    case Entry::release:
        return firstRow({{nullptr, K::view}, {"TabBarArrowButton", K::tabArrowButton}}, name, view);
    case Entry::move:
        // The toolbars come before the view test, so "WaveEditor::EditorToolbar" gives toolbar
        // even when isEditor is true.
        return firstRow({{"EditorToolbar", K::toolbar},
                         {"MatrixRowsToolbar", K::rowsToolbar},
                         {nullptr, K::view},
                         {"EditorTextField", K::textField},
                         {"EditorResizerBar", K::resizerBar},
                         {"EditorTabBarButton", K::tabButton},
                         {"DeleteTabButton", K::deleteTabButton}},
                        name, view);
    case Entry::other:
        return view ? K::view : K::other;
    }
    return K::other;
}

DralRouteKind RoutingByClassName::rowByKind(Entry entry, DralRouteKind kind, bool isEditor)
{
    using K = DralRouteKind;
    // Done before the lambda below copies kind, so that every entry point sees the corrected
    // value.
    if (kind == K::view && !isEditor)
        kind = K::other;
    // Returns the kind if the entry point lists it, otherwise other: toolbar stays toolbar on move
    // but becomes other on press.
    auto among = [kind](std::initializer_list<K> kinds)
    {
        for (K k : kinds)
            if (k == kind)
                return kind;
        return K::other;
    };
    switch (entry)
    {
    case Entry::press:
        return among(
            {K::tabButton, K::deleteTabButton, K::tabArrowButton, K::viewToolbar, K::view});
    case Entry::release:
        return among({K::view, K::tabArrowButton});
    case Entry::move:
        return among({K::toolbar, K::rowsToolbar, K::view, K::textField, K::resizerBar,
                      K::tabButton, K::deleteTabButton});
    case Entry::other:
        return among({K::view});
    }
    return K::other;
}
