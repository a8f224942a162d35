// The running game's full world update: every manager of the world once a frame in its fixed
// order, with the ambient flyer and the gameplay music.
#include "Source/Game/app/Game.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/ai/TaskManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/hud/ActionMenu.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/FarmManager.h"
#include "Source/Game/lua/LuaGameScript.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/PrizeManager.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/Backgrounds.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/MiniMap.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/Random.h"
#include "core/SimpleVariant.h"
#include "core/UpdateTrace.h"

namespace
{
// The flyer flies this many rows above the horizon (a random choice within the range) ...
constexpr int32_t kFlyerRowsMin = 6;
constexpr int32_t kFlyerRowsMax = 9;
// ... and waits 5 to 25 seconds at an edge before crossing again.
constexpr float kFlyerWaitMin = 5.0f;
// The wait is kFlyerWaitMin plus this spread times a random fraction, so a fraction of 0.25 gives
// 5 + 20 * 0.25 = 10 seconds.
constexpr float kFlyerWaitSpread = 20.0f;
} // namespace

// Takes two frame times: raw goes to the script, prizes, events, quests, minimap and action menu,
// scaled to the world's simulation and animation. Weather needs both. When adding a manager,
// choose its clock as carefully as its place in the order.
void Game::UpdateWorld(float raw, float scaled)
{
    m_manaState.ClampIntoRange();
    UpdateTrace::Record("Mana", raw);
    if (m_skeletonOverlay.entity)
        UpdateFlyer(scaled);

    LuaGameScript::Instance()->Update(raw);
    PrizeManager::Instance()->Update(raw);
    GameObjectManager::Instance()->Update(scaled);
    Animator::Instance()->Update(scaled);
    SpineAnimator::Instance()->Update(scaled);
    m_world->Update(scaled);
    AIManager::Instance()->Update(scaled);
    MonstersManager::Instance()->Update(scaled);
    Weather::Instance()->Update(scaled, raw);
    Water::Update(scaled);
    TaskManager::Instance()->Update(scaled);
    Effecter::Instance()->Update(scaled);
    BlocksManager::Instance()->Update(scaled);
    // The quests update between the event list and the first-update mark, so on the first frame
    // they still run before the mark is made.
    EventsManager::Instance()->UpdateList(raw);
    QuestsManager::Instance()->Update(raw);
    EventsManager::Instance()->MarkFirstUpdate();
    Backgrounds::Instance()->Update(scaled);
    FarmManager::Instance()->Update(scaled);
    MiniMap::Instance()->Update(raw);
    // Asks only for an existing manager, so a world without one does not get it created here.
    if (FireManager* fire = FireManager::InstanceIfExists())
        fire->Update(scaled);
    // A true result from the menu's update means it is finished. It is dropped here, after its own
    // update has returned.
    if (m_actionMenu && m_actionMenu->Update(raw))
        m_actionMenu.Reset();
    UpdateGameplayMusic();
}

// Runs one crossing as a small state machine: choose a height, wait, fly, then turn round at an
// edge and begin again.
void Game::UpdateFlyer(float scaled)
{
    SkeletonOverlay& flyer = m_skeletonOverlay;
    const float cell = static_cast<float>(m_world->GetCellSize());
    // A height of exactly 0 means that none is chosen yet. The edge branch below sets it back to
    // 0, so the next call picks a new height and speed while the flyer still waits.
    if (flyer.point.y == 0.0f)
    {
        flyer.point.y =
            cell * static_cast<float>(m_world->GetHorizonRow() - Random::Range(kFlyerRowsMin, kFlyerRowsMax));
        // Gives 50 to 100 percent of the base speed.
        flyer.speedFactor = 0.5f + 0.5f * Random::Float();
    }
    flyer.wait -= scaled;
    if (flyer.wait > 0.0f)
        return;
    // Only the animation is skipped underground or out of view. The movement below goes on, so the
    // flyer still reaches the edge.
    if (!LevelConfig::Instance()->Has("params/underground") && Frustum::Instance()->IsPointVisible(flyer.point))
        flyer.entity->Update(scaled, true);
    flyer.point.x += flyer.speed * scaled * flyer.speedFactor;
    if (flyer.point.x < 0.0f || flyer.point.x > static_cast<float>(m_world->GetWidth()) * cell)
    {
        flyer.speed = -flyer.speed;
        flyer.point.y = 0.0f;
        flyer.wait = kFlyerWaitMin + kFlyerWaitSpread * Random::Float();
    }
}

void Game::UpdateGameplayMusic()
{
    UpdateTrace::Record("GameplayMusic", 0.0f);
    // A wave's start sound holds the gameplay music back. The key is built once: building it
    // allocates, and this runs every frame.
    static const HashString s_waveSoundKey("monsters_wave_sound_play");
    if (Blackboard::GetValue(s_waveSoundKey).AsBool(false))
        return;
    // Phases 0, 1 and 5 count as day and 2, 3 and 4 as night. With another value the current music
    // is left alone.
    const int32_t phase = m_world->GetDayPhase();
    const bool day = phase == 0 || phase == 1 || phase == 5;
    const bool night = phase == 2 || phase == 3 || phase == 4;
    if (!day && !night)
        return;
    // Slot 0 holds the day track and slot 1 the night track. When the phase changes sides, the
    // other slot is not playing, so the code below switches tracks; a track that has ended is
    // started again the same way.
    Ref<SoundInstance>& music = m_ambientSounds[day ? 0 : 1];
    if (music && music->IsPlaying())
        return;
    StopAmbientSounds();
    m_ambientSounds[day ? 0 : 1] =
        Sounds::Instance()->Play(String(day ? "day_gameplay" : "night_gameplay"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
}
