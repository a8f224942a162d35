// The running game's answers to the portals: the colony's mana, the floating text of a charge,
// the event log's notice of a found chunk and the end of the level through the exit portal.
#include "Source/Game/app/Game.h"
#include "Source/Game/app/GameHostServices.h"
#include "Source/Game/buildings/IPortalHost.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/PortalChunkFoundEvent.h"

namespace
{
class GamePortalHost final : public IPortalHost
{
public:
    float GetMana() const override { return GetColonyMana(); }
    void AddMana(float delta) override { AddColonyMana(delta); }
    void ShowFloatingText(const vec2f& position, const std::string& icon, float iconSize,
                          const std::string& text) override
    {
        // The floating text draws its icon at its own size.
        (void)iconSize;
        ShowColonyFloatingText(position, icon, text);
    }
    // The HUD has no in-game hint object yet; it comes with the HUD's hints.
    bool HasHintPanel() const override { return false; }
    void SetHint(const vec2i& cell, const CellRect& rect, const std::u16string& text) override
    {
        (void)cell;
        (void)rect;
        (void)text;
    }
    void AddChunkFoundEvent(const vec2i& cell) override
    {
        if (EventsManager* events = EventsManager::InstanceIfExists())
            events->AddEvent(new PortalChunkFoundEvent(cell));
    }
    void OnLevelPortalUsed() override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ShowPortalExit();
    }
};

GamePortalHost s_portalHost;
// The portals reach the game through this host from program start on.
[[maybe_unused]] const bool kPortalHostInstalled = (IPortalHost::Set(&s_portalHost), true);
} // namespace
