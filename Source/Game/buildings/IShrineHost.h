// What the temples, the god altar and the rune doors ask of the folders above the buildings: the
// creature registry, the tutorials, the quest tasks, the event log, the bestiary, the camera, the
// game speed and the colony level. The running game installs a host; without one the requests are
// dropped and the questions get the plain answers of the forwards below.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>

class GameObject;

class IShrineHost
{
public:
    // How a made creature comes in: as the registry makes it; appearing with a fade of one second;
    // or released (unlimited life time, fading in over half a second).
    enum class Entrance
    {
        kPlain,
        kAppear,
        kReleased,
    };
    // A creature of the kind at the cell through the creature registry; null when it made none.
    virtual GameObject* CreateCreature(const std::string& kind, const CellPos& cell, Entrance entrance) = 0;
    // Starts the tutorial; true when it started (false when it was shown before or is unknown).
    virtual bool ShowTutorial(const std::string& name) = 0;
    // The quest task of the name: the first waiting one is activated; the first started,
    // unfinished one is completed.
    virtual void ActivateQuest(const std::string& name) = 0;
    virtual void CompleteQuest(const std::string& name) = 0;
    // An event-log entry of the named kind at the cell.
    virtual void PostEvent(const std::string& kind, const CellPos& cell) = 0;
    // The creature key joins the profile's bestiary when it lacks it (with its "new creature"
    // entry in the event log, and the profile saved); true when it was added.
    virtual bool AddBestiaryEntry(const std::string& key) = 0;
    virtual void ScrollCameraToCell(const CellPos& cell) = 0;
    // The event log's entry of a new dwarf for the monk of the id that a temple brought.
    virtual void AnnounceMonk(uint64_t dwarfId) = 0;
    // The view glides from the offset given (relative to where it stands now) back to where it
    // stands, over a fifth of a second.
    virtual void GlideCamera(const vec2f& from) = 0;
    // The game runs at normal speed again, and the HUD shows it.
    virtual void ResetGameSpeed() = 0;
    virtual int32_t GetColonyLevel() const = 0;
    // A creature kind drawn uniformly from the fish species; empty when there is none.
    virtual std::string DrawFishKind() = 0;

    static void Set(IShrineHost* host) { s_host = host; }
    static IShrineHost* Get() { return s_host; }

    // The forwards every caller uses.
    static GameObject* MakeCreature(const std::string& kind, const CellPos& cell, Entrance entrance = Entrance::kPlain)
    {
        return s_host ? s_host->CreateCreature(kind, cell, entrance) : nullptr;
    }
    static bool Tutorial(const std::string& name) { return s_host && s_host->ShowTutorial(name); }
    static void Activate(const std::string& name)
    {
        if (s_host)
            s_host->ActivateQuest(name);
    }
    static void Complete(const std::string& name)
    {
        if (s_host)
            s_host->CompleteQuest(name);
    }
    static void Event(const std::string& kind, const CellPos& cell)
    {
        if (s_host)
            s_host->PostEvent(kind, cell);
    }
    static bool Bestiary(const std::string& key) { return s_host && s_host->AddBestiaryEntry(key); }
    static void ScrollTo(const CellPos& cell)
    {
        if (s_host)
            s_host->ScrollCameraToCell(cell);
    }
    static void NewMonk(uint64_t dwarfId)
    {
        if (s_host)
            s_host->AnnounceMonk(dwarfId);
    }
    static void Glide(const vec2f& from)
    {
        if (s_host)
            s_host->GlideCamera(from);
    }
    static void NormalSpeed()
    {
        if (s_host)
            s_host->ResetGameSpeed();
    }
    static int32_t ColonyLevel() { return s_host ? s_host->GetColonyLevel() : 1; }
    static std::string FishKind() { return s_host ? s_host->DrawFishKind() : std::string(); }

protected:
    ~IShrineHost() = default;

private:
    static inline IShrineHost* s_host = nullptr;
};
