// Where the job system's refusals reach the player: a hint at a cell and an on-screen message. The
// HUD installs its display here; until one does, refusals show nothing.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <string>

class IJobHints
{
public:
    // Seconds a refusal hint stays.
    static constexpr float kHintSeconds = 3.0f;

    // The localised text of the key, its "%1" replaced by the argument when one is given, shown
    // under the name "Help" at the centre of the cell for kHintSeconds.
    virtual void ShowCellHint(const std::string& key, const CellPos& cell, const std::string& argument) = 0;
    // An on-screen message of the id and category, in UTF-8.
    virtual void ShowMessage(const std::string& text, int32_t id, int32_t category) = 0;
    // The respawn countdown in whole seconds; -1 hides it. The HUD has no countdown display yet:
    // by default nothing shows.
    virtual void ShowRespawnCountdown(int32_t seconds) { (void)seconds; }

    static void Install(IJobHints* hints) { s_installed = hints; }
    static IJobHints* Get() { return s_installed; }

protected:
    ~IJobHints() = default;

private:
    static inline IJobHints* s_installed = nullptr;
};
