// The domain window of a container: the extent of its data, the part of it in view, the
// zoom and the offset (transposition) the views draw with, and the arithmetic that moves
// them. A plain value: its holders add the redraws and notices that follow a move.
#pragma once

#include "editors/framework/core/DralInterfaces.h"

class DomainWindow
{
public:
    // The zoom floor: 0.01 as stored in single precision.
    static constexpr double zoomFloor = static_cast<double>(0.01f);

    double extentMin = 0.0, extentMax = 1.0;
    double min = 0.0, max = 0.0, range = 0.0;
    double zoom = 1.0;
    double transposition = 0.0;
    bool zooming = false;

    // The whole of [0, length], unzoomed.
    static DomainWindow whole(double length);

    // Length of the extent counted from 0, or from its start when that is below 0.
    double extent() const { return extentMin < 0.0 ? extentMax - extentMin : extentMax; }
    // Start of the extent, never above 0 (0 when unknown).
    double extentStart() const;

    // Domain value at a pixel of a view `length` pixels long, and back.
    double valueAt(double pixel, double length) const { return pixel / (length / range) + min; }
    int pixelOf(double value, double length) const;

    // The window alone.
    void moveTo(double newMin, double newMax);
    // New data extent; extents single precision cannot hold become [0, 1.1]. Unless the
    // window is kept, it spans the new extent unzoomed. True when the extent's end changed.
    bool setExtent(double newMin, double newMax, bool keepWindow);
    // The window [newMin, newMax] with its offset and zoom; false when it is there already.
    bool showBounds(double newMin, double newMax);
    // The same without the check.
    void frame(double newMin, double newMax);
    // The window of the same length starting at x (no further than the extent allows).
    bool setStart(double x);
    // The window's end at x, the start kept; the zoom follows.
    bool setEnd(double x);
    // Scrolled to start: the offset follows; true when the window moved.
    bool scrollTo(double start);
    // Zoom and offset alone; false when the zoom is already z.
    bool setZoom(double z);
    // Zoom by steps of 1/500 of itself, never below the floor.
    void stepZoom(int steps);
    void keepZoomAboveFloor();
    // The window from its start over the extent at the current zoom; false when unmoved.
    bool zoomFromStart();
    // The window widened (or narrowed) about its centre to the current zoom.
    void widenToZoom();
    // The window and the offset moved back by s.
    void slide(double s);
    // Unzoomed over the whole extent; false when already unzoomed.
    bool fit();

    bool operator==(const DomainWindow& o) const;
    bool operator!=(const DomainWindow& o) const { return !(*this == o); }
};

// Answers the domain and zoom questions of the views, rulers and scroll bars from a domain
// window. Its writes leave the window where it is: a holder whose window moves overrides them.
class DomainWindowHolder : public virtual DomainWindowOwner
{
public:
    // The window the answers come from: the held one unless a holder answers from another.
    virtual const DomainWindow& domainWindow() { return window; }

    double getTransposition() final { return domainWindow().transposition; }
    double getZoom() final { return domainWindow().zoom; }
    bool isZooming() final { return domainWindow().zooming; }
    double getRange() final { return domainWindow().extent(); }
    double getRangeMax() final { return domainWindow().extentMax; }
    double getHMin() final { return domainWindow().extentMin; }
    double getDomainMin() final { return domainWindow().min; }
    double getDomainMax() final { return domainWindow().max; }
    double getDomainRange() final { return domainWindow().range; }
    double getVisibleMin() override { return domainWindow().min; }
    double getVisibleMax() override { return domainWindow().max; }

    void setZoom(double) override {}
    void setRangeMax(double) override {}
    void setDomainBounds(double, double) override {}
    void incrementXZoomFixedPoint(int, int) override {}
    void setZooming(bool, bool) override {}
    void setDefaultZoom(bool) override {}

protected:
    DomainWindow window;
};
