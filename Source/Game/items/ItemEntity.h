// A placed world entity made from an item template: buildings, devices, doors, chests and the
// rest of what stands in the world and is not a block. It loads its media lazily, updates with a
// once-a-second hook, falls when its template may fall, draws its template's look, is listed by
// its template's properties, crashes into dropped resources and saves its record. The animation
// adapter and the own-drawing flag are kept for the components that draw the entity instead.
#pragma once

#include "Source/Game/items/Item.h"
#include "Source/Game/objects/Entity.h"
#include "Source/Game/objects/MsgExchange.h"
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "core/Color3i.h"
#include "core/Color4i.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class NetPositionSync;
class SpineAniWrapper;
class VoduvResource;
class World;
class engLayout;
class engLayoutObject;
class engParticleEmitterRef;

class ItemEntity : public Entity, public virtual MsgExchange
{
public:
    // The word between the entity's own fields and its Entity record.
    static constexpr int32_t kRecordMarker = 0x7FFFFFFF;
    // A falling entity drops this many cells a second; a fall starts this long after support goes.
    static constexpr float kFallCellsPerSecond = 6.0f;
    static constexpr float kFallDelay = 0.1f;
    // The ambient sound fades out over this many seconds when the entity lets it go.
    static constexpr float kAmbientFade = 2.0f;
    // The properties whose world lists an entity joins when its template has them, in order.
    static const std::vector<int32_t>& ListedProperties();
    // The owner colours: ten for games of the second network layer, five for the others.
    static const std::array<Color3i, 10>& TenColours();
    static const std::array<Color3i, 5>& FiveColours();
    // The achievement a crashed treasury unlocks.
    static constexpr const char* kTreasuryAchievement = "ACH_TREASURY_BREAKER";

    ItemEntity();
    ~ItemEntity() override;

    // Keeps a reference to the template (once, right after construction), takes its size, starts
    // the removal countdown of a template with "crash_time" and joins the world's lists of the
    // template's properties. Classes that read their template's settings once extend it.
    virtual void SetItem(Item* item);
    // Makes the template's behaviours: "this" and "behaviours" on the entity, "wrapper" on a new
    // parent object. Run by the object manager's awake pass.
    void Instantiate() override;
    Item* GetItem() const { return m_item.Get(); }
    // False without a template or for a number outside the property set.
    bool HasProperty(int32_t property) const;
    // The object that keeps a moving entity's position in step between machines; none for an
    // entity that does not move.
    virtual NetPositionSync* GetPositionSync() const { return nullptr; }
    String GetItemName() override;
    // The template's parameter read as a number (a text that is no number reads as 0); def
    // without a template or when the template does not name it.
    float GetParam(const HashString& key, float def) const;

    // The tint the entity is drawn with, red, green, blue and alpha in 0..1; white at first.
    const std::array<float, 4>& GetColour() const { return m_colour; }
    void SetColour(const std::array<float, 4>& colour) { m_colour = colour; }

    // The index of the block type the entity stands for; -1 means the template's.
    int32_t GetBlockIndex() const { return m_blockIndex; }
    void SetBlockIndex(int32_t index) { m_blockIndex = index; }
    int32_t GetOwner() const { return m_owner; }
    void SetOwner(int32_t player) { m_owner = player; }
    // Set once the entity has gone to a joining player with the host's world.
    bool IsNetSent() const { return m_netSent; }
    void SetNetSent(bool sent) { m_netSent = sent; }
    int32_t GetOwnerColour() const { return m_ownerColour; }
    void SetOwnerColour(int32_t index) { m_ownerColour = index; }

    // The cell the entity stands at.
    const vec2i& GetCellPos() const { return GetTransform()->GetCell(); }
    // Moves the entity to the cell.
    virtual void SetCellXY(int32_t x, int32_t y) { Entity::SetCell(x, y); }
    // Called by the world right after it created and placed the entity; nothing here.
    virtual void OnPlaced() {}
    // Each frame, once the lazy load has succeeded (an entity without a template skips the load):
    // the first-update hook, the behaviours, the
    // once-a-second hook, the skeleton's event sounds, the fall, the ambient sound, the start of a
    // fall, the layout and the template's particle effect, and the end of a finishing entity.
    void Update(float dt) override;
    // Called for every placed entity once a whole world was loaded; nothing here.
    virtual void OnWorldLoaded() {}
    // Called by the world's frame update once a second, with the frame time; nothing here.
    virtual void UpdateOnceASecond(float dt) { (void)dt; }
    // Called by Update once a second (first on the very first update) with the elapsed time.
    virtual void OnSecondTick(float elapsed) { (void)elapsed; }
    // Called once, by the first Update that runs.
    virtual void OnFirstUpdate(float dt) { (void)dt; }
    // Whether nothing holds the entity up: no solid, "stayon" or "collide" block below, and no
    // resting "stayon" entity at the cell below. False with physics off or media not loaded.
    bool IsUnsupported();
    // Gravity and the support test apply (on at first).
    void SetPhysicsEnabled(bool on) { m_physicsEnabled = on ? 1 : 0; }
    float GetFallDelay() const { return m_fallDelay; }
    // The cell is the entity's own, or lies at or above its row within the template's "dead_radius"
    // reach ("dead_radius_x", "dead_radius_y" below 1); narrow with "narrow": only its own cell.
    bool IsCellInRange(const vec2i& cell, bool narrow) const;
    // The block index, or the template's when it is -1; -1 without a template.
    int32_t GetResource() const;
    // With "user_color_slot": keeps index mod 10 and colours the named skeleton slots with it.
    void SetUserColor(int32_t index);
    // Stops the particle effect and lets the entity go once its particles are gone (at once
    // without an effect).
    void Finish();
    bool IsFinishing() const { return m_finishing != 0; }
    // Set while the entity itself falls; a falling entity does not hold up a block above it.
    bool IsFalling() const { return m_falling != 0; }
    void SetFalling(bool falling) { m_falling = falling ? 1 : 0; }
    // Whether the entity covers the cell: its own cell, or a cell of its no-dig zone (the cells
    // below it where digging is refused), which follows the entity's cell.
    virtual bool ContainsCell(const vec2i& cell) const;
    // The no-dig zone's size in cells (width across the entity's column, rows below it): the larger
    // of "nodig_under" and "no_dig_x" wide, the larger of "no_dig_y" and 1 (with "nodig_under") or
    // 0 high, at least 1; 0 by 0 (none) without a width.
    const vec2i& GetNoDigZone() const { return m_noDigZone; }
    // Off: the entity's own picture drawing does nothing (another component draws it).
    bool IsOwnDrawing() const { return m_ownDrawing; }
    void SetOwnDrawing(bool on) { m_ownDrawing = on; }
    // The animation adapter of an entity drawn by a skeleton; null for the others.
    SpineAniWrapper* GetAnimation() const { return m_animation.get(); }
    void SetAnimation(std::unique_ptr<SpineAniWrapper> animation);

    // Whether a block destruction may destroy the entity; yes here.
    virtual bool CanBeCrashed() { return true; }
    // Whether the entity may be taken away: its template has "removable", else the answer of the
    // first of its behaviours that decides it (an IRemovable), else no.
    virtual bool IsRemovable();
    // Takes the entity out of play: it is marked finished, and the world's lists leave it out; a
    // running particle effect fades out first (Finish), else it is removed at once.
    void Vanish();
    // The crash: the attached objects' start hooks, the break sound, the mana and tooltip
    // bookkeeping, the achievement's unit; with drop set, the entity's drop list, or one unit of a
    // "staging" entity, or what its recipe leaves after "lost", or its block type's drops with the
    // collect guard time.
    virtual void CollectIntoStock(bool drop);
    // Runs the entity's own drop list (the drop behaviour among its components); false when it has
    // none. The items' drop behaviour installs it before the program's entry runs.
    using DropListRunner = bool (*)(ItemEntity& entity);
    static void SetDropListRunner(DropListRunner runner) { s_dropListRunner = runner; }
    // Plays the template's "hit_sound" at the entity, when it names one.
    void PlayHitSound();
    // The resource the entity's block type yields (its first drop); null without one.
    const VoduvResource* GetYieldedResource() const;
    // That resource's title when the block type yields exactly one resource, else empty.
    String GetResourceTitle() const;
    // The entity stands at the cell and its template has the property.
    bool IsAtCellWithProperty(const vec2i& cell, int32_t property) const;
    // The entity is in its world's entity list and stands at the cell.
    static bool IsRegisteredAt(const vec2i& cell, const ItemEntity* entity);
    // Lists the entity under the property in its world's lists when its template has it.
    void RegisterByProperty(int32_t property);
    // The first entity of the world's entity list whose template has the property gets the message
    // (Post), or the message with the value (OnMessage); false when there is none.
    bool NotifyFirstWithProperty(int32_t property, const String& message);
    bool PostToFirstWithProperty(int32_t property, const String& message, const SimpleVariant& value);
    // Whether the player may pick the entity (off at first); a highlight only takes on such an
    // entity, and switching it on calls OnSelected.
    bool IsSelectable() const { return m_selectable != 0; }
    void SetSelectable(bool on) { m_selectable = on ? 1 : 0; }
    void SetHighlighted(bool on);
    bool IsHighlighted() const { return m_selected != 0; }
    virtual void OnSelected() {}
    // Advances the skeleton by a random share of its animation's length, so that equal entities
    // do not move in step (the load does this); the event marks passed by the jump are dropped.
    void RandomizeAnimationTime();
    // Objects whose start hook runs when the entity crashes (not owned).
    void Attach(GameObject* object) { m_attached.push_back(object); }
    // ---- Drawing ----
    // Queues the entity's drawing for this frame, the view offset given (the camera offset).
    // False, queueing nothing, when it is not visible or not present, or when it hides in hidden
    // cells, the world is in play and its cell is hidden. Otherwise its colour (times the light of
    // its cell when lit) tints either the template's pictures queued at once (a template that
    // draws to chunks or draws all: the first in the entity's draw layer, the others in layer 88)
    // or an ItemEntityDrawer in the entity's draw layer that calls DrawImage in its turn.
    virtual bool Draw(const vec2f& offset);
    // Called by Draw after it queued the entity's drawer (not for templates whose pictures are
    // queued at once), with the offset and colour it used: an entity drawn in more than one layer
    // queues its other parts here.
    virtual void QueueMoreDrawers(const vec2f& offset, const Color4i& colour)
    {
        (void)offset;
        (void)colour;
    }
    // Draws the entity now, in the current drawing colour, at its position moved by (dx, dy): its
    // layout there, scaled so that its larger side is the template's width and every object tinted
    // by the drawing colour, else its frame animation there, else its skeleton standing on the bottom edge of its cell, else the
    // template's picture of the index centred there (standing on its cell's bottom edge when the
    // template aligns down, mirrored with "mirrorx"), each at the entity's angle; then the
    // template's particle effect while it is shown (started again when it has stopped, at the
    // template's "effect_scale", at the colour's alpha). Nothing when it is not present or has no
    // template; no picture when the template has no such picture or draws to chunks.
    virtual void DrawImage(float dx, float dy, int32_t index);
    // Draws the skeleton standing on the bottom edge of the entity's cell at its angle, turned to
    // the left when facingLeft (against "mirrorx" on the template): defences that face their
    // target draw themselves so.
    void DrawSkeletonFacing(SpineAniWrapper& skeleton, float dx, float dy, bool facingLeft);
    // Draws a template at the world point without an entity (build previews), in the current
    // drawing colour, after the template's own precache and layout load; nothing without a
    // template or when its load is disabled. Its layout scaled so that its larger side is the
    // template's width, centred there and advanced a tiny step; else its pictures (the first, or
    // all with "draw_all") centred there, standing on the cell's bottom edge when it aligns down,
    // mirrored with "mirrorx".
    static void DrawTemplatePreview(Item* item, float x, float y);
    // The far-zoom map marker (variant 0 or 1) on layer 98: the marker background, a square 1.3
    // times 40 pixels wide, and on it the template's first picture with its larger side 40 pixels,
    // both centred on the entity's position moved by the offset. Only below zoom 0.37 (up to 0.45
    // in a biome game) and while its cell is not hidden; false when nothing was drawn.
    bool DrawMiniIcon(const vec2f& offset, int32_t variant);
    // Makes the template's layout (dropped when it does not load), else its frame animation, else
    // its skeleton, once, and starts it, and in a world in play the template's particle effect at
    // the entity; later calls do nothing. False without a template.
    bool PrecacheMedia();
    // Lets the media go (layout, frame animation, skeleton, particle effect), so that the next
    // PrecacheMedia makes them again from the template: an entity that changes its template.
    void ReleaseMedia();
    // The entity's own copy of the template's layout; null without one.
    engLayout* GetLayout() const { return m_layout.get(); }
    // The template's particle effect; null until made, and for a template without one.
    engParticleEmitterRef* GetEffect() const { return m_effect.get(); }
    // The effect is drawn (on at first).
    bool IsEffectShown() const { return m_effectShown != 0; }
    void SetEffectShown(bool shown) { m_effectShown = shown ? 1 : 0; }
    // The effect is moved to the entity at each draw (on at first); off, it stays where it was
    // started, in the world.
    void SetEmitterFollows(bool follows) { m_emitterFollows = follows ? 1 : 0; }
    AnimationEntity* GetFrameAnimation() const { return m_frameAnimation.Get(); }
    // Replaces the frame animation by the catalogue's animation of the name, played looping from
    // its first frame; false (the animation kept) when the catalogue has none of that name.
    bool SwitchFrameAnimation(const HashString& name);
    SpineAniWrapper* GetSkeleton() const { return m_skeleton.Get(); }
    // Drawn with the light of its cell; on at first.
    bool IsLit() const { return m_lit != 0; }
    void SetLit(bool lit) { m_lit = lit ? 1 : 0; }
    // Not drawn while its cell is hidden (in a world in play); on at first.
    bool IsHiddenInHiddenCells() const { return m_hideInHidden != 0; }
    void SetHiddenInHiddenCells(bool hide) { m_hideInHidden = hide ? 1 : 0; }
    // The drawing's turn in degrees.
    float GetAngle() const { return m_angle; }
    void SetAngle(float degrees) { m_angle = degrees; }

    // ---- Pointer ----
    // A pointer event over the world (the engine's pointer kind, screen position), offered to every
    // placed entity while the cell under the pointer is not hidden; true when the entity took it.
    // Here: a left click (kind 1) that IsClickedAt places on an activatable entity toggles its
    // activation.
    virtual bool OnPointer(int32_t kind, int32_t x, int32_t y);
    // Whether a click at the world point picks the entity: its box here.
    virtual bool IsClickedAt(const vec2f& point) { return HitTest(point); }
    // The player may activate the entity by a click (off at first; not saved).
    bool IsActivatable() const { return m_activatable != 0; }
    void SetActivatable(bool on) { m_activatable = on ? 1 : 0; }
    // Setting the activation runs OnActivated.
    bool IsActivated() const { return m_activated != 0; }
    void SetActivated(bool on);
    // The player activated the entity; nothing here.
    virtual void OnActivated() {}
    // With the hover flag on, every pointer event hit-tests the entity at the pointer's world
    // point and keeps the answer as its hover mark. Both off at first; neither is saved.
    bool IsHoverEnabled() const { return m_hoverEnabled != 0; }
    void SetHoverEnabled(bool on) { m_hoverEnabled = on ? 1 : 0; }
    bool IsHovered() const { return m_hovered != 0; }
    void SetHovered(bool on) { m_hovered = on ? 1 : 0; }
    // Whether the world point picks the entity: with a layout that has an "area" object, the
    // point lies in that object placed as the layout is drawn (at zoom 1); otherwise in the
    // entity's box (edges included).
    virtual bool HitTest(const vec2f& point);
    // The point the layout is centred on: the entity's position, moved down by the "align" "down"
    // correction. LayoutToWorld maps a point of the layout there, scaled by the layout's scale
    // (the template's width over the layout's larger side) and the view zoom, as it is drawn.
    vec2f GetLayoutAnchor();
    vec2f LayoutToWorld(const vec2f& layoutPoint);
    // Shows (title) or removes (null title) the title tooltip at a cell: the template's
    // "show_title_tooltip" at load and crash. The panel that shows the tooltips installs it;
    // without it nothing is shown.
    using TitleTooltip = void (*)(const vec2i& cell, const String* title);
    static void SetTitleTooltip(TitleTooltip hook) { s_titleTooltip = hook; }

    // The entity's life is limited: the world's entity pass counts the removal delay down and
    // removes the entity once it has run out (at once with the delay at 0).
    void MarkRemoved() { m_removeMark = 1; }
    bool IsRemoveMarked() const { return m_removeMark != 0; }
    // Seconds of life left while the entity is marked removed; 0 at first.
    float GetRemovalDelay() const { return m_removalDelay; }
    void SetRemovalDelay(float seconds) { m_removalDelay = seconds; }
    // The player ordered the entity removed: a dwarf's dig job stands for it (saved).
    bool IsRemovalOrdered() const { return m_removalOrder != 0; }
    void SetRemovalOrdered(bool on) { m_removalOrder = on ? 1 : 0; }
    // The world does not announce the entity's removal to the other players.
    bool IsLocalOnly() const { return m_localOnly != 0; }
    void SetLocalOnly(bool local) { m_localOnly = local ? 1 : 0; }
    // A mark of the current frame; the world's entity pass clears it after each update.
    bool HasFrameMark() const { return m_frameMark != 0; }
    void SetFrameMark(bool on) { m_frameMark = on ? 1 : 0; }

    // The record: falling, fall delay, the name of the block type at the block index, the
    // removal-order mark, the owner colour, the marker and the Entity record.
    void SaveState(IByteStream& stream) override;
    // Reads the record in the form of the file's version; the block name is looked up in the
    // world's block table (-1 when unknown). False at the first failed read.
    bool LoadState(IByteStream& stream) override;

private:
    // The ingredients a crash returns after "lost"; true when a recipe made the block's resource.
    void DropRecipeRemains(int32_t blockIndex);
    void JoinLists();
    // Colours the skeleton slots named by "user_color_slot" by the owner colour index: the ten
    // colours in a game of the second network layer, else the five.
    void ColourUserSlots();
    void LeaveLists();
    // The fall of a falling entity, and the start of a fall; false when the update must end.
    bool UpdateFall(float dt);
    void UpdateFallStart(float dt);
    void PlayEventSounds();
    // The template's "sound" at the entity while it is near and visible; released otherwise.
    void UpdateAmbientSound(bool near);
    void ReleaseAmbientSound();
    // The template's particle effect, at the entity, under the view offset.
    void DrawEffect(float dx, float dy);
    // The layout centred on the point (view units), tinted by the drawing colour.
    void DrawLayout(const vec2f& position);

    Ref<Item> m_item;
    int32_t m_blockIndex = -1;
    int32_t m_owner = 0;
    int32_t m_ownerColour = -1;
    bool m_netSent = false;
    uint8_t m_falling = 0;
    float m_fallDelay = -1.0f;
    uint8_t m_removalOrder = 0;
    uint8_t m_removeMark = 0;
    float m_removalDelay = 0.0f;
    uint8_t m_localOnly = 0;
    uint8_t m_frameMark = 0;
    std::array<float, 4> m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t m_mediaMade = 0;
    Ref<AnimationEntity> m_frameAnimation;
    Ref<SpineAniWrapper> m_skeleton;
    uint8_t m_lit = 1;
    uint8_t m_hideInHidden = 1;
    uint8_t m_hoverEnabled = 0;
    uint8_t m_hovered = 0;
    uint8_t m_activatable = 0;
    uint8_t m_activated = 0;
    float m_angle = 0.0f;
    bool m_ownDrawing = true;
    std::unique_ptr<SpineAniWrapper> m_animation;
    std::unique_ptr<engParticleEmitterRef> m_effect;
    std::shared_ptr<engLayout> m_layout;
    vec2f m_layoutSize;
    // Each layout object with its own colour, which the drawing colour tints at each draw.
    std::vector<std::pair<engLayoutObject*, Color4i>> m_layoutColours;
    uint8_t m_effectShown = 1;
    uint8_t m_emitterFollows = 1;
    uint8_t m_hasTemplate = 0;
    uint8_t m_firstUpdate = 1;
    uint8_t m_physicsEnabled = 1;
    uint8_t m_finishing = 0;
    uint8_t m_selectable = 0;
    uint8_t m_selected = 0;
    vec2i m_noDigZone;
    float m_secondTimer = 0.0f;
    // The world whose property lists hold the entity, and the properties it is listed under.
    const World* m_listsWorld = nullptr;
    std::vector<int32_t> m_listedUnder;
    std::vector<GameObject*> m_attached;
    Ref<SoundInstance> m_ambientSound;
    static inline DropListRunner s_dropListRunner = nullptr;
    // The layout's object named "area" (its hit box); null without one.
    engLayoutObject* m_areaObject = nullptr;
    static inline TitleTooltip s_titleTooltip = nullptr;
};
