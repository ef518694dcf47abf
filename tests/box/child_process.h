// The box's tests run parts of themselves in child processes with the shared
// test support's helpers.
#pragma once

#include "testing/process/child_process.h"

namespace boxtest
{
using namespace testproc;
} // namespace boxtest
