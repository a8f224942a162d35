// Reading the planet types and finding them by id and name.
#include "Source/Game/world/PlanetTypes.h"

#include "Source/Game/saves/ModSystem.h"
#include "core/CoreServices.h"
#include "core/PathUtils.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

#include <algorithm>

namespace
{
// Stands in for a planet that is not found, so FindByName can return a reference without a null
// check by the caller; its id of -1 matches what FindIdByName gives for an unknown name.
const PlanetType& EmptyPlanet()
{
    static const PlanetType s_empty = [] {
        PlanetType p;
        p.id = -1;
        return p;
    }();
    return s_empty;
}

const HashString& EmptyName()
{
    // Static because the lookups return it by reference, which a local string would not outlive.
    static const HashString s_empty;
    return s_empty;
}

// A level file named by the data: a relative path inside the data folders (the default when
// empty or refused), under the mod's folder when the planet came from a mod.
String PlanetFile(const TiXmlElement* element, const char* attribute, const char* fallback, const String& mod,
                  const String& planetName)
{
    String file = XmlParam::GetString(element, attribute, String());
    if (file.empty())
        return String(fallback);
    // The path is checked before the mod folder is put in front of it, and the mod name separately
    // below. A refused path gives the plain fallback, without the mod's folder even when a mod is
    // named.
    if (!PathUtils::IsRelativeInside(std::string_view(file.c_str())))
    {
        CoreServices::Log(CoreServices::kWarning, "Planet '" + std::string(planetName) + "': refused the " + attribute +
                                                      " '" + std::string(file) +
                                                      "': not a relative path inside the data folders");
        return String(fallback);
    }
    if (mod.empty())
        return file;
    if (!ModSystem::IsModName(mod))
    {
        CoreServices::Log(CoreServices::kWarning,
                          "Planet '" + std::string(planetName) + "': refused the mod name '" + std::string(mod) + "'");
        // Only the prefix is dropped here: the path itself has already passed its check and is
        // used without a mod folder.
        return file;
    }
    // A mod "abc" with the file "levels/x.xml" gives "mods/abc/levels/x.xml".
    return String("mods/" + mod + "/" + file);
}
} // namespace

PlanetTypes::PlanetTypes() { Read(); }

void PlanetTypes::Read()
{
    // Cleared before the document is looked at, so without a root element the table stays empty
    // and each lookup gives its not-found value. Pointers and references to earlier entries end
    // here.
    m_types.clear();
    const TiXmlElement* root = XmlLoader::Instance()->templates.RootElement();
    if (!root)
        return;
    const TiXmlElement* planets = root->FirstChildElement("planets");
    // A planet without an id gets one more than the largest so far, starting at 2: entries with no
    // id, id 7 and no id become 2, 7 and 8. Written ids are not checked for duplicates.
    int32_t largestId = 1;
    for (const TiXmlElement* e = planets ? planets->FirstChildElement("planet") : nullptr; e;
         e = e->NextSiblingElement("planet"))
    {
        PlanetType p;
        p.id = XmlParam::GetInt(e, "id", largestId + 1);
        String nameText = XmlParam::GetString(e, "name", String());
        p.name = HashString(nameText);
        p.temp = XmlParam::GetString(e, "temp", String());
        p.fauna = XmlParam::GetString(e, "fauna", String());
        p.landscape = XmlParam::GetString(e, "landscape", String("hills"));
        p.local = XmlParam::GetString(e, "local", String());
        p.use = XmlParam::GetString(e, "use", String());
        p.show = XmlParam::GetBool(e, "show", true);
        p.isDefault = XmlParam::GetBool(e, "default", false);
        const String mod = XmlParam::GetString(e, "mod", String());
        p.file = PlanetFile(e, "file", kDefaultFile, mod, nameText);
        p.fileHlk = PlanetFile(e, "file_hlk", kDefaultFileHlk, mod, nameText);
        largestId = std::max(largestId, p.id);
        m_types.push_back(std::move(p));
    }
}

// A linear search in document order, so the first of two planets with the same id wins. The
// pointer refers into m_types and holds only until the next Read.
const PlanetType* PlanetTypes::FindById(int32_t id) const
{
    for (const PlanetType& p : m_types)
        if (p.id == id)
            return &p;
    return nullptr;
}

const PlanetType* PlanetTypes::FindByHash(uint32_t nameHash) const
{
    for (const PlanetType& p : m_types)
        if (p.name.Hash() == nameHash)
            return &p;
    return nullptr;
}

// The member pointer picks which text to copy out. An unknown id gives an empty string, just as a
// planet whose text is empty does.
String PlanetTypes::TextById(int32_t id, String PlanetType::*field) const
{
    const PlanetType* p = FindById(id);
    return p ? p->*field : String();
}

int32_t PlanetTypes::FindIdByName(uint32_t nameHash) const
{
    const PlanetType* p = FindByHash(nameHash);
    return p ? p->id : -1;
}

const PlanetType& PlanetTypes::FindByName(uint32_t nameHash) const
{
    const PlanetType* p = FindByHash(nameHash);
    return p ? *p : EmptyPlanet();
}

const HashString& PlanetTypes::FindNameByHash(uint32_t nameHash) const
{
    const PlanetType* p = FindByHash(nameHash);
    return p ? p->name : EmptyName();
}

const HashString& PlanetTypes::GetHashedNameById(int32_t id) const
{
    const PlanetType* p = FindById(id);
    return p ? p->name : EmptyName();
}

// Gives the "local" text, not the "name" attribute; GetHashedNameById returns that one.
String PlanetTypes::GetNameById(int32_t id) const { return TextById(id, &PlanetType::local); }

String PlanetTypes::GetBaseName(int32_t id) const
{
    const PlanetType* p = FindById(id);
    if (!p)
        return String();
    // "use" lets a planet borrow another's name: "b" with use "a" gives "a", and without it "b".
    // It is followed one step only, and the named planet is not looked up.
    return p->use.empty() ? p->name.Text() : p->use;
}

String PlanetTypes::GetTemp(int32_t id) const { return TextById(id, &PlanetType::temp); }

String PlanetTypes::GetFauna(int32_t id) const { return TextById(id, &PlanetType::fauna); }

String PlanetTypes::GetLandscape(int32_t id) const { return TextById(id, &PlanetType::landscape); }
