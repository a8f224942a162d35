// The running game's role tests, camera glides, screen effects, HUD notifications, ticker events
// and the reaction to a lost connection of the second network layer.
#include "Source/Game/app/Game.h"

#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/menus/ShopDialog.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/quests/Notify.h"
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/quests/Seasons.h"
#include "Source/Game/render/AniSineOutMove.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/saves/Profile.h"
#include "core/GlobalEvents.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"

// ---- Role tests ----

bool Game::IsTouchDevice() const { return GameSettings::IsTouchDevice(); }

// ---- Camera ----

void Game::CloseInventoryDialog()
{
    if (Dialog* inventory = m_screens.Slot(kSlotInventory).Get())
        inventory->Hide();
}

void Game::ScrollCameraTo(const vec2f& point, bool force)
{
    if (!m_world)
        return;
    if (!force && Frustum::Instance()->IsPointVisible(point))
        return;
    const vec2f before = m_world->GetCameraOffset();
    const vec2f& view = m_world->GetViewSize();
    m_world->SetCameraOffset(view.x * 0.5f - point.x, view.y * 0.5f - point.y);
    const vec2f after = m_world->GetCameraOffset();
    m_cameraAnimation.AddAnimation(new AniSineOutMove(before - after, vec2f(0.0f, 0.0f), kCameraGlideTime), 0.0f,
                                   false);
}

void Game::ScrollCameraToCell(const CellPos& cell, bool force)
{
    if (!m_world)
        return;
    if (!force && Frustum::Instance()->IsCellVisible(vec2i(cell.x, cell.y)))
        return;
    const float size = static_cast<float>(m_world->GetCellSize());
    ScrollCameraTo(
        vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f), true);
}

// ---- Screen effects ----

void Game::SetupScreenEffects()
{
    m_uiEmitter.reset(engParticleManager::Instance()->GetEmitter("screen_touch"));
    CharLevels::Instance()->RefreshHud();
    if (m_hud)
        m_hud->UpdateCharTimer(-1);
    Render::Instance()->ResetLayerFlags();
    Messager::Instance()->SetCategoryMask(16);
    m_skeletonOverlay.entity =
        SpineAnimator::Instance()->CreateEntity(HashString(IsHalloweenSeason() ? "bats" : "bird"), 1);
    if (m_skeletonOverlay.entity)
    {
        m_skeletonOverlay.entity->SetAnimationByName(String("fly_forw"), true);
        // Its drawer refers to it from the first frame it shows in.
        m_skeletonOverlay.entity->ReserveRefs(2);
        m_skeletonOverlay.speed = 150.0f;
    }
}

// ---- Notifications ----

void Game::PostHudNotify(void (FastPanelDialog::*function)(), float delay, bool replace)
{
    NotifyManager::Instance()->Add(Ref<INotify>(new Notify<FastPanelDialog>(m_hud.Get(), function, delay)), replace);
}

void Game::NotifyDwarfListChanged() { PostHudNotify(&FastPanelDialog::UpdateDwarfList, 2.0f, true); }

void Game::NotifyMoneyChanged()
{
    PostHudNotify(&FastPanelDialog::UpdateMoney, 0.0f, false);
    if (auto* shop = dynamic_cast<ShopDialog*>(m_screens.Slot(kSlotShop).Get()))
        NotifyManager::Instance()->Add(Ref<INotify>(new Notify<ShopDialog>(shop, &ShopDialog::UpdateMoney, 0.0f)),
                                       false);
}

void Game::NotifyQuestCountChanged() { PostHudNotify(&FastPanelDialog::UpdateQuestCount, 0.0f, false); }

void Game::NotifyPopulationChanged() { PostHudNotify(&FastPanelDialog::UpdatePopulation, 0.0f, false); }

void Game::NotifyCharHIcons(Worker* worker)
{
    if (m_hud && worker && m_hud->GetSubPanel() == worker)
        PostHudNotify(&FastPanelDialog::UpdateCharHIcons, 0.0f, false);
}

void Game::NotifyCharFIcons(Worker* worker)
{
    if (m_hud && worker && m_hud->GetSubPanel() == worker)
        PostHudNotify(&FastPanelDialog::UpdateCharFIcons, 0.0f, false);
}

// ---- Tickers ----

namespace
{
// The event names are made at start: a name made at each tick would allocate in that frame.
const HashString kFiveSecondsEvent("FiveSecondsTicker");
const HashString kFifteenSecondsEvent("FifteenSecondsTicker");
const HashString kMinuteEvent("MinuteTicker");
} // namespace

void Game::OnFiveSecondsTick() { SendGlobalEvent(kFiveSecondsEvent); }
void Game::OnFifteenSecondsTick() { SendGlobalEvent(kFifteenSecondsEvent); }
void Game::OnMinuteTick() { SendGlobalEvent(kMinuteEvent); }

// ---- Network ----

void Game::LeaveNetworkGame()
{
    if (HLK_Client* client = HLK_Client::Instance(); client && !client->IsDismissed())
    {
        client->SetDismissed(true);
        // The player's own world comes back when the network world was not ready. Stand-in: the
        // world's ready flag comes with the world's set-up, and until a network world can replace
        // the own one, the own world stays.
    }
    if (m_screens.GetScreenState() == kScreenNetworkEndStatistics)
        return;
    FadeOutWaitScreen(0.0f, 3.0f, true);
    CloseDialogsAboveBottom();
    ShowStartDialog();
    if (m_hud)
    {
        m_hud->UpdateExpBars();
        m_hud->m_dragEnabled = 1;
    }
    SetNetworkMode(kNetworkAlone);
}
