// Saving the running game: the slot header "info", the world file and the player profile. Every
// file is written through NAME.tmp and replaces NAME (the old one kept as NAME.bak) only when it
// was written completely, so a full disk or a crash never leaves a cut-short save.
#include "Source/Game/app/Game.h"

#include "Source/Game/app/WorldManagers.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Saves.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/saves/GameSaveBuffer.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/saves/SaveWriter.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "framework/engDateTime.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

#include <bit>
#include <climits>
#include <cstdint>

namespace
{
bool WriteFloat(IByteStream& stream, float value)
{
    return FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(value));
}

// The states in which the game holds no world worth saving: the start menu, a new game, the level
// choice, the custom game and the slot choice.
bool IsUnsavedState(int32_t state)
{
    return state == Game::kScreenStartDialog || state == Game::kScreenInitial || state == Game::kScreenLevelChoice ||
           state == Game::kScreenCustomGame || state == Game::kScreenSlots;
}

// A failed save is an error, so that the running game's log keeps it (it drops warnings); the
// file layer's line before it gives the system's reason.
bool Saved(engFileSys::SaveResult result, const std::string& path)
{
    switch (result)
    {
    case engFileSys::SaveResult::kSaved: return true;
    case engFileSys::SaveResult::kNotOpened:
        CoreServices::Log(CoreServices::kError, "Cannot create '" + path + ".tmp'; the save is kept as it was");
        break;
    case engFileSys::SaveResult::kNotWritten:
        CoreServices::Log(CoreServices::kError, "Cannot write '" + path + "'; the save is kept as it was");
        break;
    case engFileSys::SaveResult::kNotReplaced:
        CoreServices::Log(CoreServices::kError, "Cannot replace '" + path + "'; the save is kept as it was");
        break;
    }
    return false;
}

// The file name alone, for the player.
std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A date record (month, 0, day, year, weekday, 0) and a time record (seconds, minutes, hours).
bool WriteDateTime(IByteStream& stream)
{
    engDateTime now;
    now.Now();
    uint8_t record[11] = {};
    record[0] = static_cast<uint8_t>(now.GetMonth());
    record[2] = static_cast<uint8_t>(now.GetDay());
    record[3] = static_cast<uint8_t>(now.GetDay() >> 8);
    record[4] = static_cast<uint8_t>(now.GetYear());
    record[5] = static_cast<uint8_t>(now.GetYear() >> 8);
    record[6] = static_cast<uint8_t>(now.GetWeekday());
    record[8] = static_cast<uint8_t>(now.GetSeconds());
    record[9] = static_cast<uint8_t>(now.GetMinutes());
    record[10] = static_cast<uint8_t>(now.GetHours());
    return stream.WriteBytes(record, sizeof(record));
}
} // namespace

bool Game::SaveGame()
{
    ++m_saveCount;
    if (IsUnsavedState(m_screens.GetScreenState()) || m_screens.GetScreenState() == kScreenYesNo)
        return false;
    // In a networked game only the machine that runs the server saves.
    const HLK_Client* client = HLK_Client::Instance();
    if ((m_networkMode != kNetworkAlone && !HLK_Server::Instance()) ||
        (client && !client->IsDismissed() && !HasNetworkServer()))
        return false;
    if (HLK_Server* server = HLK_Server::Instance())
    {
        // The server's world goes to its own save slot, then each player's file and the server's.
        if (!HLK_Saves::MakeSlotFolder(server->GetSlot()))
        {
            CoreServices::Log(CoreServices::kError, "The multiplayer save slot's folder cannot be made");
            return false;
        }
        SaveWriter* writer = SaveWriter::Instance();
        writer->Wait();
        const bool worldMade = SaveWorld(HLK_Saves::GetSlotFolder(server->GetSlot()) + "mpgame.sav", false, false);
        writer->Start();
        server->SavePlayers();
        server->SaveServerState();
        if (!worldMade && !m_start.IsLoading())
        {
            Messager::AddMessage(String("ERROR: The game could not be saved."), -1);
            return false;
        }
        return true;
    }
    const int32_t slot = Profile::Instance()->GetCurrentSlot();
    if (slot < 0)
        return false;
    // A slot that failed to load keeps its files (and their .bak) until a world was started or
    // loaded cleanly: saving over it would replace the only copies of the player's game.
    if (HasFailedSlot())
    {
        CoreServices::Log(CoreServices::kInfo, "The current save slot failed to load; the game is not saved into it");
        return false;
    }
    const std::string folder = GameSaves::GetSlotFolder(slot);
    // The records are put together now; the writer's worker writes the files in this order
    // (header, world, profile) while the frames go on. A save still being written ends first.
    SaveWriter* writer = SaveWriter::Instance();
    writer->Wait();
    GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    bool headerMade = false;
    if (header)
    {
        header->playTime = m_playTime;
        header->networkMode = m_networkMode;
        const std::string path = folder + GameSaves::kHeaderName;
        headerMade = header->Write(writer->Add(path));
        if (!headerMade)
        {
            writer->DropLast();
            CoreServices::Log(CoreServices::kError,
                              "Cannot put the slot header '" + path + "' together; the save is kept as it was");
        }
    }
    const int32_t number = !header ? 1 : header->customWorld != 0 ? 1 : header->levelNumber;
    const bool worldMade = SaveWorld(folder + "game" + std::to_string(number) + ".sav", false, false);
    // The header goes even when the world file was refused (while loading).
    writer->Start();
    if (Profile::Instance()->GetTotalPlayTime() >= kLongPlayingSeconds)
        StoreAchievements::SetAchievement("ACH_LONG_PLAYING");
    // A world file refused while loading is no failure to tell.
    if ((header && !headerMade) || (!worldMade && !m_start.IsLoading()))
    {
        Messager::AddMessage(String("ERROR: The game could not be saved."), -1);
        return false;
    }
    return true;
}

bool Game::SaveSlotHeader()
{
    if (m_networkMode != kNetworkAlone)
        return false;
    const int32_t slot = Profile::Instance()->GetCurrentSlot();
    return slot >= 0 && WriteSlotHeader(GameSaves::GetSlotFolder(slot));
}

bool Game::WriteSlotHeader(const std::string& folder)
{
    GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    if (!header)
        return false;
    header->playTime = m_playTime;
    header->networkMode = m_networkMode;
    const std::string path = folder + GameSaves::kHeaderName;
    // A save on the worker may be writing the same file.
    SaveWriter* writer = SaveWriter::Instance();
    writer->Wait();
    const bool saved =
        Saved(engFileSys::Instance()->SaveReplacing(
                  path, [header](engFile& file) { return header->Write(file); }, !writer->KeepsBackupOf(path)),
              path);
    if (saved)
        writer->ForgetBackupMark(path);
    return saved;
}

bool Game::SaveWorld(const std::string& name, bool inUserFolder, bool force)
{
    if (!force && (m_start.IsLoading() || IsUnsavedState(m_screens.GetScreenState())))
        return false;
    const std::string path =
        inUserFolder ? FileUtils::BuildPath(WideToUtf8String(engFileSys::Instance()->GetUserFolder()), name).c_str()
                     : name;
    // The records are put together in memory now; the save writer writes them with the profile
    // (its worker forces them to the disk and puts them in place) when the save starts. The
    // buffers keep their memory from one save to the next.
    SaveWriter* writer = SaveWriter::Instance();
    GameSaveBuffer& bytes = writer->Add(path);
    const bool made = WriteWorldFile(bytes) && bytes.Size() <= static_cast<size_t>(INT32_MAX);
    if (!made)
    {
        writer->DropLast();
        CoreServices::Log(CoreServices::kError,
                          "Cannot put the world file '" + path + "' together; the save is kept as it was");
    }
    SaveProfile();
    return made;
}

bool Game::WriteWorldFile(IByteStream& stream)
{
    if (const GameSaveHeader* header = LevelConfig::Instance()->GetHeader())
        m_currentLevel = header->levelNumber;
    bool ok = FileUtils::WriteInt(stream, SaveVersion::kCurrent);
    ok = FileUtils::WriteInt(stream, m_currentLevel) && ok;
    ok = WriteFloat(stream, m_playTime) && ok;
    LevelConfig* level = LevelConfig::Instance();
    level->SaveState(stream);
    LevelPrism::Instance()->Save(stream);
    m_world->SaveState(stream);
    ok = WorldManagers::Save(stream) && ok;
    GameObjectManager::Instance()->SaveState(stream);
    ok = m_manaState.SaveState(stream) && ok;
    ok = WriteDateTime(stream) && ok;
    ok = WriteFastPanel(stream) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_savedList.size())) && ok;
    for (const auto& [first, second] : m_savedList)
    {
        ok = FileUtils::WriteInt(stream, first) && ok;
        ok = FileUtils::WriteInt(stream, second) && ok;
    }
    ok = FileUtils::WriteInt(stream, GetSiegeMode()) && ok;
    ok = WriteFloat(stream, WorldClock) && ok;
    ok = TutorialDialog::SaveState(stream) && ok;
    ok = StoreAchievements::SaveState(stream) && ok;
    return FileUtils::WriteInt(stream, FileUtils::kEndMarker) && ok;
}

bool Game::WriteFastPanel(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, FastPanelDialog::kSlotCount);
    const std::vector<VoduvResource>& resources = m_world->GetResources();
    for (int32_t slot = 0; slot < FastPanelDialog::kSlotCount; ++slot)
    {
        const int32_t index = m_hud ? m_hud->GetSlot(slot) : -1;
        const bool valid = index >= 0 && static_cast<size_t>(index) < resources.size();
        ok = FileUtils::WriteString(stream, valid
                                                ? std::string(resources[static_cast<size_t>(index)].name.Text().c_str())
                                                : std::string()) &&
             ok;
    }
    return ok;
}

bool Game::SaveProfile()
{
    const bool made = Profile::Instance()->SaveLater();
    SaveWriter::Instance()->Start();
    return made;
}

void Game::ReportFinishedSaves()
{
    SaveWriter* writer = SaveWriter::InstanceIfExists();
    if (!writer)
        return;
    const std::vector<SaveWriter::Failure> failures = writer->TakeFailures();
    if (failures.empty())
        return;
    // One line for the player: the files, and why the first of them failed (the log has each).
    std::string names;
    for (const SaveWriter::Failure& failure : failures)
        names += (names.empty() ? "" : ", ") + FileNameOf(failure.path);
    const std::string text = "ERROR: The game could not be saved (" + names + "): " + failures.front().reason;
    Messager::AddMessage(String(text.c_str()), -1);
}

void Game::WaitForSaves()
{
    if (SaveWriter* writer = SaveWriter::InstanceIfExists())
        writer->Wait();
}
