// The catalogue of planet types ("planets/planet" of the merged definitions document): every
// world is made for one planet type, which names its level files, fauna, climate and landscape.
#pragma once

#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/Singleton.h"

#include <cstdint>
#include <vector>

struct PlanetType
{
    int32_t id = 0;
    HashString name;
    // Climate key that the level configuration resolves.
    String temp;
    // The creature set.
    String fauna;
    String landscape;
    // Text key of the display name.
    String local;
    // The planet type whose backgrounds, parallax and templates this one borrows.
    String use;
    bool show = true;
    bool isDefault = false;
    // Level description of a single-player world of this planet.
    String file;
    // Level description of a multiplayer world of the second network layer.
    String fileHlk;
};

class PlanetTypes : public IInstance<PlanetTypes>
{
public:
    static constexpr const char* kDefaultFile = "levels/default.xml";
    static constexpr const char* kDefaultFileHlk = "levels/default_hearthlink.xml";

    // Registers itself as the instance and reads the list from the definitions document of
    // XmlLoader; without that document the list stays empty.
    PlanetTypes();

    // Look-ups scan in reading order; the first match wins. Misses give -1, empty texts or an
    // empty record.
    int32_t FindIdByName(uint32_t nameHash) const;
    const PlanetType& FindByName(uint32_t nameHash) const;
    const HashString& FindNameByHash(uint32_t nameHash) const;
    const HashString& GetHashedNameById(int32_t id) const;
    // The display-name key.
    String GetNameById(int32_t id) const;
    // "use" when it is not empty, else the planet's own name.
    String GetBaseName(int32_t id) const;
    String GetTemp(int32_t id) const;
    String GetFauna(int32_t id) const;
    String GetLandscape(int32_t id) const;

    const std::vector<PlanetType>& GetTypes() const { return m_types; }

private:
    void Read();
    const PlanetType* FindById(int32_t id) const;
    const PlanetType* FindByHash(uint32_t nameHash) const;
    // A text of the planet with the id; empty when there is none.
    String TextById(int32_t id, String PlanetType::*field) const;

    std::vector<PlanetType> m_types;
};
