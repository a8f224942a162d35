// Loading saves: the slot with its header and backups, one world file record by record with its
// version gates, the mana gained while the game was not running, and the header of a world file
// from the time before slot headers.
#include "Source/Game/app/Game.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/WorldFileSections.h"
#include "Source/Game/app/WorldManagers.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/DwarfSpawner.h"
#include "Source/Game/dwarves/HeroStatuesShopBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/items/DynamicEntityNotify.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/net/HLK_Saves.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/saves/SaveWriter.h"
#include "Source/Game/world/BackgroundBlocksRender.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "framework/engBaseObject.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"
#include "framework/engLog.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

namespace
{
// More quick-slot names or saved pairs than this are taken for a damaged file.
constexpr int32_t kMaxListEntries = 100000;

void LogLoadError(const char* text) { engLog::Instance()->Write(engLogMessage(engLogError, std::string_view(text))); }

int64_t DayNumber(int64_t day, int64_t month, int64_t year, int64_t firstYear)
{
    const int64_t years = year - firstYear;
    if (month >= 1)
        return day + 365 * years + 31 * month -
               static_cast<int64_t>(std::trunc(0.4 * static_cast<double>(month) + 2.3)) + years / 4;
    return day + 365 * years + (firstYear + year - 1) / 4;
}

SaveMoment Now()
{
    EngineDate date;
    EngineTime time;
    if (IEngine* engine = engGetEngine())
    {
        engine->GetDate(&date);
        engine->GetTime(&time);
    }
    SaveMoment now;
    now.date = {static_cast<uint32_t>(date.month) | (static_cast<uint32_t>(date.day) << 16),
                static_cast<uint32_t>(date.year) | (static_cast<uint32_t>(date.weekday) << 16)};
    now.time = static_cast<uint32_t>(time.seconds) | (static_cast<uint32_t>(time.minutes) << 8) |
               (static_cast<uint32_t>(time.hours) << 16);
    return now;
}
} // namespace

int64_t SecondsBetween(const SaveMoment& a, const SaveMoment& b)
{
    const auto day = [](const SaveMoment& m) { return static_cast<int64_t>(m.date[0] >> 16); };
    const auto month = [](const SaveMoment& m) { return static_cast<int64_t>(m.date[0] & 0xFF); };
    const auto year = [](const SaveMoment& m) { return static_cast<int64_t>(m.date[1] & 0xFFFF); };
    const auto hour = [](const SaveMoment& m) { return static_cast<int64_t>((m.time >> 16) & 0xFF); };
    const auto minute = [](const SaveMoment& m) { return static_cast<int64_t>((m.time >> 8) & 0xFF); };
    const auto second = [](const SaveMoment& m) { return static_cast<int64_t>(m.time & 0xFF); };
    const int64_t firstYear = std::min(year(a), year(b));
    const int64_t days =
        DayNumber(day(a), month(a), year(a), firstYear) - DayNumber(day(b), month(b), year(b), firstYear);
    return ((days * 24 + (hour(a) - hour(b))) * 60 + (minute(a) - minute(b))) * 60 + (second(a) - second(b));
}

void Game::LogWarning(const char* text)
{
    engLog::Instance()->Write(engLogMessage(engLogWarning, std::string_view(text)));
}

void Game::CreateLoadedWorldManagers()
{
    // Each replaces the previous world's instance, in the loaded world's order: later ones may
    // read earlier ones when they are built.
    WorldManagers::Make(WorldManagers::Start::kLoadedWorld, WorldManagers::Stage::kWorld);
    m_aiManager = AIManager::Instance();
    // A log that was switched off takes the loaded world's events again.
    EventsManager::Instance()->SetEnabled(true);
    TutorialDialog::ResetAll();
    if (m_hud)
        m_hud->RemoveObjectHints();
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->StopAll();
}

void Game::ApplyGraphicsQuality()
{
    ++m_graphicsQualityApplied;
    // The dwarves that fell in the biome lie down again where the world starts.
    Worker::ReapplyFallenDwarves();
}

bool Game::LoadGame(const std::string& path)
{
    // A save being written ends first: the file read is the one it puts in place.
    WaitForSaves();
    m_screenOverlays.clear();
    StopAmbientSounds();
    engFile file(path, engFile::kReadAll);
    if (!file.IsOpen())
        return false;
    int32_t version = 0, level = 0;
    float playTime = 0.0f;
    if (!FileUtils::ReadInt(file, version) || !FileUtils::ReadInt(file, level) ||
        !FileUtils::ReadFloat32(file, playTime))
        return false;
    FileUtils::LoadVersionScope scope(version);
    m_currentLevel = level;
    m_playTime = playTime;
    LevelConfig* level4 = new LevelConfig();
    if (!level4->LoadState(file, level) || level4->IsSessionMode0())
        return false;
    if (!LevelPrism::Instance()->Load(file))
        return false;
    // The previous world's saved objects go with it: the file brings its own (none before the
    // object section existed), and they would otherwise stand beside them twice.
    GameObjectManager::Instance()->RemoveSavedObjects();
    // The dwarves are saved by their manager, not with the objects: those of the world read over
    // leave with it, before their managers are replaced.
    if (AIManager* previous = AIManager::InstanceIfExists())
        previous->DeleteWorkers();
    CreateLoadedWorldManagers();
    // The third layer of blocks is drawn by a behaviour of its own, which a world made by the
    // generator has already. Made here, before the saved objects are read, it may draw an id that
    // one of theirs holds too (a new process counts ids from the start): the saved children name
    // the saved parents, which the object section prefers, and it puts the next id back to the
    // saved one, so that a loaded world saved again unchanged gives the same file.
    GameObjectManager::Instance()->GetOrCreateSingleton(new BackgroundBlocksRender(), String(), false);
    // The dwarf spawner plans again from the dwarves the file brings.
    DwarfSpawner::StartInScene();
    // The pointer icons over drops not found yet (nothing of theirs is saved).
    GameObjectManager::Instance()->GetOrCreateSingleton(new DynamicEntityNotify(), String(), false);
    if (!m_world->LoadState(file))
    {
        LogLoadError("Game::LoadGame: world can`t be loaded.");
        m_world->ClearContents();
        return false;
    }
    Reciper::Instance()->Init();
    if (!WorldManagers::Load(file, version))
        return false;
    if (version >= SaveVersion::kWorldGameObjects && !GameObjectManager::Instance()->LoadState(file))
        return false;
    if (!m_manaState.LoadState(file, version))
        return false;
    RefreshMaxMana();

    SaveMoment saved;
    uint8_t clock[3] = {};
    if (!FileUtils::ReadRaw32(file, saved.date[0]) || !FileUtils::ReadRaw32(file, saved.date[1]) ||
        !file.ReadBytes(clock, 3))
        return false;
    saved.time = clock[0] | (static_cast<uint32_t>(clock[1]) << 8) | (static_cast<uint32_t>(clock[2]) << 16);
    ApplyOfflineMana(SecondsBetween(Now(), saved));

    ResetInventorySelection();
    if (m_hud)
        m_hud->Reset();
    int32_t names = 0;
    if (!FileUtils::ReadInt(file, names) || names < 0 || names > kMaxListEntries ||
        !FileUtils::CountFits(file, names, 4))
        return false;
    for (int32_t i = 0; i < names; ++i)
    {
        std::string name;
        if (!FileUtils::ReadString(file, name))
            return false;
        if (i < FastPanelDialog::kSlotCount && m_hud)
            if (const VoduvResource* resource = VoduvResource::FindByName(HashString(String(name.c_str()))))
                m_hud->SetSlot(i, resource->index);
    }
    if (version >= SaveVersion::kWorldSavedList)
    {
        int32_t pairs = 0;
        if (!FileUtils::ReadInt(file, pairs) || pairs < 0 || pairs > kMaxListEntries ||
            !FileUtils::CountFits(file, pairs, 8))
            return false;
        std::vector<std::pair<int32_t, int32_t>> list(static_cast<size_t>(pairs));
        for (auto& [first, second] : list)
            if (!FileUtils::ReadInt(file, first) || !FileUtils::ReadInt(file, second))
                return false;
        m_savedList = std::move(list);
    }
    if (version >= SaveVersion::kWorldSiegeMode)
    {
        int32_t siege = 0;
        if (!FileUtils::ReadInt(file, siege))
            return false;
        SetSiegeMode(siege, true);
        if (m_hud)
            m_hud->ShowModeIndicator(GetSiegeMode() == 1);
    }
    if (version >= SaveVersion::kWorldClock)
    {
        float clockSeconds = 0.0f;
        if (!FileUtils::ReadFloat32(file, clockSeconds))
            return false;
        WorldClock = clockSeconds;
    }
    if (version >= SaveVersion::kWorldTutorials && !WorldFileSections::ReadTutorials(file))
        return false;
    if (!WorldFileSections::ReadAchievementStats(file))
        return false;
    int32_t end = 0;
    FileUtils::ReadInt(file, end);
    Reciper::Instance()->RepairAfterLoad();
    // The loaded objects carry the file's network ids.
    EnemyManager::Instance()->SortRegistry();
    // The statue shop came back with the saved objects; a file from before it existed gets a new one.
    HeroStatuesShopBehaviour::StartInScene();
    // The HUD's marks list holds the signs of the loaded world.
    if (m_hud)
    {
        m_hud->RebuildMarksList();
        m_hud->UpdateMarksList();
    }
    return true;
}

bool Game::LoadMultiplayerWorld()
{
    Worker::ResetFurnitureUpgradeCount();
    const HLK_Server* server = HLK_Server::Instance();
    if (!server)
        return false;
    m_start.SetNetworkWorldReady(false);
    if (!LoadGame(HLK_Saves::GetSlotFolder(server->GetSlot()) + "mpgame.sav"))
        return false;
    // The chat window's first showing comes with the chat.
    Helper::Instance()->HideAll();
    SetSiegeMode(0, false);
    SetNetworkMode(kNetworkSecondLayer);
    if (m_hud)
        m_hud->RemoveObjectHints();
    ApplyGraphicsQuality();
    m_start.SetNetworkWorldReady(true);
    return true;
}

bool Game::ReadOldSaveHeader(const std::string& path, GameSaveHeader& header)
{
    engFile file(path, engFile::kReadAll);
    int32_t version = 0, ignored = 0;
    if (!file.IsOpen() || !FileUtils::ReadInt(file, version))
        return false;
    FileUtils::LoadVersionScope scope(version);
    if (!FileUtils::ReadInt(file, ignored) || !FileUtils::ReadInt(file, ignored))
        return false;
    LevelConfig* config = LevelConfig::Instance();
    if (!config->LoadState(file, 1))
        return false;
    const int32_t slot = header.slot;
    header = *config->GetHeader();
    header.slot = slot;
    header.FixOpenedLevel();
    return true;
}

namespace
{
// Loads path, else path + ".bak" when path is missing, cut or damaged (the file layer's rule,
// which logs the fallback). A backup that loaded is told on screen, and the save writer keeps it
// as it is at the next save of path, which would otherwise turn the damaged file into the backup.
bool LoadWithBackup(const std::string& path, const std::function<bool(const std::string&)>& load)
{
    std::u16string loaded;
    const bool ok = engFileSys::Instance()->LoadWithBackup(
        Utf8ToWideString(path),
        [&](const std::u16string& name) {
            loaded = name;
            return load(WideToUtf8String(name));
        },
        "Game::LoadSlot");
    if (ok && loaded != Utf8ToWideString(path))
    {
        SaveWriter::Instance()->KeepBackupOf(path);
        const size_t slash = path.find_last_of('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        Messager::AddMessage(String(("The save file '" + name + "' is damaged: its backup was loaded.").c_str()), -1);
    }
    return ok;
}
} // namespace

bool Game::LoadSlot(bool interactive, int32_t level)
{
    WaitForSaves();
    // A single game's own world: no client game stays set up.
    m_start.SetNetworkWorldReady(false);
    Helper::Instance()->HideAll();
    new LevelConfig();
    const int32_t slot = Profile::Instance()->GetCurrentSlot();
    if (!GameSaves::HasSlot(slot))
    {
        if (level != -1)
            m_currentLevel = level;
        return false;
    }
    const std::string folder = GameSaves::GetSlotFolder(slot);
    GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    header->slot = slot;
    const auto readHeader = [&](const std::string& path) {
        engFile file(path, engFile::kReadAll);
        return file.IsOpen() && header->Read(file);
    };
    if (!LoadWithBackup(folder + GameSaves::kHeaderName, readHeader))
        ReadOldSaveHeader(folder + "game1.sav", *header);
    const std::u16string name = header->name;
    const bool campaign = header->customWorld == 0;
    int32_t openedLevel = -1;
    int32_t chosen = level;
    if (campaign)
    {
        openedLevel = header->openedLevel;
        if (chosen == -1)
            chosen = header->levelNumber;
        if (chosen < 1 || chosen > 6)
            chosen = 1;
    }
    SetNetworkMode(header->networkMode);
    // A custom world is saved as "game1.sav" (its header chooses no level): it loads from there.
    const int32_t number = campaign ? chosen : 1;
    const std::string world =
        folder + (header->networkMode == 0 ? "game" + std::to_string(number) + ".sav" : std::string("biome.sav"));
    if (!LoadWithBackup(world, [this](const std::string& path) { return LoadGame(path); }))
    {
        WorldManagers::ResetForNewColony();
        // Nothing is saved into this slot (which would replace the slot and its backups) until a
        // world was started or loaded cleanly.
        m_start.SetFailedSlot(true);
        Messager::AddMessage(String("ERROR: Save file is corrupted."), -1);
        if (interactive)
            ShowSaveCorruptDialog();
        return false;
    }
    if (interactive)
        ApplyGraphicsQuality();
    if (level != -1)
        m_currentLevel = level;
    GameSaveHeader* loaded = LevelConfig::Instance()->GetHeader();
    loaded->name = name;
    if (campaign)
    {
        if (openedLevel != -1)
            loaded->openedLevel = openedLevel;
        if (level != -1)
            loaded->levelNumber = level;
    }
    m_start.SetFailedSlot(false);
    OnWorldStarted();
    if (interactive)
        OnWorldReady();
    // Play opens on the loaded world's view, also when the main menu loaded it.
    if (m_world)
        m_cameraBeforeMenu = m_world->GetCameraOffset();
    return true;
}
