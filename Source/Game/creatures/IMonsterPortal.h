// The monster portals that the highland waves drive: how long since the player found them,
// whether they take part, their room, and the requests to release and to close.
#pragma once

#include <cstdint>
#include <vector>

class GameObject;

class IMonsterPortal
{
public:
    virtual ~IMonsterPortal() = default;

    // Seconds of the game clock since the portal was discovered.
    virtual float GetAge() const = 0;
    // Discovered, and standing on an explored cell.
    virtual bool IsActive() const = 0;
    virtual void MarkDiscovered() = 0;
    // How many more creatures the portal can hold now.
    virtual int32_t GetFreePlaces() const = 0;
    // Opens the portal and queues count creatures: the first after firstDelay seconds, each
    // later one interval seconds after the one before.
    virtual void Request(int32_t count, float firstDelay, float interval) = 0;
    // Ends the request: part of the released creatures go to the area's colony, the rest leave.
    virtual void Close() = 0;
    // Cells within which another portal counts as this one's neighbour.
    virtual int32_t GetNeighbourDistance() const = 0;

    // Every portal of the live objects of the scene, in object order: the object itself when it is
    // one, then its behaviours that are.
    static void CollectAll(std::vector<IMonsterPortal*>& out);
    // Every portal among the behaviours of the object and, depth first, of its children.
    static void CollectInHierarchy(const GameObject* object, std::vector<IMonsterPortal*>& out);
};
