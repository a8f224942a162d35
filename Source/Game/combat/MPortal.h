// A magic portal standing in the world, through which dwarves and other walkers travel: a timed
// spell entity that keeps the portals it is linked to, the registry of every portal standing, the
// cast with its far end by the warehouse (or the world's home), the passages that shorten both
// portals' time, the colour flashes, the time text, the close control, the closing of a portal and
// of the partners that depend on it, the emitter's wind-down and the saved links.
#pragma once

#include "Source/Game/combat/AniColor.h"
#include "Source/Game/combat/MTimeredSpell.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <random>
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
    // A passage takes at least this many seconds off both portals (the template's
    // "decrease_time" when larger); the change runs over one second.
    static constexpr float kMinDecreaseSeconds = 2.0f;
    static constexpr float kAdjustSeconds = 1.0f;
    // A flash: to its colour over kFlashSeconds, back to white over kFlashSeconds after
    // kFlashBackDelay.
    static constexpr float kFlashSeconds = 0.4f;
    static constexpr float kFlashBackDelay = 0.6f;
    // The plain picture of a portal is queued into this layer.
    static constexpr int32_t kQueuedDrawLayer = 80;
    // The time text's scale and font.
    static constexpr float kTimeTextScale = 0.35f;
    static constexpr const char* kTimeTextFont = "FatNumbers";
    // The cells within this many cells of a cast's portals whose walking dwarves plan again.
    static constexpr float kReplanCells = 10.0f;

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
    // The exit cell of a portal by the far end: a cell reachable on foot 1 to the link radius from
    // the world's home cell (the static flag) chosen by the exit choice; the portal's own cell
    // when none is, when the portal is marked for removal or stands at the far end itself.
    static CellPos FindExitCellNearHome(const MPortal& portal, bool isStatic);
    // The cell left or right of the cell, chosen by the exit choice; the portal's own cell when it
    // is marked for removal or stands at the cell.
    static CellPos FindExitCellBeside(const MPortal& portal, const CellPos& cell);
    // The cells a walker reaches from the start over ground and standable cells, within maxDist,
    // that lie minDist to maxDist from the start and can be stood on; breadth first.
    static std::vector<CellPos> CollectReachableCells(const World& world, const CellPos& start, int32_t minDist,
                                                      int32_t maxDist);
    // Open, and held up by the ground or a "stayon" block or entity below.
    static bool IsStandableCell(const World& world, const CellPos& cell);
    // The exit choice's own generator (the standard one's kind, seeded 1 at start): walkers and
    // casts pick exits with it; tests seed it.
    static void SeedExitChoice(uint32_t seed);
    static int32_t NextExitChoice();

    // Takes the template's "time" (kDefaultSeconds without it) as the countdown and its
    // "decrease_time" (at least kMinDecreaseSeconds) as a passage's cost.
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
    // Takes a creature through the portal toward the cell: the portal counts the passage and
    // charges it (ChargePassage); the creature's own teleport step moves it and arrives there
    // once its passage ends.
    void Teleport(const void* creature, const CellPos& cell);
    int32_t GetPassages() const { return m_passages; }
    // A walker goes through this portal toward the linked portal at the exit cell: both portals
    // lose decreaseTime seconds over the next second and flash red (nothing without such a
    // partner). The walker moves itself.
    void ChargePassage(const CellPos& exitCell);
    // The cell of a linked portal picked by the exit choice; the own cell without links.
    CellPos PickExitCell() const;
    std::vector<CellPos> GetLinkedCells() const;
    // Adds the seconds to the countdown over the next second (what is left of a running change
    // is kept) and flashes green; a second cast on the portal.
    void Lengthen(float seconds);
    float GetAdjustTime() const { return m_adjustTime; }
    float GetAdjustRate() const { return m_adjustRate; }
    float GetDecreaseTime() const { return m_decreaseTime; }
    bool IsPassing() const { return m_passing != 0; }
    // The portal's colour, in which its flashes run.
    AnimationContainer& GetTint() { return m_tint; }
    // Flashes the tint from its colour to the colour and back to white, unless a flash runs.
    void Flash(const AniColor::Rgba& colour);
    // The seconds the time text shows: the largest countdown of the portal and its partners, not
    // below 0; -1 (no text) when the portal never runs out or a partner never does.
    float GetShownTime() const;
    // The close control is shown while the portal is switched on; its click switches it off.
    bool IsSwitchedOn() const { return m_switchedOn; }
    // The portal has a limited life.
    bool IsTemporary() const { return GetCountdown() != kNoCountdown; }
    // Nothing while a passage is charged; else the entity's own test.
    bool HitTest(const vec2f& point) override;
    // Mode 1: the plain picture; other modes add the time text above the portal.
    void DrawImage(float dx, float dy, int32_t index) override;
    // The plain picture also goes into kQueuedDrawLayer.
    void QueueMoreDrawers(const vec2f& offset, const Color4i& colour) override;

    // The tint's flashes, a close when the cell is built over or the close control was clicked,
    // the countdown with its running change; a portal that is done keeps its partners' links
    // until they no longer depend on it; without links a portal that is not done closes, and a
    // done one without links winds its emitter down and goes (at once out of the view's reach).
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
    // The close control's click of the skeleton's "close" animation.
    bool TakeCloseClick();
    void DrawTimeText(float dx, float dy);

    static inline std::minstd_rand s_exitChoice{1};

    std::vector<MPortal*> m_links;
    std::vector<uint64_t> m_pendingLinks;
    uint8_t m_passing = 0;
    float m_adjustTime = 0.0f;
    float m_adjustRate = 0.0f;
    float m_decreaseTime = kMinDecreaseSeconds;
    AnimationContainer m_tint;
    bool m_switchedOn = true;
    uint8_t m_static = 0;
    bool m_closing = false;
    int32_t m_passages = 0;
};
