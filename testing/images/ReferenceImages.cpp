/*
 * Checks a painted picture against a stored PNG and leaves evidence when they disagree. matches
 * drives the rest: in update mode it writes the picture as the new reference, otherwise it loads
 * the reference and compares sizes first, then pixels. A failure writes the new picture and, where
 * the sizes agree, a difference image. Pixels are read through rgbAt, which drops alpha, and
 * writePng stores an opaque copy, so a picture and its reference are judged on the same terms.
 */
#include "testing/images/ReferenceImages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// A pixel's colour as stored (premultiplied for ARGB: the colour over black).
struct Rgb
{
    int r, g, b;
};

Rgb rgbAt(const juce::Image::BitmapData& data, int x, int y)
{
    const juce::uint8* p = data.getPixelPointer(x, y);
    if (data.pixelFormat == juce::Image::RGB)
    {
        const auto* q = reinterpret_cast<const juce::PixelRGB*>(p);
        return {q->getRed(), q->getGreen(), q->getBlue()};
    }
    if (data.pixelFormat == juce::Image::ARGB)
    {
        const auto* q = reinterpret_cast<const juce::PixelARGB*>(p);
        return {q->getRed(), q->getGreen(), q->getBlue()};
    }
    // What is neither RGB nor ARGB is read as one alpha byte and shown as grey: alpha 128 gives
    // 128, 128, 128.
    const int a = reinterpret_cast<const juce::PixelAlpha*>(p)->getAlpha();
    return {a, a, a};
}

int channelDistance(Rgb a, Rgb b)
{
    // The largest of the three differences, not their sum: (10, 20, 30) against (12, 20, 25) gives
    // 5.
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}
} // namespace

juce::Image opaqueCopy(const juce::Image& picture)
{
    // The pixels start uncleared, which is fine because the loop below writes each of them.
    juce::Image out(juce::Image::RGB, picture.getWidth(), picture.getHeight(), false);
    const juce::Image::BitmapData from(picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to(out, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const Rgb c = rgbAt(from, x, y);
            reinterpret_cast<juce::PixelRGB*>(to.getPixelPointer(x, y))
                ->setARGB(255, static_cast<juce::uint8>(c.r), static_cast<juce::uint8>(c.g),
                          static_cast<juce::uint8>(c.b));
        }
    return out;
}

juce::Image readPng(const std::string& path)
{
    // juce::File expects an absolute path, so the reference and output folders should be given as
    // absolute ones.
    const juce::File file(path);
    if (!file.existsAsFile())
        return {};
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return {};
    juce::PNGImageFormat png;
    return png.decodeImage(in);
}

bool writePng(const juce::Image& picture, const std::string& path)
{
    const juce::File file(path);
    if (!file.getParentDirectory().createDirectory())
        return false;
    // FileOutputStream opens an existing file at its end, so without this the new PNG would be
    // appended to the old one.
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        return false;
    juce::PNGImageFormat png;
    // The stream buffers its data, so a disk error may show only at the flush; the status is
    // therefore read after it.
    return png.writeImageToStream(opaqueCopy(picture), out) &&
           (out.flush(), out.getStatus().wasOk());
}

ImageDifference compareImages(const juce::Image& actual, const juce::Image& reference,
                              int channelTolerance)
{
    ImageDifference d;
    const juce::Image::BitmapData a(actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(reference, juce::Image::BitmapData::readOnly);
    // Only the area common to both pictures is compared, which keeps the reads in bounds; matches
    // rejects unequal sizes before it calls this.
    const int w = std::min(actual.getWidth(), reference.getWidth());
    const int h = std::min(actual.getHeight(), reference.getHeight());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int distance = channelDistance(rgbAt(a, x, y), rgbAt(b, x, y));
            // Taken before the tolerance test, so a distance of 1 under a tolerance of 2 still
            // shows in `largest` while `pixels` stays 0.
            d.largest = std::max(d.largest, distance);
            if (distance <= channelTolerance)
                continue;
            // The old count is tested, so the position is stored for the first differing pixel
            // alone and stays at -1, -1 when there is none.
            if (d.pixels++ == 0)
            {
                d.firstX = x;
                d.firstY = y;
            }
        }
    return d;
}

juce::Image differenceImage(const juce::Image& actual, const juce::Image& reference,
                            int channelTolerance)
{
    juce::Image out(juce::Image::RGB, actual.getWidth(), actual.getHeight(), false);
    const juce::Image::BitmapData a(actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(reference, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to(out, juce::Image::BitmapData::writeOnly);
    const bool sameSize = actual.getBounds() == reference.getBounds();
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
        {
            // Also feeds the grey below, which runs from 160 for black to 160 + 765 / 12 = 223 for
            // white and so fits a byte.
            const Rgb c = rgbAt(a, x, y);
            // The size test must come first: it stops rgbAt from reading outside a smaller
            // reference, and it paints the whole picture red when the sizes differ.
            const bool differs = !sameSize || channelDistance(c, rgbAt(b, x, y)) > channelTolerance;
            // Faint grey under bright red, so the differences stand out where they lie.
            const auto grey = static_cast<juce::uint8>(160 + (c.r + c.g + c.b) / 12);
            auto* p = reinterpret_cast<juce::PixelRGB*>(to.getPixelPointer(x, y));
            if (differs)
                p->setARGB(255, 255, 0, 0);
            else
                p->setARGB(255, grey, grey, grey);
        }
    return out;
}

ReferenceImages::ReferenceImages(std::string referenceFolder, std::string outputFolder)
    : references(std::move(referenceFolder)), output(std::move(outputFolder))
{
}

bool ReferenceImages::updating()
{
    const char* value = std::getenv("MORVANE_UPDATE_REFERENCES");
    // Only the exact value "1" turns updating on; "true" or "yes" leaves the comparison in force.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

::testing::AssertionResult ReferenceImages::matches(const juce::Image& picture,
                                                    const std::string& name,
                                                    ImageTolerance tolerance) const
{
    const std::string referencePath = references + "/" + name + ".png";
    // Tested before the update branch, so that an empty picture cannot replace a good reference.
    if (!picture.isValid())
        return ::testing::AssertionFailure() << name << ": nothing was painted";
    // Nothing is compared in this mode and the tolerance is ignored; success means only that the
    // file was written.
    if (updating())
    {
        if (!writePng(picture, referencePath))
            return ::testing::AssertionFailure() << "cannot write " << referencePath;
        return ::testing::AssertionSuccess();
    }

    const juce::Image actual = opaqueCopy(picture);
    const juce::Image reference = readPng(referencePath);
    const std::string newPath = output + "/" + name + ".png";
    const std::string diffPath = output + "/" + name + "-diff.png";
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    // A missing file and one that cannot be decoded both end here, as readPng returns an invalid
    // image for either.
    if (!reference.isValid())
        failure << "no readable reference image " << referencePath;
    else if (reference.getBounds() != actual.getBounds())
        failure << name << " is " << actual.getWidth() << "x" << actual.getHeight()
                << ", its reference " << reference.getWidth() << "x" << reference.getHeight();
    else
    {
        const ImageDifference d = compareImages(actual, reference, tolerance.channel);
        // With the default tolerance one pixel off by 3 fails, while any number off by 2 pass. A
        // match returns here, before anything is written to the output folder.
        if (d.pixels <= tolerance.pixels)
            return ::testing::AssertionSuccess();
        failure << name << ": " << d.pixels << " pixels differ from the reference by more than "
                << tolerance.channel << " in a channel (at most " << tolerance.pixels
                << " may), the first at (" << d.firstX << ", " << d.firstY
                << "), the largest difference " << d.largest;
    }
    // The picture is written first, and the difference image only if that worked and the sizes
    // agree; where no difference image is due, the || chain counts as success.
    const bool wrote = writePng(actual, newPath) &&
                       (!reference.isValid() || reference.getBounds() != actual.getBounds() ||
                        writePng(differenceImage(actual, reference, tolerance.channel), diffPath));
    // A failed write only adds to the message; the mismatch is still what gets reported.
    if (!wrote)
        return failure << "; the new picture could not be written to " << output;
    failure << "; the new picture is " << newPath;
    if (reference.isValid() && reference.getBounds() == actual.getBounds())
        failure << ", the differences (red) are in " << diffPath;
    return failure << ". After an intended change: scripts/update-reference-images.sh";
}
