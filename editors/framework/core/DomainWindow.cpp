/*
 * Does the arithmetic of a visible window over a data extent. moveTo is the base step that keeps
 * range equal to the distance between min and max, and the other operations add what they need of
 * zoom and transposition, which is normally the negated window start. They differ in which of
 * these they leave alone, so a caller that sets only the zoom must follow with zoomFromStart or
 * widenToZoom to move the window. The boolean results tell the holder whether there is something
 * to redraw.
 */
#include "editors/framework/core/DomainWindow.h"

#include "editors/framework/core/DralUtilities.h"

#include <cmath>
#include <limits>

namespace
{
// A value that single precision cannot hold (NaN, infinite or beyond its range).
bool invalidAsFloat(double v)
{
    return std::isnan(v) || std::isinf(v) ||
           std::abs(v) > static_cast<double>(std::numeric_limits<float>::max());
}
} // namespace

DomainWindow DomainWindow::whole(double length)
{
    DomainWindow w;
    w.extentMin = 0.0;
    w.extentMax = w.max = w.range = length;
    return w;
}

double DomainWindow::extentStart() const
{
    if (std::isnan(extentMin))
        return 0.0;
    return juce::jmin(extentMin, 0.0);
}

int DomainWindow::pixelOf(double value, double length) const
{
    // A window without length has no scale; answering 0 avoids the division. Otherwise, with
    // length 200, range 0.5 and min 1, the value 1.25 lands on pixel 400 * 0.25 = 100.
    if (range == 0.0)
        return 0;
    return DralUtilities::roundPixel(length / range * (value - min));
}

void DomainWindow::moveTo(double newMin, double newMax)
{
    min = newMin;
    max = newMax;
    range = std::abs(newMax - newMin);
}

bool DomainWindow::setExtent(double newMin, double newMax, bool keepWindow)
{
    const double oldMax = extentMax;
    extentMax = newMax;
    // Zero and negative ends are replaced too, and the comparison at the end sees the replaced
    // value: passing 0 twice reports a change at most the first time.
    if (invalidAsFloat(newMax) || newMax <= 0.0)
        extentMax = 1.1;
    extentMin = invalidAsFloat(newMin) ? 0.0 : newMin;
    if (!keepWindow)
    {
        moveTo(extentMin, extentMax);
        transposition = -extentMin;
        zoom = 1.0;
    }
    return !(extentMax == oldMax);
}

bool DomainWindow::showBounds(double newMin, double newMax)
{
    if (newMin == min && newMax == max)
        return false;
    frame(newMin, newMax);
    return true;
}

void DomainWindow::frame(double newMin, double newMax)
{
    moveTo(newMin, newMax);
    transposition = -min;
    // With extentMax 10, a window from 2 to 4 gives zoom 5 and transposition -2.
    zoom = extentMax / range;
}

bool DomainWindow::setStart(double x)
{
    if (x == min)
        return false;
    // Keeps the window length and the zoom. With extentMax 10 and range 4, x = 8 is held back to
    // 6, so the window is 6 to 10.
    const double start = juce::jmin(extentMax - range, x);
    moveTo(start, start + range);
    transposition = -start;
    return true;
}

bool DomainWindow::setEnd(double x)
{
    if (x == max)
        return false;
    moveTo(min, x);
    // Needs the new max, so it follows moveTo. The sum is the window length when the transposition
    // is the negated start: extentMax 10, transposition -2 and x = 7 give 10 / 5 = 2.
    zoom = extentMax / (max + transposition);
    return true;
}

bool DomainWindow::scrollTo(double start)
{
    // Set before the test, so the offset follows even when the window already stands there and the
    // result is false. Unlike setStart, the start is not held inside the extent.
    transposition = -start;
    const double end = range + start;
    if (start == min && end == max)
        return false;
    moveTo(start, end);
    return true;
}

bool DomainWindow::setZoom(double z)
{
    if (z == zoom)
        return false;
    zoom = juce::jmax(zoomFloor, z);
    return true;
}

void DomainWindow::stepZoom(int steps)
{
    // A step is relative to the current zoom: 50 steps from 2 give 2 + 50 * 0.004 = 2.2. At -500
    // steps or fewer the sum would be zero or negative, which the floor catches.
    zoom = juce::jmax(zoomFloor, zoom + steps * (zoom / 500.0));
}

void DomainWindow::keepZoomAboveFloor()
{
    zoom = juce::jmax(zoomFloor, zoom);
}

bool DomainWindow::zoomFromStart()
{
    // With extentMax 10, zoom 4 and min 3, the end is 5.5. The transposition is not touched.
    const double end = min + extentMax / zoom;
    if (!std::isnan(min) && end == max)
        return false;
    moveTo(min, end);
    return true;
}

void DomainWindow::widenToZoom()
{
    // Half the missing length goes on each side. Over an extent of 0 to 10 at zoom 2 the target
    // length is 5, so a window from 4 to 7 gets d = 1 and becomes 3 to 8.
    const double d = ((extentMax - extentMin) / zoom - range) * 0.5;
    moveTo(min - d, max + d);
}

void DomainWindow::slide(double s)
{
    moveTo(min - s, max - s);
    transposition = -min;
}

bool DomainWindow::fit()
{
    // Judged by the zoom alone: a window that was scrolled at zoom 1 stays where it is.
    if (zoom == 1.0)
        return false;
    zoom = 1.0;
    transposition = -extentMin;
    moveTo(extentMin, extentMax);
    return true;
}

bool DomainWindow::operator==(const DomainWindow& o) const
{
    return extentMin == o.extentMin && extentMax == o.extentMax && min == o.min &&
           max == o.max && range == o.range && zoom == o.zoom &&
           transposition == o.transposition && zooming == o.zooming;
}
