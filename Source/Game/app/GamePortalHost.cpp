// The running game's answers to the portals: the colony's mana, the floating text of a charge,
// the event log's notice of a found chunk and the end of the level through the exit portal.
#include "Source/Game/app/Game.h"
#include "Source/Game/buildings/IPortalHost.h"
#include "Source/Game/hud/FlyAwayer.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/PortalChunkFoundEvent.h"

#include <cmath>

namespace
{
// A floating text lives this long at most (its flight ends it sooner).
constexpr float kPortalTextLifetime = 20.0f;

class GamePortalHost final : public IPortalHost
{
public:
    float GetMana() const override
    {
        const Game* game = Game::InstanceIfExists();
        return game ? game->GetMana() : 0.0f;
    }
    void AddMana(float delta) override
    {
        // The pool counts whole points.
        if (Game* game = Game::InstanceIfExists())
            game->AddMana(static_cast<int32_t>(std::lround(delta)));
    }
    void ShowFloatingText(const vec2f& position, const std::string& icon, float iconSize,
                          const std::string& text) override
    {
        // The floating text draws its icon at its own size.
        (void)iconSize;
        Game* game = Game::InstanceIfExists();
        if (!game)
            return;
        Ref<FlyAwayer> floating(new FlyAwayer(String(text), kPortalTextLifetime));
        floating->SetStart(position, String(icon), true, true);
        game->GetFlyAwayTexts().push_back(floating);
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
