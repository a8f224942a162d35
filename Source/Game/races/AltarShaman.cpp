// The altar shaman's row of the creature factory, its question to the altar and its talk.
#include "Source/Game/races/AltarShaman.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/PropertyEnum.h"
#include "framework/FileUtilsFiles.h"

namespace
{
[[maybe_unused]] const bool s_altarShamanRow =
    MonstersManager::RegisterSpecies("altar_shaman", [](const String& kind, World* world) -> Creature* {
        (void)world;
        return new AltarShaman(kind, 1);
    });
} // namespace

float AltarShaman::GetTimeLeft() const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
    ItemEntity* altar = world ? world->FindItemEntity(Prop_god_altar) : nullptr;
    return altar ? altar->Query(String("time_left")).AsFloat(-1.0f) : -1.0f;
}

std::vector<std::string> AltarShaman::ParseDialogKeys(std::string_view text)
{
    std::vector<std::string> keys;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::erase(line, '\r');
        const size_t first = line.find_first_not_of(' ');
        const size_t last = line.find_last_not_of(' ');
        keys.push_back(first == std::string::npos ? std::string() : line.substr(first, last - first + 1));
    }
    return keys;
}

TiXmlElement* AltarShaman::LoadParams()
{
    TiXmlElement* definition = Creature::LoadParams();
    if (definition)
    {
        bool opened = false;
        const std::string text = FileUtils::ReadWholeFile(kDialogFile, &opened);
        m_dialogKeys = opened ? ParseDialogKeys(text) : std::vector<std::string>();
    }
    return definition;
}

void AltarShaman::Update(float dt)
{
    Creature::Update(dt);
    if (m_talkCooldown > 0.0f)
        m_talkCooldown -= dt;
}

bool AltarShaman::Talk()
{
    if (m_talkCooldown > 0.0f)
        return false;
    if (m_linesInARow >= kLinesInARow)
    {
        m_linesInARow = 0;
        m_talkCooldown = kTalkPause;
        return false;
    }
    ++m_linesInARow;
    SayNextLine();
    return true;
}

bool AltarShaman::SayNextLine()
{
    if (m_dialogIndex < 0 || m_dialogIndex >= static_cast<int32_t>(m_dialogKeys.size()))
        return false;
    m_lastLine = m_dialogKeys[static_cast<size_t>(m_dialogIndex)];
    ++m_dialogIndex;
    if (m_dialogIndex >= static_cast<int32_t>(m_dialogKeys.size()))
    {
        m_talkCooldown = kAllSaid;
        m_dialogIndex = 0;
    }
    return true;
}
