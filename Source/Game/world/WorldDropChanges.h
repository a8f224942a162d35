// The drops this machine made or moved since the current network layer last sent them, by their
// network ids. Ids, not entities: a drop destroyed before the send is simply not found again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

class DynamicEntity;
class World;

struct WorldDropChanges
{
    // Each id at most once per list until the sender empties it.
    void NoteCreated(uint64_t id) { AddOnce(created, id); }
    void NoteMoved(uint64_t id) { AddOnce(moved, id); }
    void Clear()
    {
        created.clear();
        moved.clear();
    }

    std::vector<uint64_t> created;
    std::vector<uint64_t> moved;

private:
    static void AddOnce(std::vector<uint64_t>& ids, uint64_t id)
    {
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
};

// Notes the drop as moved when this machine tells the peers of its changes: a network game, the
// network send switch on and the drop this machine's player's.
void NoteDropMoved(World& world, const DynamicEntity& drop);
