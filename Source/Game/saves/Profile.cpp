// The player's profile.
#include "Source/Game/saves/Profile.h"

#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

#include <bit>

namespace
{
bool WriteSectionA(IByteStream& stream, float totalPlayTime)
{
    bool ok = FileUtils::WriteInt(stream, 0); // bestiary entries
    ok = FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(totalPlayTime)) && ok;
    return FileUtils::WriteInt(stream, 0) && ok; // shop total
}

bool WriteSectionB(IByteStream& stream, int32_t slot)
{
    // Guarded: old-layout game number, reserved value, last played slot.
    bool ok = FileUtils::WriteMaskedInt(stream, 1, Profile::kGuardMask);
    ok = FileUtils::WriteMaskedInt(stream, 0, Profile::kGuardMask) && ok;
    ok = FileUtils::WriteMaskedInt(stream, slot, Profile::kGuardMask) && ok;
    ok = FileUtils::WriteInt(stream, 0) && ok;   // setup-window save slot
    ok = FileUtils::WriteInt(stream, 0) && ok;   // fallen dwarves
    ok = FileUtils::WriteInt(stream, 0) && ok;   // game modes
    ok = FileUtils::WriteRaw8(stream, 0) && ok;  // coop choice
    ok = FileUtils::WriteRaw8(stream, 0) && ok;  // pvp choice
    ok = FileUtils::WriteRaw8(stream, 0) && ok;  // important tutorials off
    ok = FileUtils::WriteInt(stream, -1) && ok;  // server-list sort column: none
    ok = FileUtils::WriteRaw8(stream, 1) && ok;  // server-list sort order
    ok = FileUtils::WriteInt(stream, 0) && ok;   // favourite servers
    ok = FileUtils::WriteInt(stream, 0) && ok;   // recent games
    return FileUtils::WriteInt(stream, 0) && ok; // skipped tutorial groups
}
} // namespace

bool Profile::Save()
{
    m_saveVersion = kCurrentSaveVersion;
    const std::string user = WideToUtf8String(engFileSys::Instance()->GetUserFolder());
    const std::string path = FileUtils::BuildPath(user, kFileName).c_str();
    const auto result = engFileSys::Instance()->SaveReplacing(path, [this](engFile& file) {
        bool ok = FileUtils::WriteInt(file, SaveVersion::kCurrent);
        for (int i = 0; i < 6; ++i)
            ok = FileUtils::WriteInt(file, 0) && ok; // offsets and reserved words, patched below
        ok = WriteSectionA(file, m_totalPlayTime) && ok;
        const int sectionB = file.Tell();
        ok = WriteSectionB(file, m_currentSlot) && ok;
        const int sectionC = file.Tell();
        ok = FileUtils::WriteInt(file, 0) && ok; // area history
        const int end = file.Tell();
        ok = file.Seek(4, 0) == 4 && FileUtils::WriteInt(file, sectionB) && ok;
        ok = file.Seek(20, 0) == 20 && FileUtils::WriteInt(file, sectionC) && ok;
        return file.Seek(end, 0) == end && ok;
    });
    if (result != engFileSys::SaveResult::kSaved)
        CoreServices::Log(CoreServices::kWarning, "Cannot write the profile '" + path + "'");
    if (result == engFileSys::SaveResult::kSaved)
        m_changed = false;
    return result == engFileSys::SaveResult::kSaved;
}
