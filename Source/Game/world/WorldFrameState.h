// What the world's frame update keeps between frames: blinking markers, resource glows and the
// resource markers of the map view with their timers, the looping sounds tied to cells, the
// once-a-second timer of the placed entities, the cells that show an effect while in view, the
// drops waiting for the network.
#pragma once

#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/world/WorldDropChanges.h"
#include "Source/Game/world/WorldEffectSpots.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class DynamicEntity;
class engParticleEmitterRef;

// A marker that blinks a number of times.
struct WorldBlinkMarker
{
    vec2f position;
    float timeLeft = 0.0f;
    int32_t blinksLeft = 0;
    uint8_t flag = 0;
};

// A "res_glow" emitter at a cell, with the mark its request sets each frame.
struct WorldResourceGlow
{
    int32_t x = 0;
    int32_t y = 0;
    std::unique_ptr<engParticleEmitterRef> emitter;
    uint8_t requested = 0;
};

// A cluster of resource blocks for the map view.
struct WorldResourceMarker
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t blockIndex = 0;
    int32_t resourceIndex = 0;
    int32_t cells = 0;
    uint8_t removed = 0;
};

// A cell of a grid row that the resource-marker scan counts: its column, the slot of its
// resource and the block that yields it.
struct WorldResourceCell
{
    int32_t x = 0;
    int32_t slot = 0;
    int32_t blockIndex = 0;
};

// A looping sound tied to a cell.
struct WorldSoundAnchor
{
    int32_t x = 0;
    int32_t y = 0;
    Ref<SoundInstance> sound;
    uint8_t release = 0;
};

// The lists one block's crash fills: the entities and resources it drops and the values of the
// quest events it reports.
struct WorldCrashLists
{
    std::vector<DynamicEntity*> droppedEntities;
    std::vector<int32_t> droppedResources;
    std::vector<int32_t> reportValues;
};

struct WorldFrameState
{
    WorldFrameState();
    ~WorldFrameState();
    WorldFrameState(const WorldFrameState&) = delete;
    WorldFrameState& operator=(const WorldFrameState&) = delete;

    std::vector<WorldBlinkMarker> blinkMarkers;
    std::vector<WorldResourceGlow> resourceGlows;
    // A new glow may be made only while this is at most 0.
    float glowCooldown = 0.0f;
    // Counts down to the next resource-marker scan.
    float resourceMarkerTimer = 0.0f;
    std::vector<WorldResourceMarker> resourceMarkers;
    std::vector<WorldSoundAnchor> soundAnchors;
    WorldEffectSpots effectSpots;
    // Runs down each frame; the placed entities get their once-a-second call when it reaches 0.
    float oneSecondTimer = 0.0f;
    // The clusters of a band of the resource-marker scan: a row for each square of the band, a
    // slot in it for each resource (kept so that a scan allocates nothing once warm).
    std::vector<WorldResourceMarker> bandClusters;
    // Per block index of the scan: the slot of the resource it yields when it has "resource",
    // else the slot count. The slots are the resources the block types yield, in order.
    std::vector<int32_t> blockResources;
    std::vector<int32_t> slotResources;
    // The counted cells of one grid row.
    std::vector<WorldResourceCell> rowResources;
    // The thinning's buckets of 5 x 5 cells: the first marker of each bucket and the next marker
    // of the same bucket (-1 ends a list), and the near markers of one marker.
    std::vector<int32_t> bucketHeads;
    std::vector<int32_t> bucketNext;
    std::vector<int32_t> nearMarkers;
    // The drops made and moved on this machine since the current network layer's last send.
    WorldDropChanges dropChanges;
    // Set once the breaking cell's effect could not be started (no such effect among the data
    // files): later breaks skip it rather than search the data folders and warn on every break.
    bool breakEffectMissing = false;
    // The crash lists by nesting depth (a crash breaks the blocks that cannot stand without its
    // block from inside), kept with their storage; crashDepth counts the crashes running.
    std::vector<std::unique_ptr<WorldCrashLists>> crashLists;
    size_t crashDepth = 0;
};
