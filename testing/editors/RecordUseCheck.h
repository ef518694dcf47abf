#pragma once

#include "testing/editors/RecordUse.h"

#include <gtest/gtest.h>

// After a test: every misuse count of the fake data at zero; a failure names the count.
template <typename Data> void expectCleanRecordUse(const Data& data)
{
    for (const RecordUseCount& c : data.recordMisuse())
        EXPECT_EQ(c.count, 0) << c.name;
}
