// The bookkeeping that a dwarf job and a dropped resource share while the colony works on them:
// when they became inactive, who was sent, who claimed them and who must leave them alone.
#pragma once

#include <cstdint>
#include <vector>

class AI;
class Worker;

struct TaskAttributes
{
    // The world clock at which the job last became inactive.
    float inactiveSince = 0.0f;
    // Set when a dwarf collecting for this build job found no way to the stock.
    uint8_t collectBlocked = 0;
    // 1 while the job may be handed out; 0 while it is on hold.
    uint8_t active = 1;
    // The dwarf sent for it, or none (not owned).
    Worker* worker = nullptr;
    // On a dropped resource, the carrier creature whose collect run has taken it (not owned).
    AI* claimer = nullptr;
    // Emptied (not freed) whenever the job's dwarf aborts it.
    std::vector<int32_t> claims;
    // On a dropped resource, the dwarves that must not collect it; a job's list is emptied when
    // no usable access path reaches it.
    std::vector<int32_t> scratch;
};
