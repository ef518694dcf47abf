#pragma once

#include "trackdata/core/vost_container.h"

#include <gtest/gtest.h>

// A container for the length of a test.
struct Container
{
    Container() : c(vostContainer_new()) {}
    ~Container() { vostContainer_delete(c); }
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    VostContainerSt* c;
};

// Every cell is filled, knows where it sits and is held by the grid alone.
inline void expectGridAttached(const VostContainerSt* c)
{
    for (int b = 0; b < c->numBuffers; ++b)
        for (int t = 0; t < c->numTracks; ++t)
        {
            const VostTrackSt* track = vostContainer_getTrackByIndex(c, b, t);
            ASSERT_NE(track, nullptr) << b << "," << t;
            EXPECT_EQ(track->container, c);
            EXPECT_EQ(track->bufferIndex, b);
            EXPECT_EQ(track->trackIndex, t);
            EXPECT_EQ(track->refCount, 1);
        }
}
