// A saved slot as one byte string, and continuing it as the player does: shared by the fuzz target
// saved_slot and by the test that makes its seeds from the game's own saves, so that the seeds fit
// the target. The byte string holds the slot header "info" and the profile, each after its length
// (int32, little-endian), and then the world file.
#pragma once

#include "Source/Game/app/Game.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/portable/Portable.h"
#include "framework/engFileSys.h"
#include "tests/framework/FakeAudioEngine.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace savedslot
{
struct SlotFiles
{
    std::string info;
    std::string profile;
    std::string world;
};

inline void AppendLength(std::string& out, size_t size)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(static_cast<uint32_t>(size) >> (8 * i)));
}

inline std::string Pack(const SlotFiles& files)
{
    std::string out;
    AppendLength(out, files.info.size());
    out += files.info;
    AppendLength(out, files.profile.size());
    out += files.profile;
    return out + files.world;
}

// A length that runs past the end takes what is left.
inline SlotFiles Unpack(const uint8_t* data, size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const auto part = [&rest]() {
        uint32_t length = 0;
        for (size_t i = 0; i < 4 && i < rest.size(); ++i)
            length |= static_cast<uint32_t>(static_cast<uint8_t>(rest[i])) << (8 * i);
        rest.remove_prefix(std::min<size_t>(4, rest.size()));
        const std::string_view taken = rest.substr(0, length);
        rest.remove_prefix(taken.size());
        return std::string(taken);
    };
    SlotFiles files;
    files.info = part();
    files.profile = part();
    files.world = std::string(rest);
    return files;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The game's data in the folder that is the working folder, and the user folder "user/" inside it
// with the folder of slot 0, "slot1" (the engine double makes no folders).
inline void PrepareFolder(const std::filesystem::path& folder, FakeAppEngine& engine)
{
    WriteFile(folder / "data/resource_bind.xml", "<binds/>");
    WriteFile(folder / "data/voduv_resources.xml", R"(<resources>
        <resource name="mportal"/><resource name="torch"/><resource name="wood"/>
        <resource name="idol" properties="totem"/><resource name="trap" properties="beware"/></resources>)");
    WriteFile(folder / "data/blocks.xml", R"(<blocks><block name="dirt"/><block name="stone"/>
        <block name="water"/><block name="copper_vein"/></blocks>)");
    WriteFile(folder / "levels/1.xml", R"(<level name="One" horizont="30"><params><sizeTemplate value="small"/>
        <caveArea value="12%"/></params></level>)");
    std::filesystem::create_directories(folder / "user/saves/slot1");
    engine.texts[ENG_USER_FOLDER] = Utf8ToWideString((folder / "user").string() + "/");
}

// The game, out of its loading steps and in play, with the data tables of the folder read.
inline Game* PlayingGame()
{
    GameXmlDataSource::Install();
    Game* game = Game::Instance();
    game->SetLoading(false);
    game->SetScreenState(Game::kScreenPlay);
    game->GetWorld()->LoadVoduvResources(String("data/voduv_resources.xml"));
    game->GetWorld()->LoadBlocks(String("data/blocks.xml"), String(), 0);
    return game;
}

inline std::filesystem::path SlotFolder() { return GameSaves::GetSlotFolder(0); }

inline std::filesystem::path ProfileFile()
{
    return std::filesystem::path(WideToUtf8String(engFileSys::Instance()->GetUserFolder())) / Profile::kFileName;
}

// Puts the files into slot 0: the world file under every name a slot may keep it by.
inline void PutSlot(const SlotFiles& files)
{
    const std::filesystem::path slot = SlotFolder();
    std::filesystem::remove_all(slot);
    WriteFile(slot / GameSaves::kHeaderName, files.info);
    WriteFile(ProfileFile(), files.profile);
    for (int level = 1; level <= 6; ++level)
        WriteFile(slot / ("game" + std::to_string(level) + ".sav"), files.world);
    WriteFile(slot / "biome.sav", files.world);
}

// The files of slot 0 as the game saved them, the world file of the header's level.
inline SlotFiles TakeSlot()
{
    const std::filesystem::path slot = SlotFolder();
    const GameSaveHeader* header = LevelConfig::Instance()->GetHeader();
    const int32_t number = !header || header->customWorld != 0 ? 1 : header->levelNumber;
    return {ReadFile(slot / GameSaves::kHeaderName), ReadFile(ProfileFile()),
            ReadFile(slot / ("game" + std::to_string(number) + ".sav"))};
}

enum class Outcome
{
    kNotLoaded, // the slot did not load (and was reported so)
    kNotSaved,  // it loaded, but the game declined to save it
    kContinued, // loaded, played, saved and loaded again
    kLost,      // what the game saved did not load again
};

// Continues slot 0 as the player does: the profile, the slot, a few frames of play, a save, and
// the slot loaded again. The profile's own slot choice is kept only when it is slot 0.
inline Outcome Continue(Game& game, int frames)
{
    game.LoadProfile();
    Profile::Instance()->SetCurrentSlot(0);
    if (!game.LoadSlot(false, -1))
        return Outcome::kNotLoaded;
    game.SetLoading(false);
    game.SetScreenState(Game::kScreenPlay);
    for (int i = 0; i < frames; ++i)
        game.Update(1.0f / 60.0f);
    game.SetScreenState(Game::kScreenPlay);
    if (!game.SaveGame())
        return Outcome::kNotSaved;
    return game.LoadSlot(false, -1) ? Outcome::kContinued : Outcome::kLost;
}
} // namespace savedslot
