// The job morvane-host runs without arguments (see host/README.md).
#pragma once

#include "host/runtime.h"

#include <functional>
#include <ostream>
#include <string>

namespace host
{

// The picture of the box at the end of the job, in the working folder.
inline constexpr const char* default_job_picture = "morvane-main.png";

// Sample `frame` (at 200 frames per second) of channel `channel` of the
// built-in test signal.
float default_job_sample(int channel, long frame);

// Feeds the test signal to the box, 1200 frames of 8 channels: before frame
// i, wait_until(i) runs the host until that frame is due (in real or virtual
// time); before frame 600 (3 s) the envelope is drawn on the filter view of a
// 640 x 360 box. What the outlets send goes to the outlet listener and is not
// kept.
void play_default_job(object* box, const std::function<void(long frame)>& wait_until);

// Looks for the morvane bundle next to the program and in the build tree's
// box folder; empty when there is none.
std::string find_default_bundle(const std::string& program);

// Loads the bundle, runs box "a" on the test signal in real time and writes
// the outlet lines to out; answers the exit status.
int run_default_job(const std::string& program, std::ostream& out, std::ostream& err);

} // namespace host
