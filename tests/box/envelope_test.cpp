// The filter envelope's samples, from which the weights come, against the curve
// itself: the same wherever the box is drawn, at any size.
#include "tests/box/panel_fixture.h"

#include "tests/box/host_program.h"
#include "testing/editors/SplineSamplingReference.h"

#include <cstdio>

namespace boxtest
{
namespace
{

class Envelope : public PanelTest
{
protected:
    // The envelope's points as the box holds them: times in milliseconds, the
    // control points' times too.
    std::vector<SplineNode> nodes(MorvaneSt* box)
    {
        OvuTrackReference& filter = morvane_data(box)->filterTrack();
        std::vector<SplineNode> out;
        for (int i = 0; i < filter.getSize(); ++i)
        {
            const float* v = filter.getMxData(i);
            out.push_back({filter.getTime(i), v[0], v[1], v[2], v[3], v[4]});
        }
        return out;
    }
};

// Each envelope file is read into boxes of several sizes; each of its samples
// (what writeweights writes) is the curve's value within a pixel of its place,
// evenly spread over the band axis (0 to 175 ms with the 36 bands of the
// defaults), and 0 only where the curve does not reach.
TEST_F(Envelope, SamplesFollowTheCurveAtEveryBoxSize)
{
    struct Shape
    {
        const char* name;
        const char* file; // time in seconds, value, control points (ms, value)
    };
    const Shape shapes[] = {
        {"the page's example", "0.00000 1.00000 7.92712 1.00000 0.100000 1.00000\n"
                               "0.0158542 0.160584 23.7813 0.160584 7.92712 0.160584\n"
                               "0.109444 0.306569 156.238 0.306569 62.6489 0.306569\n"},
        {"near the bottom", "0 0.05 20 0.05 0 0.05\n"
                            "0.08 0.02 120 0.02 40 0.02\n"
                            "0.17 0.08 170 0.08 130 0.08\n"},
        {"a steep rise", "0 0.1 0 0.1 0 0.1\n"
                         "0.06 0.1 60 0.1 60 0.1\n"
                         "0.062 0.9 62 0.9 62 0.9\n"
                         "0.17 0.9 170 0.9 170 0.9\n"},
        {"a single point", "0.05 0.5 50 0.5 50 0.5\n"},
    };
    const int sizes[][2] = {{120, 60}, {310, 128}, {640, 360}, {1280, 800}};
    const ScratchFolder folder("envelope_sizes");
    for (const Shape& shape : shapes)
    {
        const std::string path = folder.file("envelope.txt");
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(shape.file, f);
        std::fclose(f);
        for (const auto& size : sizes)
        {
            const std::string name = std::string(shape.name) + " at " + std::to_string(size[0]) +
                                     "x" + std::to_string(size[1]);
            SCOPED_TRACE(name);
            object* box = h->create("morvane", size[0], size[1], {}, "sized");
            ASSERT_NE(box, nullptr);
            auto* b = reinterpret_cast<MorvaneSt*>(box);
            ASSERT_TRUE(h->send(box, "list 0.3"));
            ASSERT_TRUE(h->send(box, "readfilter " + path));
            h->advance(300);
            ASSERT_TRUE(console().empty());

            WaveletDataContainer* data = morvane_data(b);
            const int half = static_cast<int>(data->getVectorSize() / 2);
            ASSERT_EQ(half, 18);
            const double end = data->getVectorTrackEndTime();
            ASSERT_DOUBLE_EQ(end, 175.0);
            OvuTrackReference& samples = data->weightsTrack();
            ASSERT_EQ(samples.getSize(), half);

            const std::vector<SplineNode> points = nodes(b);
            const auto line = splinePolyline(points, true);
            const double first = points.front().x, last = points.back().x;
            auto* panel = dynamic_cast<WaveletDataGUI*>(b->vh.panel);
            ASSERT_NE(panel, nullptr);
            const int width = panel->getVectorContainer()->getWidth();
            ASSERT_GT(width, 20);
            // A sample lies within a pixel of its even place.
            const double pixel = 2.0 * end / width;
            for (int i = 0; i < half; ++i)
            {
                const double place = end * i / (half - 1);
                const double got = samples.getMxData(i)[0];
                double low = 0.0, high = 0.0;
                const bool inside = points.size() > 1 && place >= first - pixel &&
                                    place <= last + pixel &&
                                    polylineRange(line, place - pixel, place + pixel, &low, &high);
                const bool clear = points.size() > 1 && place >= first + pixel && place <= last - pixel;
                if (clear)
                {
                    EXPECT_GE(got, low - 1e-3) << i << " at " << place;
                    EXPECT_LE(got, high + 1e-3) << i << " at " << place;
                }
                else if (!inside)
                    EXPECT_EQ(got, 0.0) << i << " at " << place;
                else // within a pixel of an end: the curve's end, or past it
                    EXPECT_TRUE(got == 0.0 || (got >= low - 1e-3 && got <= high + 1e-3))
                        << i << " at " << place << ": " << got;
            }
            host::free_box(box);
        }
    }
}

} // namespace
} // namespace boxtest
