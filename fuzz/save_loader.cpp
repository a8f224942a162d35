// Fuzz target: the readers of a save slot that take bytes from the disk: the slot header (first
// byte 0), the player profile (first byte 255), and the world file's sections of managers without
// a saved state of their own (first byte 1 onwards picks one, read at the version of the next
// four bytes). A header that reads is written in the newest layout, which reads back and writes
// again to the same bytes.
// fuzz-link: game
#include "Source/Game/app/WorldFileSections.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/saves/Profile.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
using fuzzsupport::Check;

void FuzzHeader(const uint8_t* data, size_t size)
{
    GameSaveHeader header;
    testsupport::MemoryByteStream in(std::vector<uint8_t>(data, data + size));
    const bool read = header.Read(in);
    Check(FileUtils::GetLoadVersion() == SaveVersion::kCurrent);
    if (!read)
        return;
    testsupport::MemoryByteStream first;
    header.Write(first, header.mods);
    first.Rewind();
    GameSaveHeader again;
    Check(again.Read(first));
    testsupport::MemoryByteStream second;
    again.Write(second, again.mods);
    Check(second.Bytes() == first.Bytes());
}

// A profile of four game modes; what it read is written in the newest layout, and that file,
// read by a fresh profile, is written again to the same bytes.
testsupport::MemoryByteStream ReadAndWrite(const std::vector<uint8_t>& bytes)
{
    Ref<Profile> profile(new Profile());
    profile->SetModeCount(4);
    testsupport::MemoryByteStream in(bytes);
    profile->Read(in);
    Check(profile->GetModeOrder().size() <= 4);
    testsupport::MemoryByteStream out;
    Check(profile->Write(out));
    return out;
}

void FuzzProfile(const uint8_t* data, size_t size)
{
    const testsupport::MemoryByteStream first = ReadAndWrite(std::vector<uint8_t>(data, data + size));
    const testsupport::MemoryByteStream second = ReadAndWrite(first.Bytes());
    Check(ReadAndWrite(second.Bytes()).Bytes() == second.Bytes());
    Profile::ReleaseInstance();
}

// The quests' section, read by a fresh dispatcher as a loaded world's is.
bool ReadQuestSection(IByteStream& stream)
{
    new QuestsManager();
    const bool read = QuestsManager::Instance()->LoadState(stream);
    QuestsManager::ReleaseInstance();
    return read;
}

void FuzzSection(uint8_t which, const uint8_t* data, size_t size)
{
    if (size < 4)
        return;
    int32_t version = 0;
    std::memcpy(&version, data, 4);
    FileUtils::LoadVersionScope scope(version);
    testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 4, data + size));
    using Reader = bool (*)(IByteStream&);
    const Reader readers[] = {WorldFileSections::ReadOpaque,          WorldFileSections::ReadJobManager,
                              WorldFileSections::ReadRecipes,         ReadQuestSection,
                              WorldFileSections::ReadTimedTasks,      WorldFileSections::ReadCharLevels,
                              WorldFileSections::ReadCreepPlants,     WorldFileSections::ReadCrashVisits,
                              WorldFileSections::ReadPrizes,          WorldFileSections::ReadTutorials,
                              WorldFileSections::ReadAchievementStats};
    readers[which % std::size(readers)](in);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    if (data[0] == 0)
        FuzzHeader(data + 1, size - 1);
    else if (data[0] == 0xFF)
        FuzzProfile(data + 1, size - 1);
    else
        FuzzSection(static_cast<uint8_t>(data[0] - 1), data + 1, size - 1);
    CharLevels::ReleaseInstance();
    return 0;
}
