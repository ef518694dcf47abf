// What each component of the system tells the mouse routing, against what its class
// name says by the words of the class-name tests: the box's panel with its own parts, a
// container holding a view of every editor kind, the markers editor's inspector, the text
// field and the toolbar never created in the box.
#include "tests/box/panel_fixture.h"

#include "box/route_kinds.h"
#include "box/panel_region_scrollbar.h"
#include "box/panel_toolbar.h"
#include "editors/framework/container/EditorContainer.h"
#include "editors/framework/container/EditorFactoryTable.h"
#include "editors/framework/widgets/EditorTabbedButtonBar.h"
#include "editors/framework/widgets/EditorTabbedContainer.h"
#include "editors/markers/MarkersEditor.h"
#include "editors/table/EditorTextField.h"
#include "testing/editors/FakeContainer.h"
#include "testing/editors/FakeMarkersRecords.h"
#include "testing/editors/FakePlotRecords.h"
#include "testing/editors/FakeRecords.h"
#include "testing/editors/FakeSpectra.h"
#include "testing/editors/RecordingListener.h"
#include "testing/editors/RoutingByClassName.h"
#include "testing/editors/StubEditor.h"

#include <cstring>
#include <map>
#include <memory>

namespace boxtest
{
namespace
{

using Entry = RoutingByClassName::Entry;

// The box's words, in the order its routing tests them: a name containing the word counts.
SpectrumRouteKind boxKindByName(const juce::String& name)
{
    static const std::pair<const char*, SpectrumRouteKind> words[] = {
        {"FilteringChooser", SpectrumRouteKind::chooser},
        {"FilteringToggleButton", SpectrumRouteKind::toggle},
        {"SpectrumToolbar", SpectrumRouteKind::toolbar},
        {"EditorResizerBar", SpectrumRouteKind::resizer},
        {"RegionScrollbarContainer", SpectrumRouteKind::regionContainer},
        {"RegionScrollbar", SpectrumRouteKind::region}};
    for (const auto& [word, kind] : words)
        if (name.contains(word))
            return kind;
    return SpectrumRouteKind::other;
}

// What a component declares to the box: its own parts say it, a split bar says so to the
// editors' routing.
SpectrumRouteKind boxKindDeclared(const juce::Component& c)
{
    if (const auto* part = dynamic_cast<const SpectrumRoutable*>(&c))
        return part->getSpectrumRouteKind();
    return dralRouteKindOf(&c) == DralRouteKind::resizerBar ? SpectrumRouteKind::resizer
                                                            : SpectrumRouteKind::other;
}

// Every component of the tree, hidden ones too, by class name (the first one seen).
void collect(juce::Component& root, std::map<juce::String, juce::Component*>& seen)
{
    seen.emplace(RoutingByClassName::classNameOf(root), &root);
    for (juce::Component* child : root.getChildren())
        collect(*child, seen);
}

class RoutingKinds : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        morvane_register_editors();
        gui->setBounds(0, 0, 400, 300);
        collect(*gui, seen);

        // A container with one view of every kind, as tabs, its toolbar shown.
        container = std::make_unique<EditorContainer>(&listener);
        container->setSize(200, 300);
        container->setLayout(DralTypes::layout_superposed, {});
        container->setToolbarVisible(DralTypes::toolbar_visible);
        struct Made
        {
            const char* kind;
            void* object;
            void* handle;
            _dral_guiInterface* record;
        };
        const Made views[] = {
            {"wave", &data, &owner, FakeRecords::wave()},
            {"multiwave", &data, &owner, FakeRecords::multiwave()},
            {"sonogram", &data, &owner, FakeRecords::sono()},
            {"traces", &spectra, &owner, FakeSpectraRecords::traces()},
            {"bpf", &data, &owner, FakeRecords::bpf()},
            {"multibpf", &data, &owner, FakeRecords::multibpf()},
            {"spline", &data, &owner, FakeRecords::spline()},
            {"matrix", &data, &owner, FakeRecords::matrix()},
            {"markers", &markers, &markersOwner, FakeMarkersRecords::full()},
            {"bufferchooser_markers", &markers, &markersOwner, FakeMarkersRecords::full()},
            {"score", &data, &owner, FakeRecords::score()},
            {"pixels", &data, &owner, FakeRecords::pixels()},
            {"scatterplot", &plot, &owner, fakeScatterplotRecord()},
        };
        juce::Array<DralEditor*> list;
        for (const Made& m : views)
        {
            DralEditorFactory factory = EditorFactoryTable::find(m.kind);
            ASSERT_NE(factory, nullptr) << m.kind;
            DralEditor* view = factory(m.object, m.handle, m.record, container.get(), &listener);
            ASSERT_NE(view, nullptr) << m.kind;
            view->setViewName(m.kind);
            list.add(view);
        }
        container->createMultiEditor(list);
        container->resized();
        collect(*container, seen);
        // A tab's close cross is a child only while shown.
        auto* tabs = container->getTabbedContainer();
        ASSERT_NE(tabs, nullptr);
        auto* tab = tabs->getTabbedButtonBar().getTabButton(0);
        ASSERT_NE(tab, nullptr);
        collect(*tab->getDeleteCross(), seen);

        // The markers editor's inspector, with a stub for its table.
        inspectorRecord.name = "matrix";
        inspectorData.inspectorRecord = &inspectorRecord;
        fakeContainer.editorMaker = [this](void* o, void* handle,
                                           _dral_guiInterface* r) -> DralEditor*
        { return new StubEditor(o, handle, r, &listener, &fakeContainer); };
        inspected.reset(EditorFactoryTable::find("markers")(
            &inspectorData, &markersOwner, FakeMarkersRecords::full(), &fakeContainer, &listener));
        auto* withInspector = dynamic_cast<MarkersEditor*>(inspected.get());
        ASSERT_NE(withInspector, nullptr);
        ASSERT_NE(withInspector->getMarkersInspector(), nullptr);
        collect(*withInspector->getMarkersInspector(), seen);

        collect(field, seen);
        collect(spectrumToolbar, seen);
    }

    void TearDown() override
    {
        inspected.reset();
        container.reset();
        PanelTest::TearDown();
    }

    std::map<juce::String, juce::Component*> seen;
    RecordingListener listener;
    FakeData data;
    FakeOwner owner;
    FakeSpectra spectra;
    FakePlotData plot;
    FakeMarkersData markers;
    FakeMarkersData inspectorData;
    FakeMarkersOwner markersOwner;
    _dral_guiInterface inspectorRecord{};
    FakeContainer fakeContainer;
    std::unique_ptr<EditorContainer> container;
    std::unique_ptr<DralEditor> inspected;
    EditorTextField field{nullptr, "field"};
    SpectrumToolbar spectrumToolbar{nullptr, nullptr};
};

} // namespace

// Every component found answers each entry point of the container's routing and the box's
// routing as its class name would.
TEST_F(RoutingKinds, EveryComponentDeclaresWhatItsClassNameSays)
{
    ASSERT_GT(seen.size(), 40u);
    for (const auto& [name, c] : seen)
    {
        SCOPED_TRACE(name);
        const bool isEditor = dynamic_cast<DralEditor*>(c) != nullptr;
        const DralRouteKind declared = dralRouteKindOf(c);
        for (Entry entry : {Entry::press, Entry::release, Entry::move, Entry::other})
            EXPECT_EQ(RoutingByClassName::rowByKind(entry, declared, isEditor),
                      RoutingByClassName::rowByName(entry, name, isEditor))
                << static_cast<int>(entry);
        EXPECT_EQ(boxKindDeclared(*c), boxKindByName(name));
    }
}

// The classes the routing knows by name, each found with that name and its kinds.
TEST_F(RoutingKinds, EachRoutedClassKeepsItsNameAndKind)
{
    using K = DralRouteKind;
    using B = SpectrumRouteKind;
    struct Row
    {
        const char* name;
        K kind;
        B box;
    };
    const Row rows[] = {
        {"WaveEditor", K::view, B::other},
        {"MultiwaveEditor", K::view, B::other},
        {"SonogramEditor", K::view, B::other},
        {"TracesEditor", K::view, B::other},
        {"BpfEditor", K::view, B::other},
        {"MultibpfEditor", K::view, B::other},
        {"SplineEditor", K::view, B::other},
        {"MarkersEditor", K::view, B::other},
        {"IndexChooserMarkersEditor", K::view, B::other},
        {"ScoreEditor", K::view, B::other},
        {"PixelsEditor", K::view, B::other},
        {"ScatterplotEditor", K::view, B::other},
        {"MatrixEditor", K::other, B::other},
        {"MatrixEditor::MatrixRowsToolbar", K::rowsToolbar, B::other},
        {"MarkersEditor::MarkersInspector", K::other, B::other},
        {"MarkersEditor::MarkersInspector::InspectorToolbar", K::viewToolbar, B::other},
        {"EditorTextField", K::textField, B::other},
        {"EditorToolbar", K::toolbar, B::other},
        {"EditorResizerBar", K::resizerBar, B::resizer},
        {"EditorTabBarButton", K::tabButton, B::other},
        {"DeleteTabButton", K::deleteTabButton, B::other},
        {"TabBarArrowButton", K::tabArrowButton, B::other},
        {"EditorTabCompButtonBar", K::other, B::other},
        {"EditorContainer", K::other, B::other},
        {"FilteringChooser", K::other, B::chooser},
        {"FilteringToggleButton", K::other, B::toggle},
        {"WaveletToolbar", K::other, B::other},
        {"SpectrumToolbar", K::other, B::toolbar},
        {"RegionScrollbarContainer", K::other, B::regionContainer},
        {"RegionScrollbar", K::other, B::region},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        const auto found = seen.find(r.name);
        ASSERT_NE(found, seen.end());
        EXPECT_EQ(dralRouteKindOf(found->second), r.kind);
        EXPECT_EQ(boxKindDeclared(*found->second), r.box);
    }
}

} // namespace boxtest
