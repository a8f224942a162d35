// The save slots' folders, and the one renumbering of the folders of the earlier layout.
#include "Source/Game/saves/GameSaves.h"

#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

#include <array>
#include <cstdlib>

namespace
{
// The headers of the last ReloadHeaders, by slot.
std::array<Ref<GameSaveHeader>, GameSaves::kSlotCount> s_headers;

// "<user folder>/saves/"; empty (logged) when the engine knows no user folder, so that no slot
// lands in "/saves/".
std::string SavesFolder()
{
    std::string user = WideToUtf8String(engFileSys::Instance()->GetUserFolder());
    while (!user.empty() && (user.back() == '/' || user.back() == '\\'))
        user.pop_back();
    if (user.empty())
    {
        CoreServices::Log(CoreServices::kError, "GameSaves: the engine knows no user folder; no slot path");
        return std::string();
    }
    return user + "/saves/";
}
} // namespace

std::string GameSaves::GetSlotFolder(int32_t slot)
{
    if (slot < 0)
        return std::string();
    const std::string saves = SavesFolder();
    return saves.empty() ? saves : saves + "slot" + std::to_string(static_cast<int64_t>(slot) + 1) + "/";
}

bool GameSaves::HasSlot(int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    const std::string folder = GetSlotFolder(slot);
    return !folder.empty() && engFileSys::Instance()->IsFileExist(folder + kHeaderName);
}

void GameSaves::ReloadHeaders()
{
    engFileSys* files = engFileSys::Instance();
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        Ref<GameSaveHeader>& kept = s_headers[static_cast<size_t>(slot)];
        kept.Reset();
        const std::string folder = GetSlotFolder(slot);
        if (folder.empty() || !files->IsFileExist(folder + kHeaderName))
            continue;
        Ref<GameSaveHeader> header(new GameSaveHeader());
        header->slot = slot;
        {
            // A header that reads only in part still marks the slot as taken; loading it falls
            // back on "info.bak".
            engFile file(folder + kHeaderName, engFile::kReadAll);
            if (!file.IsOpen())
                continue;
            header->Read(file);
        }
        for (int32_t level = 1; level <= kWorldFileLevels; ++level)
        {
            const std::string path = folder + "game" + std::to_string(level) + ".sav";
            header->worldFiles.push_back(files->IsFileExist(path) ? Utf8ToWideString(path) : std::u16string());
        }
        while (!header->worldFiles.empty() && header->worldFiles.back().empty())
            header->worldFiles.pop_back();
        kept = header;
    }
}

const GameSaveHeader* GameSaves::GetHeader(int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    return s_headers[static_cast<size_t>(slot)].Get();
}

GameSaveHeader* GameSaves::GetHeaderToChange(int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    return s_headers[static_cast<size_t>(slot)].Get();
}

int32_t GameSaves::FindFreeSlot()
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (!HasSlot(slot))
            return slot;
    return -1;
}

int32_t GameSaves::MoveOldSlotFolders()
{
    engFileSys* files = engFileSys::Instance();
    const std::string saves = SavesFolder();
    if (saves.empty())
        return -1;
    const std::string mark = saves + kLayoutMarkName;
    const auto writeMark = [&](const std::string& state) {
        const auto result = files->SaveReplacing(mark, [&state](engFile& file) {
            const std::string text = state + "\n";
            return file.Write(text.data(), static_cast<int>(text.size()));
        });
        if (result != engFileSys::SaveResult::kSaved)
            CoreServices::Log(CoreServices::kError, "GameSaves: cannot write '" + mark +
                                                        "'; the slot folders are renumbered at a later start");
        return result == engFileSys::SaveResult::kSaved;
    };
    const auto folder = [&](int32_t number) { return saves + "slot" + std::to_string(number); };
    std::string state = FileUtils::ReadTextFile(mark).c_str();
    while (!state.empty() && (state.back() == '\n' || state.back() == '\r'))
        state.pop_back();
    if (state == "done")
        return 0;

    int32_t next = -1;
    bool copied = false;
    if (state.empty())
    {
        // A first run: the user folder itself may be missing too.
        if (!files->IsFileExist(saves))
        {
            const std::string user = saves.substr(0, saves.size() - std::string("/saves/").size());
            if (!user.empty() && !files->IsFileExist(user))
                FileUtils::MakeDir(Utf8ToWideString(user));
            FileUtils::MakeDir(Utf8ToWideString(saves));
        }
        // No mark: the folders were made by a build that numbered them from 0.
        for (int32_t number = kSlotCount - 1; number >= 0 && next < 0; --number)
            if (files->IsFileExist(folder(number)))
                next = number;
        // "slot15" belongs to no folder of the earlier layout: these folders are numbered already.
        if (next < 0 || files->IsFileExist(folder(kSlotCount)))
            return writeMark("done") ? 0 : -1;
        if (!writeMark("move " + std::to_string(next)))
            return -1;
    }
    else
    {
        // A renumbering that an earlier start did not finish: where it stopped.
        const bool isCopied = state.rfind("copied ", 0) == 0;
        const std::string number = state.substr(state.find(' ') + 1);
        char* end = nullptr;
        const long parsed = std::strtol(number.c_str(), &end, 10);
        if ((!isCopied && state.rfind("move ", 0) != 0) || number.empty() || *end != '\0' || parsed < 0 ||
            parsed >= kSlotCount)
        {
            CoreServices::Log(CoreServices::kError,
                              "GameSaves: '" + mark + "' holds '" + state + "'; the slot folders are left as they are");
            return -1;
        }
        next = static_cast<int32_t>(parsed);
        copied = isCopied;
    }

    // Slot index i was kept in "slot<i>", which is the new folder of index i - 1: the highest
    // number goes first, so every copy goes to a name that is free (or holds only a part copied
    // by a start that was cut off). The mark says how far it went: "move n" before slot n is
    // copied, "copied n" once its copy is whole, before the old folder goes.
    int32_t moved = 0;
    const bool resumed = !state.empty();
    for (int32_t number = next; number >= 0; --number)
    {
        const std::string from = folder(number), to = folder(number + 1);
        if (!copied && files->IsFileExist(from))
        {
            if (number != next && !writeMark("move " + std::to_string(number)))
                return -1;
            if (files->IsFileExist(to))
            {
                // Only what a cut-off start copied to where the mark points may go.
                if (!resumed || number != next)
                {
                    CoreServices::Log(CoreServices::kError,
                                      "GameSaves: '" + from + "' stays: '" + to + "' exists and is not written over");
                    return -1;
                }
                FileUtils::RemoveDirectory(Utf8ToWideString(to), true);
            }
            if (!FileUtils::CopyDirectory(Utf8ToWideString(from), Utf8ToWideString(to)))
            {
                FileUtils::RemoveDirectory(Utf8ToWideString(to), true);
                CoreServices::Log(CoreServices::kError, "GameSaves: cannot copy '" + from + "' to '" + to +
                                                            "'; it stays, and is moved at a later start");
                return -1;
            }
            if (!writeMark("copied " + std::to_string(number)))
                return -1;
            copied = true;
        }
        if (copied)
        {
            FileUtils::RemoveDirectory(Utf8ToWideString(from), true);
            CoreServices::Log(CoreServices::kInfo, "GameSaves: moved the save slot '" + from + "' to '" + to + "'");
            ++moved;
            copied = false;
        }
    }
    return writeMark("done") ? moved : -1;
}
