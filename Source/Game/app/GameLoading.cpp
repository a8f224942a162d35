// The running game's loading sequence, one step a frame (logo, workshop downloads, the game's
// data files, the user interface, the profile and the world of the last game), and the stand-ins
// of the world start, slot loading, saving and the start menu that it calls.
#include "Source/Game/app/Game.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/menus/LoadingDialog.h"
#include "Source/Game/menus/LogoDialog.h"
#include "Source/Game/menus/StartDialog.h"
#include "Source/Game/net/HLK_Listener.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/DRM_Workshop.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/Random.h"
#include "framework/engFileSys.h"
#include "framework/engLog.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// The start menu shows the world this many rows above the horizon.
constexpr int32_t kMenuRowsAboveHorizon = 7;
// The registry flag of the creatures that the start menu drops.
constexpr uint32_t kMenuDroppedCreatures = 0x8000;
// The draw layers the start menu switches off.
constexpr int32_t kMenuHiddenLayers[] = {14, 96, 98};

void LogStep(const char* text) { engLog::Instance()->WriteText(text); }

} // namespace

void Game::RunLoadingStep()
{
    switch (m_start.GetLoadingStep())
    {
    case -4:
        if (!m_logoDialog)
        {
            m_logoDialog = new LogoDialog();
            m_logoDialog->Show();
        }
        else if (m_logoDialog->IsClosed())
        {
            m_logoDialog->SetShown(false);
            m_logoDialog.Reset();
            m_start.SetLoadingStep(-3);
        }
        break;
    case -3:
    {
        m_loadingDialog = new LoadingDialog();
        m_loadingDialog->Show();
        m_loadingDialog->SetPhase(LoadingDialog::kPhaseMods);
        m_start.SetLoadingStep(-2);
        m_workshopDownloads.Clear();
        // The answer comes through the store's callback pump; a game gone by then takes none.
        std::weak_ptr<int> alive = m_aliveToken;
        DRM_Workshop::QuerySubscribedItems([this, alive](const DRM_Workshop::Items& items) {
            if (alive.expired())
                return;
            m_workshopDownloads.GetRecords() = items;
            m_start.AdvanceLoadingStep(1);
        });
        break;
    }
    case -2: break;
    case -1:
    {
        const float progress = DRM_Workshop::UpdateDownloads(m_workshopDownloads.GetRecords());
        if (m_loadingDialog)
            m_loadingDialog->SetProgress(progress * 100.0f);
        if (progress >= 1.0f)
            m_start.SetLoadingStep(0);
        break;
    }
    case 0:
        ModSystem::ClearModList();
        ModSystem::LoadDefaultData();
        m_start.SetDownloadPhase(0);
        if (m_loadingDialog)
            m_loadingDialog->SetPhase(LoadingDialog::kPhaseData);
        LogStep("Loading resources...");
        m_start.AdvanceLoadingStep(1);
        break;
    case 1:
        m_world->LoadVoduvResources(String("data/voduv_resources.xml"));
        LogStep("Loading recipes...");
        m_start.AdvanceLoadingStep(1);
        break;
    case 2:
        m_world->LoadRecipes(String("data/recipes.xml"));
        LogStep("Loading items...");
        m_start.AdvanceLoadingStep(1);
        break;
    case 3:
        m_world->LoadItems(String("data/items.xml"));
        LogStep("Loading blocks...");
        m_start.AdvanceLoadingStep(1);
        break;
    case 4:
        m_world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        LogStep("Loading images...");
        m_start.AdvanceLoadingStep(1);
        break;
    case 5:
        m_world->LoadMasks(String("data/masks.xml"));
        LogStep("Loading extra...");
        m_start.AdvanceLoadingStep(1);
        break;
    case 6:
        m_world->LoadImages();
        LogStep("Loading helpers...");
        m_start.AdvanceLoadingStep(1);
        break;
    case 7:
        m_world->InitServices();
        LogStep("Initializing UI...");
        m_start.AdvanceLoadingStep(1);
        break;
    case 8:
        SetupScreenEffects();
        LogStep("Load profile..");
        m_start.AdvanceLoadingStep(1);
        break;
    case 9:
        LoadProfile();
        m_start.AdvanceLoadingStep(1);
        break;
    case 10: LoadWorldOfLastGame(); break;
    case 11:
        OnWorldStarted();
        LogStep("Start game..");
        m_start.AdvanceLoadingStep(1);
        break;
    case 12:
        if (m_hud)
            m_hud->Show();
        // The jobs of a loaded world are the player's orders, read from the save a moment ago.
        ShowStartMenu(m_start.IsWorldFromSlot());
        m_start.AdvanceLoadingStep(1);
        break;
    case 13:
        m_start.SetLoading(0);
        if (m_loadingDialog)
        {
            m_loadingDialog->SetShown(false);
            m_loadingDialog.Reset();
        }
        FadeOutWaitScreen(0.0f, 2.0f, false);
        HLK_Listener::CreateInstance();
        m_start.AdvanceLoadingStep(1);
        break;
    default: break;
    }
}

void Game::LoadWorldOfLastGame()
{
    ConvertOldSaves();
    m_start.SetWorldFromSlot(false);
    if (GameSaves::HasSlot(Profile::Instance()->GetCurrentSlot()))
    {
        LogStep("Loading gamesave..");
        if (LoadSlot(false, -1))
        {
            m_start.SetWorldFromSlot(true);
            QuestsManager::Instance()->RefreshQuestList();
            m_start.AdvanceLoadingStep(1);
        }
        else
        {
            LogStep("Error loading game save, file corrupt..");
            m_start.SetFailedSlot(true);
            m_start.AdvanceLoadingStep(2);
        }
    }
    else
    {
        LogStep("Generate new map..");
        StartLevel(true, false);
        m_start.AdvanceLoadingStep(2);
    }
    LevelConfig::Instance()->CreateSeaObjects();
    LogStep("Post loading..");
}

void Game::UpdateLoadingWindows(float raw)
{
    if (m_logoDialog)
        m_logoDialog->Update(raw);
    if (m_loadingDialog)
    {
        if (!m_start.IsDownloadPhase())
            m_loadingDialog->SetProgress(static_cast<float>(m_start.GetLoadingStep()) * 100.0f /
                                         static_cast<float>(kLoadingStepCount));
        m_loadingDialog->Update(raw);
    }
    Messager::Instance()->Update(raw);
}

void Game::StartNewGameInFreeSlot()
{
    const int32_t broken = Profile::Instance()->GetCurrentSlot();
    const int32_t slot = GameSaves::FindFreeSlot();
    Profile::Instance()->SetCurrentSlot(slot);
    // The player sees the slots numbered from 1, as their folders are ("slot1" for the first):
    // the screen and the log name them so.
    const std::string brokenNumber = std::to_string(broken + 1);
    std::string text;
    if (slot < 0)
    {
        text = "Save slot " + brokenNumber +
               " could not be loaded (its save and its backup are damaged) and is kept as it is. Every slot is "
               "taken: the new game cannot be saved.";
        CoreServices::Log(CoreServices::kError, "Save slot " + brokenNumber +
                                                    " could not be loaded and is kept; every save slot is taken, so "
                                                    "the new game has no slot to be saved in");
    }
    else
    {
        const std::string number = std::to_string(slot + 1);
        text = "Save slot " + brokenNumber +
               " could not be loaded (its save and its backup are damaged) and is kept as it is. The new game is "
               "saved in slot " +
               number + ".";
        CoreServices::Log(CoreServices::kInfo, "Save slot " + brokenNumber +
                                                   " could not be loaded and is kept; a new game starts in save slot " +
                                                   number + " ('" + GameSaves::GetSlotFolder(slot) + "')");
    }
    StartLevel(true, false);
    // Play opens on the new world's start, where its generator put the camera.
    m_cameraBeforeMenu = m_world->GetCameraOffset();
    Messager::AddMessage(String(text.c_str()), -1);
}

void Game::ShowStartMenu(bool keepJobs)
{
    Sounds* sounds = Sounds::Instance();
    if (!m_menuSound || !m_menuSound->IsPlaying())
    {
        sounds->StopAll();
        m_menuSound = sounds->Play(String("menu"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
    }
    // A slot that failed to load is kept: the menu opens over a new game in a free slot.
    if (m_start.HasFailedSlot())
        StartNewGameInFreeSlot();
    m_startDialog = new StartDialog();
    m_startDialog->Show();
    m_startDialog->SetStateTag(m_screens.GetScreenState());
    m_screens.SetScreenState(kScreenStartDialog);
    if (m_hud)
        m_hud->SetShown(false);
    const float cell = static_cast<float>(m_world->GetCellSize());
    m_world->UpdateView();
    m_cameraBeforeMenu = m_world->GetCameraOffset();
    m_world->CenterCameraAt(vec2f(static_cast<float>(Random::Range(0, m_world->GetWidth())) * cell,
                                  static_cast<float>(m_world->GetHorizonRow() - kMenuRowsAboveHorizon) * cell));
    m_menuDrift = Random::Range(0, 1) == 0 ? -1 : 1;
    // The world behind the menu is paused: its flagged creatures go, no dwarf stays under
    // control and no job is left to hand out, except the loaded jobs that keepJobs keeps.
    m_screens.SetPaused(1);
    MonstersManager::Instance()->DropFlaggedCreatures(kMenuDroppedCreatures);
    if (m_aiManager)
        m_aiManager->ResetForStartMenu(keepJobs);
    Profile::Instance()->SetStartMenuFlag(true);
    Render* render = Render::Instance();
    for (int32_t layer : kMenuHiddenLayers)
        render->SetLayerDisabled(layer, true);
}
