// The pictures of the colony's room furniture: the totem (its item picture and the pieces of its
// skeleton), the three ladder segments, and the pieces of the bed's skeleton with its name sign.
#pragma once

#include "tools/picturegen/ItemPictures.h"
#include "tools/picturegen/Pictures.h"
#include "tools/picturegen/SkeletonPictures.h"

#include <vector>

namespace picturegen
{
// w × h: two rails with rungs every 10 rows; the top segment starts with a rung, the bottom one
// ends with feet.
inline Picture LadderSegment(int w, int h, bool top, bool bottom)
{
    Picture p(w, h);
    Fill(p, 6, 0, 5, h, kTimber, 31);
    Fill(p, w - 11, 0, 5, h, kTimber, 32);
    for (int y = top ? 2 : 6; y < h - 2; y += 10)
        Fill(p, 6, y, w - 12, 3, kDarkTimber, 33 + y);
    if (bottom)
    {
        Fill(p, 4, h - 4, 9, 4, kDarkTimber, 40);
        Fill(p, w - 13, h - 4, 9, 4, kDarkTimber, 41);
    }
    return p;
}

// 30 × 80: a carved pole with a face and a crest.
inline Picture TotemPole()
{
    Picture p(30, 80);
    Fill(p, 5, 10, 20, 70, kTimber, 51);
    Frame(p, 5, 10, 20, 70, kDarkTimber);
    const uint8_t crest[3] = {200, 70, 40};
    Fill(p, 0, 0, 30, 12, crest, 52, 0.2);
    Frame(p, 0, 0, 30, 12, kDarkTimber);
    const uint8_t eye[3] = {250, 235, 180};
    Fill(p, 9, 22, 4, 4, eye, 53, 0.0);
    Fill(p, 17, 22, 4, 4, eye, 54, 0.0);
    Fill(p, 10, 34, 10, 3, kDarkTimber, 55, 0.0);
    for (int y = 46; y < 78; y += 8)
        Fill(p, 5, y, 20, 2, kDarkTimber, 56 + y, 0.0);
    return p;
}

inline std::vector<Output> RoomOutputs()
{
    const uint8_t blanket[3] = {60, 90, 170};
    const uint8_t blanketEdge[3] = {30, 45, 100};
    const uint8_t paper[3] = {235, 225, 190};
    Picture frame(56, 24);
    Fill(frame, 0, 8, 56, 12, kTimber, 61);
    Fill(frame, 0, 0, 6, 24, kDarkTimber, 62);
    Fill(frame, 50, 4, 6, 20, kDarkTimber, 63);
    Fill(frame, 8, 4, 12, 6, paper, 64, 0.05);
    Fill(frame, 20, 4, 30, 7, blanket, 65);
    Frame(frame, 20, 4, 30, 7, blanketEdge);
    Picture sign(20, 10);
    Fill(sign, 0, 0, 20, 10, paper, 66, 0.05);
    Frame(sign, 0, 0, 20, 10, kDarkTimber);
    return {
        {"gfx/items/totem.png", TotemPole(), {}},
        {"gfx/items/ladder_top.png", LadderSegment(40, 40, true, false), {}},
        {"gfx/items/ladder_middle.png", LadderSegment(40, 40, false, false), {}},
        {"gfx/items/ladder_bottom.png", LadderSegment(40, 40, false, true), {}},
        {"gfx/spine/totem/pole.png", TotemPole(), {}},
        {"gfx/spine/bed/frame.png", frame, {}},
        {"gfx/spine/bed/sign.png", sign, {}},
    };
}
} // namespace picturegen
