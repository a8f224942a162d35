// The jobs the dwarves of one assignment pass found within reach (a cell beside the job to stand
// in), kept for the dwarves after them: every free dwarf asks it of every open job, and the answer
// reads only the world's cells as long as the dwarf passes no extra rules of its own and asks
// nothing about diving helmets. A kept answer holds while the world stays as it was: until the
// pass ends or a step forgets the cell answers (PathCellAnswers::Forget: a job put on hold marks
// its cell, for one).
#pragma once

#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/PathCellAnswers.h"

#include <cstdint>
#include <vector>

class World;

class JobReachMemo
{
public:
    // Opens the memo for one pass on the world (null: none opened). A scope inside another one
    // leaves the outer one in charge.
    class Scope
    {
    public:
        explicit Scope(const World* world)
        {
            State& state = t_state;
            if (!world || state.world)
                return;
            state.world = world;
            if (++state.pass == 0)
            {
                // The pass count wrapped: an old entry could pass for one of this pass.
                state.entries.clear();
                state.pass = 1;
            }
            m_opened = true;
        }
        ~Scope()
        {
            if (m_opened)
                t_state.world = nullptr;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool m_opened = false;
    };

    // Whether a dwarf of the open pass on this world found the job within reach since the cell
    // answers were last forgotten.
    static bool Knows(const CharTask& job, const World* world)
    {
        const State& state = t_state;
        if (!world || state.world != world || job.listIndex >= state.entries.size())
            return false;
        const Entry& entry = state.entries[job.listIndex];
        return entry.job == &job && entry.cell == job.GetCell() && entry.stamp == Stamp(state);
    }
    // Notes that the job is within reach (nothing outside an open pass on this world).
    static void Keep(const CharTask& job, const World* world)
    {
        State& state = t_state;
        // The list's places are small numbers; a larger one is not kept.
        constexpr uint32_t kMostPlaces = 1u << 20;
        if (!world || state.world != world || job.listIndex >= kMostPlaces)
            return;
        if (job.listIndex >= state.entries.size())
            state.entries.resize(static_cast<size_t>(job.listIndex) + 1);
        state.entries[job.listIndex] = {&job, job.GetCell(), Stamp(state)};
    }

private:
    // One job's note by its place in the job manager's list (a stale place is only a miss: the
    // entry names its job and the cell it was found for, so that a job made in the pass where a
    // removed one lay is not taken for it).
    struct Entry
    {
        const CharTask* job = nullptr;
        CellPos cell;
        uint64_t stamp = 0;
    };
    struct State
    {
        const World* world = nullptr;
        uint32_t pass = 0;
        // Kept from pass to pass, so that a steady game allocates nothing here.
        std::vector<Entry> entries;
    };
    static uint64_t Stamp(const State& state)
    {
        return (static_cast<uint64_t>(state.pass) << 32) | PathCellAnswers::ForgetCount();
    }
    static thread_local State t_state;
};

inline thread_local JobReachMemo::State JobReachMemo::t_state;
