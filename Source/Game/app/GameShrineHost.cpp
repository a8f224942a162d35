// The running game's answers to the temples, the god altar and the rune doors. Installed for the
// whole program at its start; each answer reaches the manager of the moment and does nothing while
// it does not exist.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/buildings/IShrineHost.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/IDwarf.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/quests/WorkerNewCharEvent.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniSineOutMove.h"
#include "Source/Game/saves/Profile.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

#include <string_view>
#include <vector>

namespace
{
// The event-log kinds the temples post, by name.
struct NamedKind
{
    // PostEvent compares these names with the caller's text exactly, case included.
    std::string_view name;
    int32_t kind;
};
// A name without a row here posts nothing, so each temple's event needs its own entry.
constexpr NamedKind kEventKinds[] = {
    {"event_temple_air", 28}, {"event_temple_water", 29}, {"event_temple_earth", 30}, {"event_temple_fire", 31}};
constexpr float kAppearFade = 1.0f;
constexpr float kCameraGlide = 0.2f;
constexpr float kReleaseFade = 0.5f;
constexpr float kUnlimitedLife = -1.0f;

// The host keeps no state. Each answer looks its manager up at the moment of the call, so the one
// object can be installed before any manager exists and keeps working when a manager is destroyed
// and made again.
class GameShrineHost final : public IShrineHost
{
public:
    GameObject* CreateCreature(const std::string& kind, const CellPos& cell, Entrance entrance) override
    {
        MonstersManager* creatures = MonstersManager::InstanceIfExists();
        if (!creatures)
            return nullptr;
        // The caller gets this object, filled in through the last argument; the Creature pointer
        // serves only for the entrance effects below. It stays null when the call sets nothing.
        GameObject* made = nullptr;
        Creature* creature = creatures->CreateCreature(String(kind.c_str()), vec2i(cell.x, cell.y), true, &made);
        if (creature && entrance == Entrance::kAppear)
            creature->SpawnAppear(kAppearFade);
        // A released creature has its life time overwritten after creation and then fades in over
        // half a second. An entrance that is neither of the two leaves the creature as it was
        // made.
        if (creature && entrance == Entrance::kReleased)
        {
            creature->SetLifeTime(kUnlimitedLife);
            creature->AddAnimation(new AniFadeIn(kReleaseFade));
        }
        return made;
    }
    bool ShowTutorial(const std::string& name) override
    {
        Game* game = Game::InstanceIfExists();
        // True only when a game exists and it returned a tutorial; the caller can't tell a missing
        // game from a refused tutorial.
        return game && game->ShowTutorial(String(name.c_str())) != nullptr;
    }
    void ActivateQuest(const std::string& name) override
    {
        if (QuestsManager* quests = QuestsManager::InstanceIfExists())
            quests->ActivateByName(String(name.c_str()));
    }
    void CompleteQuest(const std::string& name) override
    {
        if (QuestsManager* quests = QuestsManager::InstanceIfExists())
            quests->CompleteByName(String(name.c_str()));
    }
    void PostEvent(const std::string& kind, const CellPos& cell) override
    {
        EventsManager* events = EventsManager::InstanceIfExists();
        if (!events)
            return;
        // The names in the table differ, so going through all of it posts at most one event.
        for (const NamedKind& named : kEventKinds)
            if (named.name == kind)
                events->AddEvent(new InfoEvent(named.kind, vec2i(cell.x, cell.y)));
    }
    bool AddBestiaryEntry(const std::string& key) override
    {
        Profile* profile = Profile::InstanceIfExists();
        const HashString name(key.c_str());
        // The checks run left to right: a key whose hash is 0 is refused before the profile is
        // changed, and a negative answer from AddBestiaryName ends the call without an event or a
        // save.
        if (!profile || name.Hash() == 0 || profile->AddBestiaryName(key) < 0)
            return false;
        // The event log is optional here: without it the entry still counts and the profile is
        // still saved.
        if (EventsManager* events = EventsManager::InstanceIfExists())
            events->AddEvent(new NewCreatureEvent(vec2i(0, 0), 1));
        profile->Save();
        return true;
    }
    void ScrollCameraToCell(const CellPos& cell) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ScrollCameraToCell(cell, false);
    }
    void AnnounceMonk(uint64_t dwarfId) override
    {
        const AIManager* jobs = AIManager::InstanceIfExists();
        EventsManager* events = EventsManager::InstanceIfExists();
        if (!jobs || !events)
            return;
        // Null workers and those without an identity are passed over. The first match ends the
        // search, and an unknown id announces nobody.
        for (Worker* dwarf : jobs->GetWorkers())
            if (const BaseIdentifierItem* identity = dwarf ? IDwarf::Of(dwarf)->Creature().GetIdentity() : nullptr;
                identity && identity->GetIdentifier() == dwarfId)
            {
                events->AddEvent(new WorkerNewCharEvent(dwarf));
                return;
            }
    }
    void GlideCamera(const vec2f& from) override
    {
        // The move runs from the given offset to zero, so no offset is left when it ends.
        if (Game* game = Game::InstanceIfExists())
            game->GetCameraAnimation().AddAnimation(new AniSineOutMove(from, vec2f(0.0f, 0.0f), kCameraGlide));
    }
    void ResetGameSpeed() override
    {
        Game* game = Game::InstanceIfExists();
        if (!game)
            return;
        // The speed is set before the HUD refreshes its indicator, which would otherwise show the
        // old one.
        game->SetGameSpeed(1.0f);
        if (FastPanelDialog* hud = game->GetHud())
            hud->UpdateSpeedIndicator();
    }
    int32_t GetColonyLevel() const override
    {
        const CharLevels* levels = CharLevels::InstanceIfExists();
        // Without the level manager the colony counts as level 1, not 0.
        return levels ? levels->GetLevel() : 1;
    }
    // The kinds whose definition names the fish's AI.
    std::string DrawFishKind() override
    {
        XmlLoader* loader = XmlLoader::InstanceIfExists();
        const TiXmlElement* root = loader ? loader->creatures.RootElement() : nullptr;
        if (!root)
            return std::string();
        std::vector<std::string> kinds;
        for (const TiXmlElement* e = root->FirstChildElement("creature"); e; e = e->NextSiblingElement("creature"))
        {
            const char* name = e->Attribute("name");
            if (!name || !*name)
                continue;
            // The index leads to one element per name. Of two definitions with the same name, only
            // the one the index points at can pass, so a name enters the draw once.
            TiXmlElement* const* found = loader->creatureIndex.Find(HashString(name));
            if (!found || *found != e || XmlParam::ReadString(*found, "params/ai", String()) != "fish")
                continue;
            kinds.emplace_back(name);
        }
        // The empty list is answered first because there would be no element to pick. Every listed
        // kind has one entry, so none is weighted.
        return kinds.empty() ? std::string() : kinds[static_cast<size_t>(Random::Int(static_cast<int>(kinds.size())))];
    }
};

GameShrineHost s_shrineHost;
// Statics of one source file are initialised in the order they are defined, so s_shrineHost is
// built before its address is handed over. The comma expression gives true whatever Set returns.
[[maybe_unused]] const bool kShrineHostInstalled = (IShrineHost::Set(&s_shrineHost), true);
} // namespace
