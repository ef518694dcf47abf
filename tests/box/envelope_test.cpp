// The filter envelope's samples, from which the weights come, against the curve
// itself: the same wherever the box is drawn, at any size.
#include "tests/box/panel_fixture.h"

#include "tests/box/host_program.h"
#include "testing/editors/SplineSamplingReference.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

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

    // A box of 640 x 360 that the mouse draws in; its panel.
    object* drawingBox(WaveletDataGUI** panel)
    {
        object* box = h->create("morvane", 640, 360, {}, "drawn");
        *panel = box != nullptr
                     ? dynamic_cast<WaveletDataGUI*>(reinterpret_cast<MorvaneSt*>(box)->vh.panel)
                     : nullptr;
        return box;
    }

    // A command-click on the envelope's view at a pixel of it: a point, where there is an axis.
    void commandClick(object* box, WaveletDataGUI* panel, DralEditor* envelope, int px, int py)
    {
        const juce::Point<int> p = panel->getLocalPoint(envelope, juce::Point<int>(px, py));
        host::mouse(box, "mousedown", p.x + 1.0, p.y + 1.0, 17);
        host::mouse(box, "mouseup", p.x + 1.0, p.y + 1.0, 17);
        h->advance(300);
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

// The weights, and the envelope's samples they are scaled from.
std::vector<float> weightsOf(MorvaneSt* b)
{
    return morvane_data(b)->getWeights();
}

std::vector<float> samplesOf(MorvaneSt* b)
{
    OvuTrackReference& t = morvane_data(b)->weightsTrack();
    std::vector<float> out;
    for (int i = 0; i < t.getSize(); ++i)
        out.push_back(t.getMxData(i)[0]);
    return out;
}

// The filtered value of a spectrum: each band times its weight, bands whose value or
// weight is not finite left out.
double weightedSum(const std::vector<float>& spectrum, const std::vector<float>& weights)
{
    double sum = 0.0;
    for (std::size_t k = 0; k < std::min(spectrum.size(), weights.size()); ++k)
        if (std::isfinite(spectrum[k]) && std::isfinite(weights[k]))
            sum += static_cast<double>(spectrum[k]) * static_cast<double>(weights[k]);
    return sum;
}

// An envelope read before the band axis stands (before the first list, before a new frame
// rate) is sampled into the weights on the axis the data then gives: the weights and the
// samples are those of a box that read it once the axis stood. Before the data it is
// sampled at once on the bands the analysis will give, so that every list after a read,
// the first too, sends the spectrum's weighted sum with weights that the data's own view
// of the axis moves by no more than the curve moves within a pixel.
TEST_F(Envelope, WeightsFollowTheBandAxisTheDataGives)
{
    const ScratchFolder folder("envelope_axis");
    const std::string read = "readfilter " + page_envelope(folder);
    struct Case
    {
        const char* name;
        std::vector<std::string> early, late;
        // The early box's messages come one after the other, the main loop not
        // turning between them (as from one patch cord's burst).
        bool atOnce = false;
    };
    const Case cases[] = {
        {"read before the first list", {read, "list 0.5"}, {"list 0.5", read}},
        {"read, then the first list at once", {read, "list 0.5", "list 0.5"}, {"list 0.5", read}, true},
        {"read, then a new frame rate", {"list 0.5", read, "framerate 400", "list 0.5"},
         {"framerate 400", "list 0.5", read}},
        {"read, a frame rate, then the first list", {read, "framerate 400", "list 0.5"},
         {"framerate 400", "list 0.5", read}},
        {"a frame rate, read, then the first list", {"framerate 400", read, "list 0.5"},
         {"framerate 400", "list 0.5", read}},
        {"read twice around the first list", {read, "list 0.5", read}, {"list 0.5", read}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MorvaneSt* early = make({}, "early");
        MorvaneSt* late = make({}, "late");
        // The weights each list of the early box went out with, after a read.
        std::vector<std::vector<float>> used;
        for (auto [b, messages] : {std::pair{early, &c.early}, std::pair{late, &c.late}})
        {
            bool readYet = false;
            for (const std::string& m : *messages)
            {
                SCOPED_TRACE(m);
                const std::vector<float> before = weightsOf(b);
                h->outlets();
                ASSERT_TRUE(send(b, m));
                readYet = readYet || m == read;
                const auto out = h->outlets();
                if (m.rfind("list", 0) == 0)
                {
                    ASSERT_EQ(out.size(), 2u);
                    ASSERT_EQ(out[0].outlet, 1);
                    const double filtered = atom_getfloat(&out[0].atoms[0]);
                    const double weighted = weightedSum(floats_of(out[1]), before);
                    EXPECT_NEAR(filtered, weighted, 1e-6 * std::fabs(weighted));
                    if (readYet && b == early)
                        used.push_back(before);
                }
                if (!(c.atOnce && b == early))
                    h->advance(300);
            }
        }
        h->advance(300);
        ASSERT_TRUE(console().empty());
        const std::vector<float> weights = weightsOf(late);
        ASSERT_EQ(weights.size(), 36u);
        // The page's envelope: the weights run from 1 down, within 0 to 1, none 0 but
        // where its lowest sample falls.
        EXPECT_EQ(weights.front(), 1.0f);
        EXPECT_GT(weights[1], 0.1f);
        EXPECT_EQ(weightsOf(early), weights);
        EXPECT_EQ(samplesOf(early), samplesOf(late));
        ASSERT_FALSE(used.empty());
        for (const std::vector<float>& u : used)
        {
            ASSERT_EQ(u.size(), 36u);
            for (std::size_t k = 0; k < 36; ++k)
                EXPECT_NEAR(u[k], weights[k], 0.05) << k;
        }
        free(early);
        free(late);
    }
}

// The page's example envelope saved without its last line end (as several editors
// save it), or with CR LF line ends, gives the weights and the filtered value of the
// file as written.
TEST_F(Envelope, AFileWithoutItsLastLineEndWeighsAsTheWholeFile)
{
    const ScratchFolder folder("envelope_line_ends");
    const std::string whole = slurp(page_envelope(folder));
    ASSERT_EQ(whole.back(), '\n');
    std::string crlf;
    for (char ch : whole)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const std::pair<const char*, std::string> files[] = {
        {"as written", whole},
        {"its last line end cut", whole.substr(0, whole.size() - 1)},
        {"CR LF, the last cut", crlf.substr(0, crlf.size() - 2)},
    };
    std::vector<double> filtered;
    std::vector<std::vector<float>> weights;
    for (const auto& [name, text] : files)
    {
        SCOPED_TRACE(name);
        const std::string path = folder.file("cut.env");
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
        MorvaneSt* b = make({}, "cut");
        for (const std::string& m : {std::string("list 0.5"), "readfilter " + path})
        {
            ASSERT_TRUE(send(b, m));
            h->advance(300);
        }
        ASSERT_TRUE(console().empty());
        EXPECT_EQ(morvane_data(b)->filterTrack().getSize(), 3);
        h->outlets();
        ASSERT_TRUE(send(b, "list 0.5"));
        const auto out = h->outlets();
        ASSERT_EQ(out.size(), 2u);
        filtered.push_back(atom_getfloat(&out[0].atoms[0]));
        weights.push_back(weightsOf(b));
        free(b);
    }
    for (std::size_t i = 1; i < filtered.size(); ++i)
    {
        EXPECT_EQ(filtered[i], filtered[0]) << files[i].first;
        EXPECT_EQ(weights[i], weights[0]) << files[i].first;
    }
}

// After an edit of the envelope, a rebuild to another number of bands puts every weight
// back to 1 and the envelope to its starting point, and clear puts the envelope back
// while the weights stay those of the edit. Neither is an edit: no axis that follows
// samples the envelope put back (its one point samples as 0 everywhere, which would
// give half the weights that are not finite and take their bands out of the sum).
TEST_F(Envelope, AnEnvelopePutBackGivesNoWeights)
{
    const ScratchFolder folder("envelope_put_back");
    const std::string read = "readfilter " + page_envelope(folder);
    struct Case
    {
        const char* name;
        std::vector<std::string> after; // the edit
        std::string list;               // sent twice then
        bool ones;                      // every weight back to 1; else as the edit left them
    };
    const Case cases[] = {
        {"more bands, then a new mode", {"bandsperoctave 8", "mode magnitude"}, "list 0.5", true},
        {"more bands, then a longer list", {"bandsperoctave 8"}, "list 0.5 0.25", true},
        // 35 and 34 bands where the defaults give 36.
        {"a frame rate of fewer bands, then a new mode", {"framerate 150", "mode magnitude"}, "list 0.5", true},
        {"an omega0 of fewer bands, then a new mode", {"omega0 2", "mode magnitude"}, "list 0.5", true},
        {"clear, then a new frame rate", {"clear", "framerate 400"}, "list 0.5", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MorvaneSt* b = make({}, "put_back");
        for (const std::string& m : std::vector<std::string>{"list 0.5", read})
        {
            ASSERT_TRUE(send(b, m));
            h->advance(300);
        }
        const std::vector<float> edited = weightsOf(b);
        ASSERT_NE(edited, std::vector<float>(edited.size(), 1.0f));
        for (const std::string& m : c.after)
        {
            ASSERT_TRUE(send(b, m));
            h->advance(300);
        }
        ASSERT_TRUE(send(b, c.list));
        h->advance(300);
        h->outlets();
        ASSERT_TRUE(send(b, c.list));
        h->advance(300);
        ASSERT_TRUE(console().empty());
        const auto out = h->outlets();
        ASSERT_EQ(out.size(), 2u);
        const std::vector<float> spectrum = floats_of(out[1]);
        const std::vector<float> weights = weightsOf(b);
        ASSERT_EQ(weights.size(), spectrum.size());
        if (c.ones)
        {
            EXPECT_NE(weights.size(), 36u);
            EXPECT_EQ(weights, std::vector<float>(weights.size(), 1.0f));
        }
        else
            EXPECT_EQ(weights, edited);
        const double filtered = atom_getfloat(&out[0].atoms[0]);
        const double weighted = weightedSum(spectrum, weights);
        EXPECT_NEAR(filtered, weighted, 1e-6 * std::fabs(weighted) + 1e-12);
        EXPECT_EQ(std::count_if(weights.begin(), weights.end(), [](float w) { return !std::isfinite(w); }), 0);
        free(b);
    }
}

// An envelope drawn with the mouse, written and read back, is the envelope it was: every
// value of its points comes back the same float, every time the same time, and its weights
// and samples, which the filtered value is made of, are those it had. The file writes each
// value in the figures its float needs (at most 9), with a point, each time in those that
// give it back, and an envelope read from a file writes that file again.
TEST_F(Envelope, WrittenAndReadBackItWeighsTheSame)
{
    WaveletDataGUI* panel = nullptr;
    object* box = drawingBox(&panel);
    ASSERT_NE(panel, nullptr);
    auto* b = reinterpret_cast<MorvaneSt*>(box);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(h->send(box, "list " + std::to_string(std::sin(i * 0.7))));
    h->advance(300);
    DralEditor* envelope = panel->getVectorContainer()->getEditor(1);
    ASSERT_NE(envelope, nullptr);
    // Points where the pixels fall, at times and values of every digit.
    for (const auto& [fx, fy] : {std::pair{0.13, 0.71}, std::pair{0.31, 0.23}, std::pair{0.47, 0.58},
                                 std::pair{0.66, 0.9}, std::pair{0.83, 0.37}})
        commandClick(box, panel, envelope, static_cast<int>(envelope->getWidth() * fx),
                     static_cast<int>(envelope->getHeight() * fy));
    const std::vector<SplineNode> drawn = nodes(b);
    ASSERT_EQ(drawn.size(), 6u);
    const std::vector<float> weights = weightsOf(b), samples = samplesOf(b);
    ASSERT_NE(weights, std::vector<float>(weights.size(), 1.0f));

    const ScratchFolder folder("envelope_round_trip");
    const std::string first = folder.file("first.env"), second = folder.file("second.env");
    ASSERT_TRUE(h->send(box, "writefilter " + first));
    const std::string text = slurp(first);
    for (const std::string& line : lines_of(text))
    {
        std::istringstream in(line);
        int column = 0;
        for (std::string number; in >> number; ++column)
        {
            SCOPED_TRACE(number);
            EXPECT_NE(number.find('.'), std::string::npos);
            // Its significant figures: those of the mantissa from the first that is not 0.
            std::string figures;
            for (char c : number.substr(0, number.find('e')))
                if (c >= '0' && c <= '9' && (c != '0' || !figures.empty()))
                    figures += c;
            // A value's float needs at most 9; a time as many as give it back (a double's 17).
            EXPECT_LE(figures.size(), column == 0 ? 17u : 9u);
        }
    }
    // Another envelope between, so that the read replaces it.
    ASSERT_TRUE(h->send(box, "readfilter " + page_envelope(folder)));
    h->advance(300);
    ASSERT_NE(weightsOf(b), weights);
    ASSERT_TRUE(h->send(box, "readfilter " + first));
    h->advance(300);
    const std::vector<SplineNode> read = nodes(b);
    ASSERT_EQ(read.size(), drawn.size());
    for (std::size_t i = 0; i < read.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].x, drawn[i].x);
        EXPECT_EQ(read[i].y, drawn[i].y);
        EXPECT_EQ(read[i].c1x, drawn[i].c1x);
        EXPECT_EQ(read[i].c1y, drawn[i].c1y);
        EXPECT_EQ(read[i].c2x, drawn[i].c2x);
        EXPECT_EQ(read[i].c2y, drawn[i].c2y);
    }
    EXPECT_EQ(weightsOf(b), weights);
    EXPECT_EQ(samplesOf(b), samples);
    ASSERT_TRUE(h->send(box, "writefilter " + second));
    EXPECT_EQ(slurp(second), text);
    EXPECT_TRUE(console().empty());
    host::free_box(box);
}

// A box without data shows no band axis: a command-click on the envelope adds no point,
// and the weights stay. With data the same click adds a point where its pixel stands on
// the band axis; after clear there is no axis again.
TEST_F(Envelope, DrawingTakesTheBandAxisOfTheData)
{
    WaveletDataGUI* panel = nullptr;
    object* box = drawingBox(&panel);
    ASSERT_NE(panel, nullptr);
    auto* b = reinterpret_cast<MorvaneSt*>(box);
    h->advance(300);
    DralEditor* envelope = panel->getVectorContainer()->getEditor(1);
    ASSERT_NE(envelope, nullptr);
    OvuTrackReference& filter = morvane_data(b)->filterTrack();
    const int px = envelope->getWidth() * 47 / 100, py = envelope->getHeight() / 2;
    auto click = [&] { commandClick(box, panel, envelope, px, py); };
    const std::vector<float> ones(36, 1.0f);

    click();
    EXPECT_EQ(filter.getSize(), 1) << "a point drawn without an axis";
    EXPECT_EQ(weightsOf(b), ones);

    ASSERT_TRUE(h->send(box, "list 0.5"));
    h->advance(300);
    click();
    ASSERT_EQ(filter.getSize(), 2);
    const double end = morvane_data(b)->getVectorTrackEndTime();
    ASSERT_DOUBLE_EQ(end, 175.0);
    const double pixel = end / envelope->getWidth();
    EXPECT_NEAR(filter.getTime(1), envelope->editorGetInvX(px), 2.0 * pixel);
    EXPECT_NEAR(filter.getTime(1), 0.47 * end, 0.02 * end);
    EXPECT_NE(weightsOf(b), ones);

    const std::vector<float> weights = weightsOf(b);
    ASSERT_TRUE(h->send(box, "clear"));
    h->advance(300);
    // The keys move no point: the left arrow would select the point before the one
    // selected, command and the right arrow move it by a pixel. Nor does a click draw one.
    host::key(box, -11, 0, 0);
    for (int i = 0; i < 3; ++i)
        host::key(box, -12, 1, 0);
    h->advance(300);
    ASSERT_EQ(filter.getSize(), 1);
    EXPECT_EQ(filter.getTime(0), 0.0) << "a point moved by the keys after clear";
    click();
    EXPECT_EQ(filter.getSize(), 1) << "a point drawn after clear";
    EXPECT_EQ(weightsOf(b), weights);
    EXPECT_TRUE(console().empty());
    host::free_box(box);
}

} // namespace
} // namespace boxtest
