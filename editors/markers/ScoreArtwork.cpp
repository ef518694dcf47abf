/*
 * Draws four notation signs as vector paths and turns them into PNG pictures and glyphs of a
 * typeface. signPath supplies the upright outline for both uses: draw rasterises it, turned for a
 * horizontal picture, and makeNotationTypeface scales it to font units. The path coordinates are
 * pixels of the upright pictures, so the sizes in pictures(), the curves and the font scale depend
 * on one another.
 */
#include "editors/markers/ScoreArtwork.h"

namespace ScoreArtwork
{
const std::vector<Picture>& pictures()
{
    // Built on the first call and kept, so the reference stays valid. A horizontal entry swaps the
    // width and height of its upright one, 21 by 56 becoming 56 by 21; draw relies on that.
    static const std::vector<Picture> list = {
        {"violin_v.png", Sign::treble, false, 21, 56}, {"bass_v.png", Sign::bass, false, 19, 27},
        {"violin_h.png", Sign::treble, true, 56, 21},  {"bass_h.png", Sign::bass, true, 27, 19},
        {"bemol_v.png", Sign::flat, false, 8, 13},     {"diesis_v.png", Sign::sharp, false, 8, 13},
        {"bemol_h.png", Sign::flat, true, 13, 8},      {"diesis_h.png", Sign::sharp, true, 13, 8},
    };
    return list;
}

namespace
{
// Turns a centre line into a closed outline, because both fillPath and the glyphs fill areas. Half
// the thickness falls on each side of the line.
juce::Path stroked(const juce::Path& centre, float thickness)
{
    juce::Path out;
    juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(out, centre);
    return out;
}

juce::Path treble()
{
    juce::Path line;
    line.startNewSubPath(11.5f, 50.0f);
    line.lineTo(12.5f, 3.0f);
    line.quadraticTo(18.0f, 8.0f, 14.0f, 15.0f);
    line.quadraticTo(3.0f, 26.0f, 3.5f, 34.0f);
    line.quadraticTo(4.0f, 42.0f, 11.0f, 42.0f);
    line.quadraticTo(18.0f, 41.0f, 17.5f, 35.0f);
    line.quadraticTo(16.5f, 29.0f, 11.0f, 29.5f);
    line.quadraticTo(7.0f, 30.5f, 8.0f, 35.0f);
    // A second stroke from the same foot point makes the tail, which ends in the dot added below.
    line.startNewSubPath(11.5f, 50.0f);
    line.quadraticTo(11.0f, 54.5f, 7.0f, 53.5f);
    juce::Path p = stroked(line, 2.0f);
    p.addEllipse(4.5f, 49.5f, 4.0f, 4.0f);
    return p;
}

juce::Path bass()
{
    juce::Path line;
    line.startNewSubPath(3.0f, 6.0f);
    line.quadraticTo(8.0f, 0.5f, 13.0f, 5.0f);
    line.quadraticTo(15.5f, 14.0f, 2.0f, 25.0f);
    juce::Path p = stroked(line, 2.0f);
    p.addEllipse(1.0f, 4.0f, 5.0f, 5.0f);
    p.addEllipse(15.0f, 4.0f, 3.0f, 3.0f);
    p.addEllipse(15.0f, 11.0f, 3.0f, 3.0f);
    return p;
}

juce::Path flat()
{
    juce::Path line;
    line.startNewSubPath(1.5f, 0.5f);
    line.lineTo(1.5f, 12.5f);
    line.startNewSubPath(1.5f, 8.0f);
    line.quadraticTo(6.5f, 5.0f, 6.0f, 8.5f);
    line.quadraticTo(5.0f, 11.0f, 1.5f, 12.5f);
    return stroked(line, 1.5f);
}

juce::Path sharp()
{
    juce::Path stems;
    stems.startNewSubPath(2.5f, 1.0f);
    stems.lineTo(2.5f, 12.5f);
    stems.startNewSubPath(5.5f, 0.5f);
    stems.lineTo(5.5f, 12.0f);
    juce::Path bars;
    bars.startNewSubPath(0.5f, 5.0f);
    bars.lineTo(7.5f, 3.0f);
    bars.startNewSubPath(0.5f, 10.0f);
    bars.lineTo(7.5f, 8.0f);
    // Stems and bars are stroked separately because one stroke has a single thickness.
    juce::Path p = stroked(stems, 1.0f);
    p.addPath(stroked(bars, 2.0f));
    return p;
}
} // namespace

juce::Path signPath(Sign sign)
{
    switch (sign)
    {
    case Sign::treble:
        return treble();
    case Sign::bass:
        return bass();
    case Sign::flat:
        return flat();
    case Sign::sharp:
        break;
    }
    // Stands outside the switch so that every path returns; a sign added without its own case
    // would be drawn as a sharp.
    return sharp();
}

juce::Image draw(const Picture& picture)
{
    juce::Image image(juce::Image::ARGB, picture.width, picture.height, true);
    juce::Graphics g(image);
    juce::Path p = signPath(picture.sign);
    if (picture.horizontal)
    {
        // Higher pitches lie to the right: the upright sign turned clockwise.
        p.applyTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi)
                             .translated(static_cast<float>(picture.width), 0.0f));
    }
    g.setColour(juce::Colours::black);
    g.fillPath(p);
    return image;
}

juce::MemoryBlock encodePng(const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    png.writeImageToStream(image, out);
    return out.getMemoryBlock();
}

std::unique_ptr<juce::CustomTypeface> makeNotationTypeface()
{
    auto face = std::make_unique<juce::CustomTypeface>();
    face->setCharacteristics("Morvane Notation", 0.8f, false, false, ' ');
    // Glyphs in font-height units with the baseline at 0: the treble clef's box is one unit.
    auto add = [&face](juce::juce_wchar c, juce::Path p, float width)
    {
        // The baseline is at y = 44.8 of the 56 high box: the top becomes -0.8, matching the
        // ascent of 0.8, and the bottom 0.2. The other signs use the same scale, so they keep
        // their size relative to the treble clef.
        p.applyTransform(juce::AffineTransform::translation(0.0f, -44.8f).scaled(1.0f / 56.0f));
        face->addGlyph(c, p, width);
    };
    add('&', signPath(Sign::treble), 0.45f);
    add('?', signPath(Sign::bass), 0.4f);
    add('b', signPath(Sign::flat), 0.2f);
    add('#', signPath(Sign::sharp), 0.2f);
    juce::Path head;
    // The ellipse spans 40.8 to 48.8, so the note head is centred on the baseline.
    head.addEllipse(0.0f, 40.8f, 12.0f, 8.0f);
    add('q', head, 0.25f);
    // The space has no outline, only an advance width; as the default character it also stands in
    // for characters without a glyph.
    face->addGlyph(' ', juce::Path(), 0.25f);
    return face;
}

juce::MemoryBlock serialiseTypeface(juce::CustomTypeface& typeface)
{
    juce::MemoryOutputStream out;
    typeface.writeToStream(out);
    return out.getMemoryBlock();
}
} // namespace ScoreArtwork
