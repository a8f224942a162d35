// The level choice's data: the planet picture rules, the six levels read from their description
// files, and each level's lock, saved world, play time, difficulty and picture from the slot.
#include "Source/Game/menus/ChooseLevelDialog.h"

#include "Source/Game/saves/GameSaves.h"
#include "Tarnex/portable/Portable.h"
#include "core/XmlParam.h"
#include "framework/engFile.h"
#include "framework/engLocal.h"
#include "framework/engLog.h"
#include "framework/engXml.h"

#include <array>
#include <cstring>

namespace
{
struct DifficultyWord
{
    // The word as it stands in a level file, paired with the localisation key of its title. A
    // pair's position in the table is the difficulty number kept in the entry.
    const char* word;
    const char* key;
};
// By difficulty; the words are compared exactly.
constexpr std::array<DifficultyWord, 6> kDifficulties = {{{"very_easy", "VeryEasy"},
                                                          {"easy", "Easy"},
                                                          {"normal", "Normal"},
                                                          {"hard", "Hard"},
                                                          {"very_hard", "VeryHard"},
                                                          {"nightmare", "Nightmare"}}};
// The position of "normal" in the table above; putting a pair before it means changing this number
// too.
constexpr int32_t kNormalDifficulty = 2;

std::string LocalizedUtf8(const std::string& key) { return WideToUtf8String(Localize(key)); }

std::string Text(XmlParam::Node node, const char* path, const char* def)
{
    return XmlParam::ReadString(node, path, String(def)).c_str();
}

// Indices 0 to 3 give "levels/1.xml" to "levels/4.xml"; 4 and 5 are the two extra levels, whose
// paths come from the dialog's constants.
std::string LevelFile(int32_t index)
{
    if (index == 4)
        return ChooseLevelDialog::kTempleLevelFile;
    if (index == 5)
        return ChooseLevelDialog::kLonelyMountainFile;
    return "levels/" + std::to_string(index + 1) + ".xml";
}
} // namespace

// Replaces the picture rules with those of the data file, in file order. ChoosePicture takes the
// first rule that fits, so that order decides between rules that overlap.
void ChooseLevelDialog::LoadPlanetIcons()
{
    // Cleared before the load, so a second call does not double the rules and a failed one leaves
    // none.
    m_icons.clear();
    engXml xml;
    // A failed load becomes an invalid node, so a file that cannot be read and one without a root
    // take the same error path.
    const engXmlNode root = xml.LoadFile(kPlanetIconsFile) ? xml.GetRoot() : engXmlNode();
    if (!root.IsValid())
    {
        engLog::Instance()->Write(engLogMessage(
            engLogError, std::string_view(std::string("Error loading xml: ") + kPlanetIconsFile + " corrupt.")));
        return;
    }
    // From the first "ico" on, every following element whatever its name.
    for (const TiXmlElement* e = root.Element()->FirstChildElement("ico"); e; e = e->NextSiblingElement())
    {
        PlanetIcon icon;
        icon.temp = XmlParam::GetString(e, "temp", String()).c_str();
        icon.hum = XmlParam::GetString(e, "hum", String()).c_str();
        icon.topo = XmlParam::GetString(e, "topo", String()).c_str();
        icon.file = XmlParam::GetString(e, "file", String()).c_str();
        // A rule that names no planet gets "any", which puts it in the second group of
        // ChoosePicture for every entry whose own type is not that very word.
        icon.planet = XmlParam::GetString(e, "planet", String("any")).c_str();
        m_icons.push_back(std::move(icon));
    }
}

void ChooseLevelDialog::ClearLevels() { m_levels.clear(); }

// Rebuilds all the entries for the current slot and moves the choice to the level named in the
// slot's header.
void ChooseLevelDialog::LoadLevels()
{
    ClearLevels();
    // The headers are reloaded before the pointer below is taken; FillEntry asks for the header
    // again by itself.
    GameSaves::ReloadHeaders();
    const GameSaveHeader* header = GameSaves::GetHeader(m_slot);
    m_levels.resize(kLevelCount);
    for (int32_t i = 0; i < kLevelCount; ++i)
    {
        LevelEntry& entry = m_levels[static_cast<size_t>(i)];
        entry.index = i;
        entry.file = LevelFile(i);
        // The two extra levels are always open.
        entry.unlocked = i >= 4;
    }
    for (size_t p = 0; p < m_levels.size(); ++p)
    {
        LevelEntry& entry = m_levels[p];
        // The header counts levels from 1: level number 3 selects the entry with index 2. Without
        // a header or a matching entry m_position keeps its earlier value, which the range check
        // after the loop then covers.
        if (header && header->levelNumber - 1 == entry.index)
            m_position = static_cast<int32_t>(p);
        FillEntry(entry);
    }
    if (m_position < 0 || m_position >= static_cast<int32_t>(m_levels.size()))
        m_position = 0;
}

// Expects index, file and the extra levels' unlocked flag to be set already, as LoadLevels does. A
// description without a "level" element ends the work early and leaves the entry as it came in.
void ChooseLevelDialog::FillEntry(LevelEntry& entry) const
{
    engXml xml;
    const engXmlNode root = xml.LoadFile(entry.file) ? xml.GetRoot() : engXmlNode();
    const TiXmlElement* level = root.IsValid() ? root.Element()->FirstChildElement("level") : nullptr;
    if (!level)
        return;
    std::string name = XmlParam::GetString(level, "name", String()).c_str();
    const size_t first = name.find_first_not_of(' ');
    // Cuts spaces from both ends, but no other white space: for "  Ab " first is 2 and the last
    // letter is at 3, so two characters are kept. A name of spaces only becomes empty.
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
    // A leading '%' marks the rest of the name as a localisation key; any other name is shown as
    // written.
    if (!name.empty() && name[0] == '%')
        name = LocalizedUtf8(name.substr(1));
    entry.name = name;
    entry.vegetationTemplate = Text(level, "params/vegetationTemplate", "normal");
    entry.sizeTemplate = Text(level, "params/sizeTemplate", "normal");
    entry.humidityTemplate = Text(level, "params/humidityTemplate", "normal");
    entry.landscapeTemplate = Text(level, "params/lanscapeTemplate", "hills");
    entry.temperatureTemplate = Text(level, "params/temperatureTemplate", "normal");
    entry.planetType = Text(level, "params/planetType", "usual_medium");
    entry.image.clear();
    entry.elapsed = 0.0f;
    entry.unlockPending = false;

    entry.planetScale = XmlParam::ReadFloat(level, "params/planet_scale", 1.0f);
    // An explicit 1.0 counts as absent: the size word decides.
    if (entry.planetScale == 1.0f)
    {
        // The word is searched for as a part, so "very_small" also gives 0.7. A word with neither
        // part leaves the scale at 1.0.
        if (entry.sizeTemplate.find("small") != std::string::npos)
            entry.planetScale = 0.7f;
        else if (entry.sizeTemplate.find("large") != std::string::npos)
            entry.planetScale = 1.3f;
    }

    const std::string word = Text(level, "params/difficulty", "normal");
    // Set before the search, so a word missing from the table stays at normal; "hard" ends as 3.
    entry.difficulty = kNormalDifficulty;
    for (size_t d = 0; d < kDifficulties.size(); ++d)
        if (word == kDifficulties[d].word)
            entry.difficulty = static_cast<int32_t>(d);
    entry.difficultyText = LocalizedUtf8(kDifficulties[static_cast<size_t>(entry.difficulty)].key);

    const GameSaveHeader* header = GameSaves::GetHeader(m_slot);
    const int32_t opened = header ? header->openedLevel : 0;
    // The index is checked against the list before it is used, since a header may hold fewer world
    // files than there are levels. An empty file name counts as no save.
    entry.hasSave = header && entry.index >= 0 && static_cast<size_t>(entry.index) < header->worldFiles.size() &&
                    !header->worldFiles[static_cast<size_t>(entry.index)].empty();
    // The comparison includes the opened level itself: with openedLevel 2 the entries 0, 1 and 2
    // are open. Entry 0 is open even without a header.
    if (!entry.unlocked)
        entry.unlocked = entry.index == 0 || entry.index <= opened;
    // Must come after the templates and the planet type are read, because the rules are compared
    // with them.
    entry.image = ChoosePicture(m_icons, entry);

    if (header)
    {
        // Save files count from 1, so entry 0 reads "game1.sav" in the slot's folder.
        engFile file(GameSaves::GetSlotFolder(m_slot) + "game" + std::to_string(entry.index + 1) + ".sav",
                     engFile::kRead);
        if (file.IsOpen())
        {
            // The world file starts with its version, its level number and its play time.
            unsigned char bytes[12] = {};
            int count = 0;
            // A file shorter than 12 bytes leaves the play time at the 0 set above.
            if (file.Read(bytes, sizeof bytes, &count) && count == static_cast<int>(sizeof bytes))
            {
                // The play time is a float stored lowest byte first, put together by shifts so the
                // machine's byte order does not matter: 00 00 80 3F becomes 0x3F800000, which is
                // 1.0. Its bits are then copied, not converted as a number.
                const uint32_t bits = static_cast<uint32_t>(bytes[8]) | static_cast<uint32_t>(bytes[9]) << 8 |
                                      static_cast<uint32_t>(bytes[10]) << 16 | static_cast<uint32_t>(bytes[11]) << 24;
                std::memcpy(&entry.elapsed, &bits, sizeof entry.elapsed);
            }
            file.Close();
        }
    }
}

std::string ChooseLevelDialog::ChoosePicture(const std::vector<PlanetIcon>& icons, const LevelEntry& entry)
{
    // The rules of the entry's planet type exactly, the later first, then the others in file order.
    std::vector<const PlanetIcon*> order;
    order.reserve(icons.size());
    // For type "t" and the rules A (any), B (t), C (t), D (any) the order becomes C, B, A, D. The
    // pointers refer into the caller's list, which stays unchanged during the call.
    for (auto it = icons.rbegin(); it != icons.rend(); ++it)
        if (it->planet == entry.planetType)
            order.push_back(&*it);
    for (const PlanetIcon& icon : icons)
        if (icon.planet != entry.planetType)
            order.push_back(&icon);
    for (const PlanetIcon* icon : order)
        if (PlanetIcon::Matches(icon->temp, entry.temperatureTemplate) &&
            PlanetIcon::Matches(icon->hum, entry.humidityTemplate) &&
            PlanetIcon::Matches(icon->topo, entry.landscapeTemplate) &&
            PlanetIcon::Matches(icon->planet, entry.planetType))
            return kPictureFolder + icon->file;
    // No rule fits, or the rule file gave none: the entry has no picture.
    return std::string();
}
