// The player's bestiary: the texts of the creature kinds (names and descriptions from the game's
// and the enabled mods' "lang/beastiary_locale.csv" in the current language), the discovery of a
// kind when a dwarf comes close to one of its creatures, and the banner of a killed boss.
#pragma once

#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class Beastiary
{
public:
    // One text of the table: the key as written in the file and its UTF-8 text.
    struct Text
    {
        std::string key;
        std::string text;
    };
    // The process-wide table by key hash; empty until LoadTexts.
    using Texts = std::unordered_map<uint32_t, Text>;
    static Texts& GetTexts();

    // The table file under each source's folder.
    static constexpr const char* kTableFile = "lang/beastiary_locale.csv";
    // A line longer than this is skipped (reported), so that a broken file cannot make the table
    // hold one endless text.
    static constexpr size_t kMaxLineBytes = 64 * 1024;
    // A dwarf at this squared cell distance or closer discovers the creature (four cells).
    static constexpr int64_t kDiscoverDistanceSquared = 16;
    // The banner of a killed boss.
    static constexpr const char* kBossDeathKey = "BossDeath";
    static constexpr const char* kBannerSkin = "message_skin";
    static constexpr const char* kBannerAnimation = "message";
    static constexpr float kBannerSeconds = 5.0f;

    // Empties the table and reads the table file of the game's data, then of every enabled mod in
    // the mod list's order, in the engine's current language; a file that cannot be opened is
    // skipped. A later source's line replaces an earlier text of the same key.
    static void LoadTexts();
    // Reads one table file's text into the table. The header line chooses the text column: the
    // first cell equal to the language, else the third. A line's text is its text column's cell
    // when it has one, else its third cell, else its second; a line of one cell is skipped.
    static void ReadTexts(std::string_view fileText, const std::string& language, std::string_view fileName);
    // The text of the key; a missing key gets an empty text, which is returned.
    static const std::string& GetText(const HashString& key);

    // A creature of the kind stands at the cell: the first time a dwarf of the colony is within
    // four cells of a creature of a kind the profile does not hold, the kind joins the profile's
    // bestiary and the new-creature notice is raised; on a biome level the profile is written at
    // once. A kind already held costs one lookup and allocates nothing.
    static void DiscoverCreature(const vec2i& cell, const HashString& bestiaryName);
    // A boss of that bestiary name was killed: "BossDeath" with its display name on the banner,
    // queued behind a banner that shows.
    static void ShowBossDeath(const String& bestiaryName);
    // The name of the last boss announced.
    static const String& GetLastBossDeath() { return s_lastBossDeath; }

private:
    static inline String s_lastBossDeath;
};
