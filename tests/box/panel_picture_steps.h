// Steps of the box's messages, attributes and gestures written as text, played on a live
// box, with the picture checked after each against the same panel painted from nothing and
// by JUCE alone, and at the end against a new box given the same. The picture driver draws
// them at random; the tables of cases write them out.
#pragma once

#include "tests/box/panel_picture.h"

#include "box/view_text.h"
#include "testing/paths/TestPaths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace boxtest
{

// The host's modifier bits.
constexpr long Command = 1, Shift = 2, Option = 8, Left = 16;

// Steps are text: the driver writes each step it draws and plays it from the text alone, so
// that the steps printed after a difference play again as they stand. The first line is the
// box: "mixed box 310 128" (any step), "pure box ..." (attributes, view texts and lists) or
// "made box ..." (its "made with" attributes are given to the new box when it is made). An
// indented line belongs to the step above it; the picture is checked after each step.
class PictureSteps : public PanelPicture
{
protected:
    enum class Kind
    {
        mixed,
        pure,
        made
    };

    // A list, attribute, message or view text, to any box; false when `step` is none of
    // them. `next`: the number of the next list.
    bool give(MorvaneSt* b, const std::string& step, long& next)
    {
        if (step.rfind("view ", 0) == 0)
        {
            const std::string text = step.substr(step.find(": ") + 2);
            vectorhistory_set_view_config_from_string(&b->vh, step[5] - '0', gensym(text.c_str()));
            return true;
        }
        if (std::isdigit(static_cast<unsigned char>(step[0])) == 0)
        {
            EXPECT_TRUE(send(b, step)) << step;
            return true;
        }
        // "N lists of L", or "A lists of L, T ms, B lists": time passes between them.
        std::istringstream in(step);
        std::string word;
        long count = 0, more = 0;
        int l = 0;
        double ms = 0.0;
        char comma = 0;
        if (!(in >> count >> word >> word >> l) || word != "of")
            return false;
        for (const long first = next; next < first + count; ++next)
            sendList(b, next, l);
        if (in >> comma >> ms >> word >> more)
        {
            h->advance(ms);
            for (const long first = next; next < first + more; ++next)
                sendList(b, next, l);
        }
        return true;
    }

    static juce::Point<double> point(const std::string& text)
    {
        double px = 0.0, py = 0.0;
        char comma = 0;
        std::istringstream(text) >> px >> comma >> py;
        return {px, py};
    }

    void mouse(const char* what, juce::Point<double> p, long mods)
    {
        host::mouse(box(), what, p.x, p.y, mods);
    }

    // One line of steps on the live box. A line ending in " at once" is played without the
    // time that lets refreshes run after it, and its picture is taken at once.
    void play(const std::string& line)
    {
        std::string step = line.substr(line.find_first_not_of(' '));
        const std::string atOnceMark = " at once";
        atOnce = step.size() > atOnceMark.size() &&
                 step.compare(step.size() - atOnceMark.size(), atOnceMark.size(), atOnceMark) == 0;
        if (atOnce)
            step.erase(step.size() - atOnceMark.size());
        std::istringstream in(step);
        std::string word;
        long a = 0, b = 0;
        double by = 0.0;
        if (step.front() == '(')
        {
            // "(T ms)": time passes, refreshes run or none.
            in >> word;
            h->advance(std::atof(word.c_str() + 1));
        }
        else if (step.rfind("made with ", 0) == 0)
        {
            const std::string text = step.substr(10);
            console();
            EXPECT_TRUE(send(x, text)) << text;
            // A value the box refused leaves the one before: the new box is not given it.
            const std::vector<std::string> said = console();
            if (std::any_of(said.begin(), said.end(), [](const std::string& entry)
                            { return entry.find(" refused") != std::string::npos; }))
                return;
            const std::string key = text.substr(0, text.find(' '));
            firstAttributes.erase(std::remove_if(firstAttributes.begin(), firstAttributes.end(),
                                                 [&key](const std::string& f)
                                                 { return f.substr(0, f.find(' ')) == key; }),
                                  firstAttributes.end());
            firstAttributes.push_back(text);
        }
        else if (in >> word >> a >> b && word == "resize")
        {
            host::resize_box(box(), static_cast<double>(a), static_cast<double>(b));
            shown = {static_cast<int>(a), static_cast<int>(b)};
            h->idle();
            // Past the full redraw that follows a change of size.
            if (!atOnce)
                h->advance(300);
        }
        else if (step == "filter toggle")
        {
            if (SpectrumBaseToolbar* t = gui->getToolbar(); t != nullptr && t->isVisible())
                click(t->getFilterButton());
        }
        else if (step == "mode chooser" || step == "optimisation chooser")
        {
            if (auto* t = dynamic_cast<ChooserToolbar*>(gui->getToolbar()); t != nullptr && t->isVisible())
                click(step == "mode chooser" ? t->getFirstChooser() : t->getSecondChooser());
        }
        else if (step == "envelope written and read")
        {
            const std::string file = std::string(MORVANE_PICTURE_OUTPUT) + "/driver-envelope.txt";
            EXPECT_TRUE(send(x, "writefilter " + file));
            EXPECT_TRUE(send(x, "readfilter " + file));
            h->idle();
        }
        else if (const auto at = step.find(" double click "); at != std::string::npos)
        {
            const auto p = point(step.substr(at + 14));
            mouse("mousedown", p, Left);
            mouse("mouseup", p, Left);
            mouse("mousedoubleclick", p, Left);
            h->idle();
        }
        else if (step.rfind("key ", 0) == 0 && std::istringstream(step) >> word >> a >> word >> b)
        {
            host::key(box(), a, b, 0);
            h->idle();
        }
        else if (step.rfind("wheel ", 0) == 0 || step.rfind("move ", 0) == 0 ||
                 step.rfind("leave ", 0) == 0 || step.rfind("enter ", 0) == 0)
        {
            // "wheel X,Y mods M by D", "move X,Y mods M", "enter X,Y mods M",
            // "leave X,Y mods M".
            std::istringstream words(step);
            std::string where;
            words >> word >> where >> word >> a >> word >> by;
            const auto p = point(where);
            if (step.front() == 'w')
                host::mousewheel(box(), p.x, p.y, a, 0.0, by);
            else
                mouse(step.front() == 'm'   ? "mousemove"
                      : step.front() == 'e' ? "mouseenter"
                                            : "mouseleave",
                      p, a);
            h->idle();
        }
        else if (const auto to = step.find(" to "); to != std::string::npos)
        {
            // "<what> X,Y to X,Y mods M in S": a press, S drags, a release.
            const auto from = point(step.substr(step.rfind(' ', to - 1) + 1));
            std::istringstream rest(step.substr(to + 4));
            std::string end;
            int drags = 0;
            rest >> end >> word >> a >> word >> drags;
            const auto p = point(end);
            mouse("mousedown", from, a);
            for (int i = 1; i <= drags; ++i)
                mouse("mousedrag", from + (p - from) * (static_cast<double>(i) / drags), a);
            mouse("mouseup", p, a);
            h->idle();
        }
        else
        {
            const bool given = give(x, step, n);
            EXPECT_TRUE(given) << "not a step: " << step;
            // A window's own repaint.
            if (step.rfind("displaywindow", 0) == 0 || step.rfind("domainruler ", 0) == 0)
                h->idle();
            // Lists, attributes and view texts are given to the new box too.
            if (given && kind != Kind::mixed)
                replay.push_back(step);
        }
    }

    // A line of steps written and played.
    void add(const std::string& line)
    {
        trail.push_back(line);
        play(line);
    }

    // Past the polling refresh, so the frame holds every list sent, and past the refresh of
    // a full redraw that came due meanwhile (250 ms after a new size); then the host's paint.
    void settled(MorvaneSt* b)
    {
        h->advance(130);
        for (int wait = 0; b->vh.dirty.load() != 0 && wait < 50; ++wait)
            h->advance(20);
        h->paint(boxOf(b));
    }

    // A box made at the sequence's size with these attributes.
    MorvaneSt* makeAt(const std::vector<std::string>& attributes, const std::string& name)
    {
        return reinterpret_cast<MorvaneSt*>(
            h->create("morvane", size.first, size.second, attributes, name));
    }

    // The lines so far, to play again.
    std::string steps() const
    {
        std::string s;
        for (const std::string& t : trail)
            s += "  " + t + "\n";
        return s;
    }

    // A new box made at the size the first line gives, with the attributes after it
    // ("<kind> box W H @name values @name values").
    void begin(const std::string& line)
    {
        std::istringstream in(line);
        std::string word;
        int w = 0, hh = 0;
        in >> word;
        kind = word == "pure" ? Kind::pure : word == "made" ? Kind::made : Kind::mixed;
        in >> word >> w >> hh;
        size = {w, hh};
        shown = size;
        pixelAndBack = std::getenv("MORVANE_PICTURE_PIXEL") != nullptr;
        madeWith.clear();
        while (in >> word)
        {
            if (word.front() == '@')
                madeWith.push_back(word.substr(1));
            else if (!madeWith.empty())
                madeWith.back() += " " + word;
        }
        trail = {line};
        replay.clear();
        firstAttributes.clear();
        n = 0;
        free(x);
        std::vector<std::string> attributes = created;
        attributes.insert(attributes.end(), madeWith.begin(), madeWith.end());
        x = makeAt(attributes, "box");
        ASSERT_NE(x, nullptr);
        gui = panelOf(x);
        settle(600);
    }

    // The picture after the step, against the same panel painted from nothing and by
    // JUCE alone, and after a refresh that finds nothing new; false (and the pictures
    // written) when they differ.
    bool check(const std::string& name)
    {
        ++stepsRun;
        const bool takenAtOnce = atOnce;
        if (atOnce)
        {
            // The main queue runs between the host's lines; no time passes.
            h->idle();
            h->paint(box());
        }
        else
            settled(x);
        atOnce = false;
        const juce::Image live = picture();
        ::testing::AssertionResult plain = samePicture(live, plainPaint(x), name + "-plain");
        ::testing::AssertionResult nothing = samePicture(live, fromNothing(), name);
        EXPECT_TRUE(plain) << "after\n" << steps();
        EXPECT_TRUE(nothing) << "after\n" << steps();
        if (!plain || !nothing)
            return false;
        // Nothing pending (the polling may be stopped): the views bring themselves in step
        // again and show the same.
        if (x->vh.dirty.load() != 0)
            return true;
        vectorhistory_set_dirty(&x->vh);
        vectorhistory_refresh(&x->vh);
        h->paint(box());
        ::testing::AssertionResult again = samePicture(picture(), live, name + "-refresh");
        EXPECT_TRUE(again) << "after\n" << steps();
        if (!again)
            return false;
        return takenAtOnce || !pixelAndBack || sameAfterAPixel(live, name);
    }

    // The box made a pixel wider and given its size back, past both layouts: the panel is
    // laid out anew and the resting pointer routed again, and the picture stays the one
    // the state gives, not one that depends on whether a layout ran since.
    bool sameAfterAPixel(const juce::Image& live, const std::string& name)
    {
        for (const int w : {shown.first + 1, shown.first})
        {
            host::resize_box(box(), static_cast<double>(w), static_cast<double>(shown.second));
            h->idle();
            h->advance(300);
        }
        settled(x);
        ::testing::AssertionResult same = samePicture(picture(), live, name + "-pixel");
        EXPECT_TRUE(same) << "after a pixel wider and back, after\n" << steps();
        return same;
    }

    // At the end of a sequence of attributes, view texts and lists alone: the picture of a
    // new box made with the "made with" attributes and given the rest.
    bool sameAsNewBox(const std::string& name)
    {
        if (kind == Kind::mixed)
            return true;
        std::vector<std::string> given = created;
        given.insert(given.end(), madeWith.begin(), madeWith.end());
        given.insert(given.end(), firstAttributes.begin(), firstAttributes.end());
        MorvaneSt* other = makeAt(given, "other");
        EXPECT_NE(other, nullptr);
        if (other == nullptr)
            return false;
        settle(other, 600);
        // The main queue served between messages, as the host does. Time passes after
        // lists and attributes (the views take new data, or are made again, at the refresh
        // that follows, and a view's automatic bounds then follow its data), none after
        // view texts: they come one after the other with no refresh between them.
        long next = 0;
        for (const std::string& s : replay)
        {
            give(other, s, next);
            h->idle();
            if (s.rfind("view ", 0) != 0)
                settled(other);
        }
        // Its first paint, the full redraw 250 ms later, its refresh.
        settle(other, 600);
        settled(other);
        settled(x);
        const ::testing::AssertionResult same =
            samePicture(picture(), picture(other), name + "-new-box");
        EXPECT_TRUE(same) << "after\n" << steps();
        free(other);
        return same;
    }

    const std::vector<std::string> created{"minfreq 2", "maxfreq 40"};
    Kind kind = Kind::mixed;
    std::pair<int, int> size;
    // The box's size now.
    std::pair<int, int> shown;
    // After each step the box is made a pixel wider and given its size back
    // (MORVANE_PICTURE_PIXEL).
    bool pixelAndBack = false;
    std::vector<std::string> trail;
    std::vector<std::string> replay;
    std::vector<std::string> firstAttributes;
    // The attributes the box was made with (its first line's).
    std::vector<std::string> madeWith;
    long n = 0;
    int stepsRun = 0;
    // The last step's picture is taken at once, before any refresh.
    bool atOnce = false;
};


} // namespace boxtest
