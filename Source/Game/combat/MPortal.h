// A magic portal standing in the world, through which dwarves travel: a timed spell entity that
// keeps the portals it is linked to and the registry of every portal standing.
// Stand-in: the cast at a cell with its far end by the warehouse (or the world's home), the
// closing of a portal and of the partners that depend on it, the done flag, the countdown, the
// static mark, the links and their saved record. The passage charges and countdown adjustments,
// the colour flashes, the time text, the close control, the emitter wind-down and the dwarves'
// re-planning after a cast come with combat and magic.
#pragma once

#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <vector>

class Item;
class World;

class MPortal : public MTimeredSpell
{
public:
    // The template's "time" when it has none, and the life of an exit portal made by a cast.
    static constexpr float kDefaultSeconds = 180.0f;
    static constexpr float kExitSeconds = 10.0f;
    // The template's "radius" when it has none: the reach (cells) around a warehouse within which
    // portals count as standing by it.
    static constexpr int32_t kDefaultLinkRadius = 2;
    // The reach (cells) within which a visible cell lets a cast at a hidden cell through.
    static constexpr int32_t kDefaultSightRadius = 5;

    MPortal();
    // A portal standing at the cell without a template (walkers' tests make them).
    explicit MPortal(const CellPos& cell);
    ~MPortal() override;

    // Casts the portal spell at the cell with the template: a new portal there linked to the
    // portals by the warehouse (a new exit portal there, living kExitSeconds, when none stands
    // there), or, on a cell by the warehouse, a portal that takes over the links of the portals
    // standing there. A cast on a standing portal that runs out adds the template's "time" to it
    // and returns it. Null (nothing cast) without a template or a world, on a blocked cell, on a
    // hidden cell out of sight, on a portal that is done or never runs out, or when the portal
    // cannot be made. The static flag also makes the cast use the world's own warehouses and home
    // in a multiplayer game; single play has no other.
    static MPortal* Cast(const CellPos& cell, Item* spell, bool isStatic);

    // Takes the template's "time" (kDefaultSeconds without it) as the countdown.
    void SetItem(Item* item) override;

    CellPos GetCell() const { return CellPos{GetCellPos().x, GetCellPos().y}; }
    // Every portal standing, in the order they were made.
    static const std::vector<MPortal*>& GetAll();
    // The first portal standing at the cell that is not marked for removal, or null.
    static MPortal* FindAt(const CellPos& cell);

    // Links both portals to each other (nothing for null, itself or a link that exists); both are
    // open again. A destroyed portal leaves the links of the others.
    void Link(MPortal* other);
    // Drops every link to the other portal on this side.
    void Unlink(MPortal* other);
    const std::vector<MPortal*>& GetLinks() const { return m_links; }
    // Marks the portal done and drops its links, the partners forgetting it. The partners that
    // still depend on it (one that never runs out, has no other link, or has a partner still open)
    // are closed too with cascade; without cascade the first such partner stops the close, and
    // the links stay.
    void Close(bool cascade);
    // A static portal's pair: it is held open by a placed static portal.
    bool IsStatic() const { return m_static != 0; }
    void SetStatic(bool on) { m_static = on ? 1 : 0; }
    // A closing portal takes nobody any more.
    void SetClosing(bool closing) { m_closing = closing; }
    bool IsClosing() const { return m_closing; }
    // Not closing, not marked for removal and linked to another portal.
    bool IsUsable() const;
    // A linked portal stands at the cell.
    bool HasExitAt(const CellPos& cell) const;
    // Takes a creature through the portal toward the cell; the creature itself arrives there once
    // its passage ends. Stand-in: only counted until the travel effects come.
    void Teleport(const void* creature, const CellPos& cell);
    int32_t GetPassages() const { return m_passages; }

    // The countdown; a portal that is done keeps its partners' links until they no longer depend
    // on it; without links a portal that is not done closes, and a done one without links goes.
    void Update(float dt) override;
    // The link count, each link's network id (8 bytes), the passing byte, the marker, then the
    // timed spell's record.
    void SaveState(IByteStream& stream) override;
    // Links are read as ids (files before 310 hold a skipped word each, files before 414 a 4-byte
    // id) and resolved once the world is loaded. False at the first failed read.
    bool LoadState(IByteStream& stream) override;
    // Turns the loaded ids into links with the portals of the world that carry them.
    void OnWorldLoaded() override;
    const std::vector<uint64_t>& GetPendingLinks() const { return m_pendingLinks; }

private:
    std::vector<MPortal*> m_links;
    std::vector<uint64_t> m_pendingLinks;
    uint8_t m_passing = 0;
    uint8_t m_static = 0;
    bool m_closing = false;
    int32_t m_passages = 0;
};
