// The pictures of the transport devices: the rail and its end stop, the trolley, the trolley
// switch in its three directions, the elevator's shaft and platform parts and the digging machine.
#pragma once

#include "tools/picturegen/ItemPictures.h"
#include "tools/picturegen/Pictures.h"

#include <vector>

namespace picturegen
{
inline const uint8_t kIron[3] = {120, 124, 132};
inline const uint8_t kDarkIron[3] = {60, 62, 70};
inline const uint8_t kBrass[3] = {196, 160, 70};

// 60 × 60: a rail on sleepers along the bottom of the cell.
inline Picture Rail()
{
    Picture p(60, 60);
    for (int x = 4; x < 60; x += 14)
        Fill(p, x, 50, 8, 8, kDarkTimber, 31);
    Fill(p, 0, 46, 60, 5, kIron, 32, 0.05);
    return p;
}

// 60 × 60: a bridge piece, planks on a beam across the top of the cell.
inline Picture BridgePiece()
{
    Picture p(60, 60);
    for (int x = 0; x < 60; x += 12)
        Fill(p, x + 1, 0, 10, 10, kTimber, 47 + x);
    Fill(p, 0, 10, 60, 6, kDarkTimber, 48);
    return p;
}

// 60 × 60: a buffer stop at the right end of a rail run.
inline Picture RailEnd()
{
    Picture p(60, 60);
    Fill(p, 40, 22, 10, 28, kTimber, 33);
    Fill(p, 30, 26, 12, 8, kDarkIron, 34);
    Frame(p, 40, 22, 10, 28, kDarkTimber);
    return p;
}

// 60 × 60: an open trolley box on two wheels.
inline Picture Trolley()
{
    Picture p(60, 60);
    Fill(p, 6, 18, 48, 26, kIron, 35);
    Frame(p, 6, 18, 48, 26, kDarkIron);
    for (int cx : {16, 44})
        for (int y = 40; y < 56; ++y)
            for (int x = cx - 8; x < cx + 8; ++x)
                if ((x - cx) * (x - cx) + (y - 48) * (y - 48) <= 49)
                    p.Set(x, y, kDarkIron[0], kDarkIron[1], kDarkIron[2]);
    return p;
}

// 60 × 60: a lever post; the lever points up (0), left (1) or right (2).
inline Picture Switch(int direction)
{
    Picture p(60, 60);
    Fill(p, 26, 34, 8, 22, kTimber, 36);
    const int dx = direction == 1 ? -1 : (direction == 2 ? 1 : 0);
    for (int i = 0; i < 22; ++i)
    {
        const int x = 30 + dx * i / 2;
        const int y = 34 - i;
        for (int w = -2; w <= 2; ++w)
            if (x + w >= 0 && x + w < 60)
                p.Set(x + w, y, kBrass[0], kBrass[1], kBrass[2]);
    }
    return p;
}

// 60 × 60: the top wheel house of the elevator.
inline Picture ElevatorTop()
{
    Picture p(60, 60);
    Fill(p, 4, 10, 52, 46, kTimber, 37);
    Frame(p, 4, 10, 52, 46, kDarkTimber);
    for (int y = 18; y < 48; ++y)
        for (int x = 14; x < 46; ++x)
            if ((x - 30) * (x - 30) + (y - 33) * (y - 33) <= 196)
                p.Set(x, y, kIron[0], kIron[1], kIron[2]);
    return p;
}

// 60 × 60: a shaft segment, two posts with the belt between them.
inline Picture ShaftSegment()
{
    Picture p(60, 60);
    Fill(p, 6, 0, 6, 60, kDarkTimber, 38);
    Fill(p, 48, 0, 6, 60, kDarkTimber, 39);
    Fill(p, 20, 0, 3, 60, kIron, 40, 0.05);
    Fill(p, 37, 0, 3, 60, kIron, 41, 0.05);
    return p;
}

// 60 × 12: the crossbeam between two shaft segments.
inline Picture ShaftJoint()
{
    Picture p(60, 12);
    Fill(p, 0, 2, 60, 8, kTimber, 42);
    return p;
}

// 60 × 20: the back and the front part of a platform.
inline Picture PlatformPart(bool front)
{
    Picture p(60, 20);
    Fill(p, 2, front ? 10 : 4, 56, front ? 10 : 8, front ? kTimber : kDarkTimber, front ? 43 : 44);
    return p;
}

// 128 × 110: the digging machine, a cab on tracks with an auger in front.
inline Picture DigMachine()
{
    Picture p(128, 110);
    Fill(p, 10, 30, 70, 50, kBrass, 45);
    Frame(p, 10, 30, 70, 50, kDarkIron);
    Fill(p, 6, 80, 100, 22, kDarkIron, 46);
    for (int i = 0; i < 40; ++i)
        for (int h = -12 + i / 4; h <= 12 - i / 4; ++h)
            p.Set(80 + i, 55 + h, kIron[0], kIron[1], kIron[2]);
    return p;
}

inline std::vector<Output> DeviceOutputs()
{
    return {
        {"gfx/level_tiles/rail.png", Rail(), {}},
        {"gfx/level_tiles/rail_end.png", RailEnd(), {}},
        {"gfx/level_tiles/bridge.png", BridgePiece(), {}},
        {"gfx/items/trolley.png", Trolley(), {}},
        {"gfx/items/trolley_switch.png", Switch(0), {}},
        {"gfx/items/trolley_switch_left.png", Switch(1), {}},
        {"gfx/items/trolley_switch_right.png", Switch(2), {}},
        {"gfx/items/elevator.png", ElevatorTop(), {}},
        {"gfx/items/elevator_shaft.png", ShaftSegment(), {}},
        {"gfx/items/elevator_joint.png", ShaftJoint(), {}},
        {"gfx/items/elevator_platform_back.png", PlatformPart(false), {}},
        {"gfx/items/elevator_platform_front.png", PlatformPart(true), {}},
        {"gfx/items/dig_machine.png", DigMachine(), {}},
    };
}
} // namespace picturegen
