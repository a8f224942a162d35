// What the elf mine table asks of the folders above the buildings: its operator's speech bubble,
// the operator's walk beside the table, and the camera's glide to a found deposit. The running
// game installs a host; without one the operator stays silent and still and the camera stays.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/BaseString.h"

class GameObject;

class IElfMineTableHost
{
public:
    // Shows the text over the speaker when its speech bubble is silent, or always when forced;
    // false when it has no bubble or the bubble is busy.
    virtual bool Say(GameObject& speaker, const String& text, bool force) = 0;
    // Sends the creature to the cell through its target behaviour, when it has one.
    virtual void SetTargetCell(GameObject& creature, const CellPos& cell) = 0;
    virtual void ScrollCameraToCell(const CellPos& cell) = 0;

    static void Set(IElfMineTableHost* host) { s_host = host; }
    static IElfMineTableHost* Get() { return s_host; }

protected:
    ~IElfMineTableHost() = default;

private:
    static inline IElfMineTableHost* s_host = nullptr;
};
