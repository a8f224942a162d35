// The running game's answers to the elf mine tables: the operator's speech bubble, its walk to the
// table and the camera's glide to a found deposit.
#include "Source/Game/app/Game.h"
#include "Source/Game/buildings/IElfMineTableHost.h"
#include "Source/Game/creatures/ICommonTargetBehaviour.h"
#include "Source/Game/hud/UISpeakerBehaviour.h"
#include "Source/Game/objects/GameObject.h"

namespace
{
template <class T>
T* FirstBehaviourOf(GameObject& object)
{
    for (GameBehaviour* behaviour : object.GetBehaviours())
        if (auto* found = dynamic_cast<T*>(behaviour))
            return found;
    return nullptr;
}

class GameElfMineTableHost final : public IElfMineTableHost
{
public:
    bool Say(GameObject& speaker, const String& text, bool force) override
    {
        UISpeakerBehaviour* bubble = FirstBehaviourOf<UISpeakerBehaviour>(speaker);
        if (!bubble || (bubble->GetCurrent() != -1 && !force))
            return false;
        bubble->Say(text);
        return true;
    }
    void SetTargetCell(GameObject& creature, const CellPos& cell) override
    {
        if (ICommonTargetBehaviour* target = FirstBehaviourOf<ICommonTargetBehaviour>(creature))
            target->SetTarget(cell);
    }
    void ScrollCameraToCell(const CellPos& cell) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ScrollCameraToCell(cell, true);
    }
};

GameElfMineTableHost s_elfMineTableHost;
// The tables reach the game through this host from program start on.
[[maybe_unused]] const bool kElfMineTableHostInstalled = (IElfMineTableHost::Set(&s_elfMineTableHost), true);
} // namespace
