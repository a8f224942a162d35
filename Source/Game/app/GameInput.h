// The running game's world input: the pointer and drag state, and the gestures that turn pointer
// events into orders, placements, selections, clicks and the camera's pan with its inertia; the
// modifier keys' bookkeeping. The game holds one and forwards its input methods to it.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ActionMenu;
class AnimationContainer;
class BlockType;
class CharTask;
class FastPanelDialog;
class IClickCellHandler;
class ItemEntity;
class SignEntity;
class VoduvResource;
class Worker;
class World;
class engParticleEmitterRef;

class GameInput
{
public:
    // Drag kinds of an order gesture, fixed at the press.
    static constexpr int32_t kDragNone = 0;
    static constexpr int32_t kDragWall = 1;
    static constexpr int32_t kDragFront = 2;
    static constexpr int32_t kDragEntity = 3;
    // The pan samples kept for the fling of a drag.
    static constexpr size_t kMaxPointerSamples = 10;
    // The tap zoom of a touch device: the glide to the tapped point, the zoom it reaches, the zoom's
    // start after the glide's and its length, in seconds.
    static constexpr float kTapZoomGlideTime = 0.3f;
    static constexpr float kTapZoom = 1.5f;
    static constexpr float kTapZoomDelay = 0.2f;
    static constexpr float kTapZoomTime = 0.5f;
    // The pinch zoom's limits.
    static constexpr float kMinPinchZoom = 0.3f;
    static constexpr float kMaxPinchZoom = 1.8f;

    // What the gestures reach of the running game.
    class IHost
    {
    public:
        virtual ~IHost() = default;
        virtual bool IsLoading() const = 0;
        virtual bool IsPaused() const = 0;
        virtual int32_t GetScreenState() const = 0;
        virtual World* GetWorld() const = 0;
        virtual FastPanelDialog* GetHud() const = 0;
        // The pointer's particle effect; null without one.
        virtual engParticleEmitterRef* GetUiEmitter() const = 0;
        // The tap zoom's glide and scale.
        virtual AnimationContainer& GetEffectsAnimation() = 0;
        // True when a touch device's last touch went down alone; false without a touch listener.
        virtual bool IsSingleTouch() const = 0;
        virtual ActionMenu* GetActionMenu() const = 0;
        virtual void SetActionMenu(ActionMenu* menu) = 0;
        virtual Worker* GetSelectedWorker() const = 0;
        virtual void ShowSignDialog(SignEntity* sign) = 0;
        // Opens the recruit window of a goblin horn.
        virtual void UseGoblinHorn(ItemEntity* horn) = 0;
        virtual bool CastSpell(const CellPos& cell, const VoduvResource* resource) = 0;
    };

    // The pointer and drag state that the game's camera, keys, drawing and touch listener share
    // with the gestures.
    struct State
    {
        // The pointer's screen position and the cell under it.
        vec2i pointerPosition{0, 0};
        CellPos pointerCell{0, 0};
        // The press of the gesture, and the pan's last point and its time.
        vec2i pressPosition{0, 0};
        vec2i panPosition{0, 0};
        float panTime = 0.0f;
        // Set while the camera is being dragged.
        uint8_t dragging = 0;
        // How far a camera drag has moved the view since the press.
        vec2i dragOffset{0, 0};
        // The fingers down on a touch device, and the two-finger scroll's last sample time.
        int32_t touchCount = 0;
        float lastPanTime = 0.0f;
        vec2f flingVelocity{0.0f, 0.0f};
        // Press, drag and release marks; the fourth is set while a fling is being fed.
        std::array<uint8_t, 4> pointerFlags{};
        std::vector<vec2f> pointerSamples;
        // The build selection of a drag with a building resource.
        std::vector<SelectedCell> selectedCells;
        uint8_t inputSwitch = 1;
        // The keyboard scroll flags (left, right, up, down).
        std::array<uint8_t, 4> controlBytes{};
        // Last-seen and changed bytes of Ctrl, Shift and Alt, and the byte that flips at each Alt
        // press.
        std::array<uint8_t, 7> modifierKeys{0, 0, 0, 0, 0, 0, 1};
    };

    void SetHost(IHost* host) { m_host = host; }
    State& GetState() { return m_state; }
    const State& GetState() const { return m_state; }

    // Every pointer event of the game mode (the engine's pointer kinds): orders, placements,
    // selection, clicks and the camera's pan with its inertia. Nothing without a host.
    void OnTouch(int32_t kind, int32_t x, int32_t y);
    // Toggles the order of the current drag kind at the cell; the job that exists or was created
    // afterwards, or null. newMark marks a created job as made by this gesture.
    CharTask* ToggleCellOrder(const CellPos& cell, bool newMark);
    // The double click: wakes or selects the creature under the pointer, else activates the cell.
    void SelectAt(int32_t x, int32_t y);
    // Places the world's sign item at the cell, without owner; the entity, or null without a sign
    // item or outside the grid. A sign entity gets the text and the HUD rebuilds its map marks.
    ItemEntity* PlaceSign(const CellPos& cell, const std::u16string& text);
    // Selects the attackable creature of the network id in the HUD when it is a combat creature.
    void SelectCreatureById(uint64_t id);
    // Adds the cell with the resource to the build selection, or takes it out when it is there:
    // only in play, only for a resource that builds a block and is no spell, and only for a cell
    // of the drag kind (a front block drawn above the normal layer needs kDragFront, any other
    // cell kDragWall).
    void ToggleSelectedCell(const CellPos& cell, int32_t resourceIndex);
    // Ends a build drag over the cells: the orders that apply to them become items of the action
    // menu at the target (created when none is open); with none, the selection is emptied.
    void PlaceDragBuild(std::vector<SelectedCell>& cells, int32_t resourceIndex, const CellPos& target);
    // A click on the world; true when it acted.
    bool OnWorldClick(float screenX, float screenY, bool fromPointer);
    // Whether two block types are one wall: both given, derived from the same base (a type without
    // a base is its own), and that base is of the wall shape.
    static bool IsSameWallBlock(const BlockType* a, const BlockType* b);
    // Every scene object that takes clicks on cells, then each of its behaviours that does, in the
    // object manager's order.
    static std::vector<IClickCellHandler*> CollectClickCellHandlers();

    int32_t GetDragKind() const { return m_dragKind; }
    // The selection's mode is the drag kind of the gesture.
    void SetSelectionMode(int32_t mode) { m_dragKind = mode; }
    bool IsOrderDrag() const { return m_orderDrag != 0; }
    bool IsCameraDrag() const { return m_state.dragging != 0; }
    // A camera drag of the pointer: its state, read by the camera's inertia.
    void SetCameraDrag(bool dragging, const vec2i& panPosition, float panTime);

    // Appends a pan sample; beyond kMaxPointerSamples the oldest goes.
    void AddPointerSample(const vec2f& sample);
    // The mean of the kept samples; (0, 0) without any.
    vec2f AveragePointerSample() const;

    // Reads Ctrl, Shift and Alt from the engine's input into the modifier bytes.
    void UpdateModifierKeys();

    // The resource of the HUD's chosen quick slot; -1 when none is chosen.
    int32_t ChosenResource() const;

private:
    // Ends a drag with a building resource over the selected cells.
    void CommitPlacements();
    // The orders of a click on the cell (dig, cut, remove the front or back block, remove a placed
    // entity): a single one is given at once, more open the action menu. Stand-in: the water,
    // door, farm, portal and dwarf orders come with their subsystems.
    // The dwarf under the point, when there is one, adds its selection to the menu.
    void OpenCellMenu(const CellPos& cell, const vec2f& point);
    // The dwarf a click at the world point lands on: the one of the job manager's click selection
    // (the nearest within its radius of the body's centre, so a click on its head in the cell
    // above its feet finds it too), or null.
    static Worker* DwarfUnderPoint(const vec2f& point);
    // A click with a building resource: a build order at the cell where the world takes the
    // block, and the replacements of the cell's blocks offered in the action menu.
    void OrderBuildAtClick(const CellPos& cell, int32_t resourceIndex);
    bool InPlay() const;
    World* HostWorld() const;
    FastPanelDialog* HostHud() const;

    IHost* m_host = nullptr;
    State m_state;
    // The order gesture: its drag kind, the cell it toggled last, and the left button, order-drag,
    // moved and tap marks.
    int32_t m_dragKind = kDragNone;
    CellPos m_lastToggledCell{0, 0};
    uint8_t m_leftHeld = 0;
    uint8_t m_orderDrag = 0;
    uint8_t m_dragMoved = 0;
    uint8_t m_tapCandidate = 0;
    CellPos m_lastPointerCell{0, 0};
    float m_pressTime = 0.0f;
    // The pointer's particle effect follows the pointer.
    uint8_t m_pointerEffectOn = 1;
};
