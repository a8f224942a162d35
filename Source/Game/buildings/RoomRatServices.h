// What the rooms' rat timer asks of the rats, which live above the buildings: the comfort (in
// percent) below which a room counts down, the wait a room must stay below it, and the wait of a
// room given the nests around its box. The rat species installs them at program start; without
// them a room waits the plain 600 s below a comfort of 0, that is never.
#pragma once

class BBox;

struct RoomRatServices
{
    static constexpr float kDefaultWaitTime = 600.0f;

    float (*minSpawnComfort)() = nullptr;
    float (*waitTimeForComfort)() = nullptr;
    float (*nestWaitTime)(const BBox& roomBox) = nullptr;

    static RoomRatServices& Get()
    {
        static RoomRatServices s_services;
        return s_services;
    }
    float MinSpawnComfort() const { return minSpawnComfort ? minSpawnComfort() : 0.0f; }
    float WaitTimeForComfort() const { return waitTimeForComfort ? waitTimeForComfort() : kDefaultWaitTime; }
    float NestWaitTime(const BBox& roomBox) const
    {
        return nestWaitTime ? nestWaitTime(roomBox) : WaitTimeForComfort();
    }
};
