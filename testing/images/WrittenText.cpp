#include "testing/images/WrittenText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
// How much a text covers each pixel of the box of its ink, 0 to 255, written at a whole
// pixel: on an opaque ground, or on a transparent one (a picture laid down later), whose
// edges JUCE covers otherwise.
struct Coverage
{
    juce::Rectangle<int> box;
    std::vector<int> cover; // row by row over the box
    int whole = 0;          // the most covered pixel's
};

Coverage coverageOf(const juce::String& text, const juce::Font& font, bool opaqueGround)
{
    const int w = font.getStringWidth(text) + 6;
    const int h = static_cast<int>(std::ceil(font.getHeight())) + 6;
    juce::Image image(juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g(image);
        if (opaqueGround)
            g.fillAll(juce::Colours::white);
        g.setFont(font);
        g.setColour(opaqueGround ? juce::Colours::black : juce::Colours::white);
        g.drawSingleLineText(text, 3, 3 + static_cast<int>(font.getAscent()));
    }
    auto at = [&](int px, int py)
    {
        const juce::Colour c = image.getPixelAt(px, py);
        return opaqueGround ? 255 - c.getRed() : static_cast<int>(c.getAlpha());
    };
    Coverage out;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
            if (at(px, py) > 0)
                out.box = out.box.isEmpty() ? juce::Rectangle<int>(px, py, 1, 1)
                                            : out.box.getUnion({px, py, 1, 1});
    for (int py = out.box.getY(); py < out.box.getBottom(); ++py)
        for (int px = out.box.getX(); px < out.box.getRight(); ++px)
        {
            out.cover.push_back(at(px, py));
            out.whole = std::max(out.whole, out.cover.back());
        }
    return out;
}
} // namespace

std::optional<juce::Rectangle<int>> findWritten(const juce::Image& image, juce::Rectangle<int> area,
                                                const juce::String& text, const juce::Font& font)
{
    area = area.getIntersection(image.getBounds());
    if (area.isEmpty())
        return std::nullopt;
    // The ground: the commonest colour; each pixel's distance from it.
    std::map<juce::uint32, int> counts;
    for (int py = area.getY(); py < area.getBottom(); ++py)
        for (int px = area.getX(); px < area.getRight(); ++px)
            ++counts[image.getPixelAt(px, py).getARGB()];
    const juce::Colour ground(std::max_element(counts.begin(), counts.end(),
                                               [](const auto& a, const auto& b)
                                               { return a.second < b.second; })
                                  ->first);
    const int aw = area.getWidth();
    std::vector<int> far(static_cast<size_t>(aw * area.getHeight()));
    for (int py = 0; py < area.getHeight(); ++py)
        for (int px = 0; px < aw; ++px)
        {
            // Premultiplied, so that ink on a transparent ground stands by its alpha.
            const juce::PixelARGB c =
                image.getPixelAt(area.getX() + px, area.getY() + py).getPixelARGB();
            const juce::PixelARGB g = ground.getPixelARGB();
            far[static_cast<size_t>(py * aw + px)] = std::max(
                {std::abs(c.getAlpha() - g.getAlpha()), std::abs(c.getRed() - g.getRed()),
                 std::abs(c.getGreen() - g.getGreen()), std::abs(c.getBlue() - g.getBlue())});
        }

    std::optional<juce::Rectangle<int>> best;
    int fewest = 0;
    for (bool opaqueGround : {true, false})
    {
        const Coverage t = coverageOf(text, font, opaqueGround);
        if (t.box.isEmpty())
            return std::nullopt;
        const int bw = t.box.getWidth();
        // A line of the picture may cross the text here and there.
        const int allowed = std::max(1, static_cast<int>(t.cover.size()) / 16);
        for (int oy = 0; oy + t.box.getHeight() <= area.getHeight(); ++oy)
            for (int ox = 0; ox + bw <= aw; ++ox)
            {
                auto at = [&](size_t i)
                {
                    const int x = ox + static_cast<int>(i) % bw, y = oy + static_cast<int>(i) / bw;
                    return far[static_cast<size_t>(y * aw + x)];
                };
                // The ink of the text here, from its most covered pixels, well apart from
                // the ground; each pixel then stands from the ground by its share of it,
                // within a quarter of the ink.
                int ink = 0;
                for (size_t i = 0; i < t.cover.size(); ++i)
                    if (t.cover[i] == t.whole)
                        ink = std::max(ink, at(i));
                if (ink < 30)
                    continue;
                int misses = 0;
                for (size_t i = 0; i < t.cover.size() && misses <= allowed; ++i)
                    misses +=
                        std::abs(at(i) * t.whole - t.cover[i] * ink) * 4 > ink * t.whole ? 1 : 0;
                if (misses <= allowed && (!best || misses < fewest))
                {
                    best = t.box.withPosition(area.getPosition() + juce::Point<int>(ox, oy));
                    fewest = misses;
                }
            }
    }
    return best;
}
