// The panel is painted off screen and never shown: a mouse release on an
// editor must not ask JUCE for keyboard focus (JUCE asserts in debug builds,
// where its assertions are printed on standard error).
#include "tests/box/panel_fixture.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace boxtest
{
namespace
{

// Standard error of this process, caught into a file while the object lives.
class CaughtStandardError
{
public:
    CaughtStandardError()
    {
        std::fflush(stderr);
        saved = ::dup(2);
        file = std::tmpfile();
        if (file != nullptr)
            ::dup2(::fileno(file), 2);
    }
    ~CaughtStandardError() { restore(); }
    CaughtStandardError(const CaughtStandardError&) = delete;
    CaughtStandardError& operator=(const CaughtStandardError&) = delete;

    // Ends the catch; answers what was written.
    std::string text()
    {
        restore();
        std::string s;
        if (file == nullptr)
            return s;
        std::rewind(file);
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            s.append(buffer, n);
        return s;
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        saved = -1;
    }

    int saved = -1;
    std::FILE* file = nullptr;
};

} // namespace

using Focus = PanelTest;

TEST_F(Focus, ReleasesOnTheOffScreenPanelAskNoKeyboardFocus)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(send(x, "list " + std::to_string(0.1 * i) + " 0.5"));
    h->advance(300);
    auto* box = reinterpret_cast<object*>(x);
    EditorContainer* v = vector();
    const juce::Point<int> inside =
        gui->getLocalPoint(v, juce::Point<int>(v->getWidth() / 2, v->getHeight() / 2));
    const double bx = inside.x + 1.0, by = inside.y + 1.0;
    CaughtStandardError caught;
    // A plain press and release, then one drawing with command held.
    for (long modifiers : {16L, 1L | 16L})
    {
        host::mouse(box, "mousedown", bx, by, modifiers);
        host::mouse(box, "mousedrag", bx + 2, by, modifiers);
        host::mouse(box, "mouseup", bx + 2, by, modifiers);
    }
    h->advance(200);
    const std::string err = caught.text();
    EXPECT_EQ(err.find("JUCE Assertion"), std::string::npos) << err;
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);
}

} // namespace boxtest
