// Save-slot housekeeping: the copy of the saves folder when the save version has grown, the move
// of a world file from the time before slots into a free slot, the mods check before a slot is
// continued, and the profile's load.
#include "Source/Game/app/Game.h"

#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/menus/ModListDialog.h"
#include "Source/Game/menus/YesNoDialog.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/portable/Portable.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

#include <algorithm>

namespace
{
std::string UserFolder()
{
    std::string user = WideToUtf8String(engFileSys::Instance()->GetUserFolder());
    while (!user.empty() && (user.back() == '/' || user.back() == '\\'))
        user.pop_back();
    return user;
}

bool SameNames(std::vector<String> a, std::vector<String> b)
{
    if (a.size() != b.size())
        return false;
    const auto contains = [](const std::vector<String>& list, const String& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    return std::all_of(a.begin(), a.end(), [&](const String& n) { return contains(b, n); }) &&
           std::all_of(b.begin(), b.end(), [&](const String& n) { return contains(a, n); });
}
} // namespace

void Game::LoadProfile()
{
    Profile* profile = Profile::Instance();
    profile->Load();
    // The creatures every colony knows from the start.
    if (profile->GetBestiaryCount() == 0)
        for (const char* name : {"chicken", "sheep", "yak"})
            profile->AddBestiaryName(name);
    profile->AddBestiaryName("basilisk_pet");
    profile->AddBestiaryName("catowl_pet");
    BackupSaves();
}

void Game::BackupSaves()
{
    Profile* profile = Profile::Instance();
    if (profile->GetSaveVersion() >= Profile::kCurrentSaveVersion)
        return;
    const std::string user = UserFolder();
    const std::string backup = user + "/saves_backup/" + std::to_string(Profile::kCurrentSaveVersion);
    engFileSys* files = engFileSys::Instance();
    if (!files->IsFileExist(backup) && files->IsFileExist(user + "/saves"))
        FileUtils::CopyDirectory(Utf8ToWideString(user + "/saves"), Utf8ToWideString(backup));
    profile->Save();
}

void Game::ConvertOldSaves()
{
    // The slot folders of earlier builds get their numbers first, so that a free slot is found
    // among the folders as the slot window sees them.
    GameSaves::MoveOldSlotFolders();
    engFileSys* files = engFileSys::Instance();
    const std::string saves = UserFolder() + "/saves/";
    const std::string old = saves + "game1.sav";
    if (!files->IsFileExist(old))
        return;
    const int32_t slot = GameSaves::FindFreeSlot();
    if (slot < 0)
        return;
    LogWarning("Converting old game save file to epty slot..");
    // The free slot's own folder, the one the profile and the slot window reach for it: the
    // folder of the next slot may hold a save that the move would replace.
    const std::string folder = GameSaves::GetSlotFolder(slot);
    FileUtils::MakeDir(Utf8ToWideString(saves));
    FileUtils::MakeDir(Utf8ToWideString(folder));
    // The header describes whatever the game holds after the old file's load, loaded or not.
    new LevelConfig(String("levels/1.xml"));
    LoadGame(old);
    GameSaveHeader header;
    header.playTime = m_playTime;
    if (const LevelConfig* level = LevelConfig::InstanceIfExists())
    {
        header.planetTypeName = level->GetText("params/planetType");
        header.sizeTemplate = level->GetText("params/sizeTemplate");
        header.humidityTemplate = level->GetText("params/humidityTemplate");
    }
    files->SaveReplacing(folder + GameSaves::kHeaderName, [&](engFile& file) {
        header.Write(file);
        return true;
    });
    files->MoveFile(old, folder + "game1.sav");
}

void Game::LoadWithMods(const std::function<void(bool)>& onAnswer)
{
    const int32_t slot = Profile::Instance()->GetCurrentSlot();
    if (!GameSaves::HasSlot(slot))
        return;
    const std::string folder = GameSaves::GetSlotFolder(slot);
    GameSaveHeader header;
    header.slot = slot;
    bool read = false;
    {
        engFile file(folder + GameSaves::kHeaderName, engFile::kReadAll);
        read = file.IsOpen() && header.Read(file);
    }
    if (!read && !ReadOldSaveHeader(folder + "game1.sav", header))
        return;
    std::vector<String> saved;
    for (const auto& mod : header.mods)
        saved.push_back(mod.second);
    if (SameNames(saved, ModSystem::GetEnabledModNames()))
    {
        onAnswer(true);
        return;
    }
    // The mod list and the question "mess_load_with_mods" go over the active dialog; without one
    // nothing happens.
    Dialog* active = DialogManager::Instance()->GetActive();
    if (!active)
        return;
    // A save's mod installed here is listed with its own texts; another one by its name until the
    // workshop names it.
    std::vector<ModSystem::ModInfo> mods;
    ModSystem::ScanMods();
    for (const auto& [id, name] : header.mods)
    {
        const int local = ModSystem::FindMod(name);
        ModSystem::ModInfo mod = local >= 0 ? ModSystem::ScanMods()[static_cast<size_t>(local)] : ModSystem::ModInfo();
        if (local < 0)
            mod.titles[0] = name;
        mod.id = id;
        mod.name = name;
        mods.push_back(std::move(mod));
    }
    active->AddChild(new ModListDialog(mods, true, false));
    auto* question = new FuncYesNoDialog(String("mess_load_with_mods"));
    // The question is a child of the active dialog, which lives while its children answer.
    question->SetAnswerFunction([active, onAnswer](bool answer, SimpleVariant) {
        active->CloseChildren();
        onAnswer(answer);
    });
    active->AddChild(question);
}
