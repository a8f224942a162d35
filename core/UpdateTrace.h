// A record of the per-frame updates that ran, in order, with the frame time each got. Off unless
// a test of a frame's order switches it on; recording then costs one test of a flag.
#pragma once

#include <string>
#include <vector>

namespace UpdateTrace
{
struct Entry
{
    std::string name;
    float dt = 0.0f;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// Empties the record and starts recording.
void Start();
// Stops recording and hands over what was recorded.
std::vector<Entry> Stop();
bool IsOn();
// Appends the update when recording is on.
void Record(const char* name, float dt);
} // namespace UpdateTrace
