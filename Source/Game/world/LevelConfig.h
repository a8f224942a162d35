// The description of the current level: generator, climate and creature parameters read from a
// level file under "levels/", the templates its planet implies, and the slot header of the game.
// Not yet here: the awards' use.
#pragma once

#include "Source/Game/saves/GameSaveHeader.h"
#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class IByteStream;

class LevelConfig : public IInstance<LevelConfig>
{
public:
    // How a key's "value" attribute is read.
    enum class Kind
    {
        Text,
        Int,
        Float,
        Percent,
        RoundedVec2,
        FloatVec2,
        Presence,
    };
    struct BlockReplacement
    {
        HashString name;
        HashString target;
    };
    struct Award
    {
        std::vector<String> resources;
        int32_t count = 0;
        uint8_t winner = 0;
        // The range the count was drawn from ("count"), both ends included.
        int32_t least = 0;
        int32_t most = 0;
    };

    // An empty level: every key at zero, false or empty.
    LevelConfig();
    // A new level that reads the description at the level id.
    explicit LevelConfig(const String& levelId);

    // Reads the description file at the level id; without a "level" element nothing changes.
    void ReadDescription(const String& levelId);
    // The planet's templates, temperature, frozen line, the slot header's values and the humidity
    // template; -1 when the planet type is unknown. Without a loaded templates document the
    // on-screen message "ERROR: Loading templates." is added and the humidity template and block
    // replacements are left as they are.
    int32_t ApplyTemplates();
    void SaveState(IByteStream& stream) const;
    // Reads the level state of a world file; levelNumber names the campaign level of old files.
    bool LoadState(IByteStream& stream, int32_t levelNumber);
    // The sea's animated surfaces beside the land outline of the current world's horizon row: on
    // each side a front one (layer 92, "WaterSeaFront.xml") and a back one (layer 7,
    // "WaterSeaBack.xml") with a ripper ("WaterSeaRipper.xml"); none when the row's land starts
    // at column 3 or less. Then the scene behaviours of the definitions document's lists
    // "behaviours/common" and "behaviours/<planet's base name>" (CreateSceneBehaviours). The
    // loading sequence calls it after every world start.
    void CreateSeaObjects();
    // The behaviours of the two lists, each class at most once in the scene (a class already
    // present, as after loading a game, keeps its behaviour); nothing without the lists.
    void CreateSceneBehaviours() const;
    // The surfaces CreateSeaObjects makes for a row whose land runs from left to right in a world
    // of that width, in its order; empty when left is 3 or less. Positions in world units.
    struct SeaSurface
    {
        vec2f origin;
        vec2f size;
        int32_t layer = 0;
        const char* config = nullptr;
        const char* ripperConfig = nullptr;
    };
    static std::vector<SeaSurface> SeaSurfaces(int32_t horizon, int32_t left, int32_t right, int32_t width);

    bool IsSessionMode0() const { return m_header && m_header->gameKind == 0; }
    bool IsSessionMode1() const { return m_header && m_header->gameKind == 1; }
    bool IsSessionMode2or3() const { return m_header && (m_header->gameKind == 2 || m_header->gameKind == 3); }
    bool IsSessionMode0or2or3() const { return IsSessionMode0() || IsSessionMode2or3(); }
    bool IsNumberedLevel() const { return m_header && m_header->customWorld == 0; }

    // Values by key, for the key's kind; a key that is not in the table gives the zero value.
    const String& GetText(const char* key) const;
    int32_t GetInt(const char* key) const;
    float GetFloat(const char* key) const;
    vec2i GetVec2i(const char* key) const;
    vec2f GetVec2f(const char* key) const;
    bool Has(const char* key) const;
    // Sets a text value (present from then on), as a hosting server sets the humidity template.
    void SetText(const char* key, const String& text);
    // Sets a number value as if read (the editor's and the tests' way to a setting).
    void SetFloat(const char* key, float value);
    // The level's special rules: their flag, their exception flag and the level kind they apply
    // to (kind 6: nothing is built next to the knights' throne). Clear until the level data
    // carries them.
    bool specialRules = false;
    bool specialRulesException = false;
    int32_t levelKind = 0;
    // The planet type as a hashed name.
    const HashString& GetPlanetType() const { return m_planetType; }
    // Sets the planet type (the hashed name and the text of "params/planetType"); the templates it
    // implies follow at the next ApplyTemplates.
    void SetPlanetType(const HashString& type);

    const String& GetLevelId() const { return m_levelId; }
    const String& GetName() const { return m_name; }
    int32_t GetHorizon() const { return m_horizon; }
    int32_t GetTemperatureIndex() const { return m_temperature; }
    int32_t GetPlanetIndex() const { return m_planetIndex; }
    const String& GetPlanetBaseName() const { return m_planetBaseName; }
    int32_t GetFrozenLine() const { return m_frozenLine; }
    GameSaveHeader* GetHeader() const { return m_header.Get(); }
    const std::vector<Award>& GetAwards() const { return m_awards; }
    // Takes a count drawn on another machine for the award of the index (a biome match's host
    // draws for both players); false, nothing changed, for an index outside the list or a count
    // outside the award's range.
    bool SetAwardCount(size_t index, int32_t count);
    const std::map<uint32_t, BlockReplacement>& GetBlockReplacements() const { return m_replacements; }
    // The replacements by block-name hash; the world's substitution table adds every block name.
    std::map<uint32_t, BlockReplacement>& BlockReplacements() { return m_replacements; }
    // Climate of the humidity template.
    vec2i rainInterval{30, 40};
    vec2i rainDuration{20, 30};
    int32_t mrain = 0, rain = 0, storm = 0;
    int32_t waterAbsorb = 300;
    float smallWARatio = 0.3f;
    int32_t waterPondsArea = 0;
    vec2i waterPondsHeight{2, 4};
    vec2i waterPondsWidth{5, 10};

    struct Value
    {
        String text;
        float x = 0.0f;
        float y = 0.0f;
        bool present = false;
    };

private:
    void SetDefaults();
    Value& At(const char* key);
    const Value* Find(const char* key) const;
    void ReadHumidity();

    Ref<GameSaveHeader> m_header;
    String m_levelId;
    String m_name;
    int32_t m_horizon = 0;
    // Looked up by the caller's text without making a key (the game asks every frame).
    std::map<std::string, Value, std::less<>> m_values;
    HashString m_planetType;
    int32_t m_frozenLine = 0;
    int32_t m_temperature = 1;
    int32_t m_planetIndex = -1;
    String m_planetBaseName;
    std::vector<Award> m_awards;
    std::map<uint32_t, BlockReplacement> m_replacements;
};

// "very_easy" 0 ... "nightmare" 5, exactly as written; anything else 2.
int32_t DifficultyFromName(const String& name);
