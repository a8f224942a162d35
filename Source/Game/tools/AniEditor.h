// The frame-animation editor, the object of the application's frame-animation mode: a full-screen
// tool over the catalogue of frame animations (read in preview mode, so the layers marked
// "preview" are there too) that shows one animation at a time on the sky picture and tunes, for
// the selected layers, the positions, angles and show flags of every layer frame, the layer
// scales, visibility and places in the list, and inserts new layers from a template file. It draws
// with the engine and the bitmap fonts, not with the immediate-mode GUI.
//
// Every player of the list keeps its own copies of the animation's layers (the working layers);
// an edit of a layer goes to the working layer and to the animation's layer at the same index, and
// the animation's layers are what Save writes. Only a group's visibility changes the working
// layers alone.
#pragma once

#include "Source/Game/render/AnimationEntity.h"
#include "core/BBox.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"
#include "framework/engXmlNode.h"

#include <cstdint>
#include <string>
#include <vector>

class AniEditor : public ReferenceCount
{
public:
    static constexpr char kTemplateFile[] = "data/AniEditor/template.xml";
    static constexpr char kBackgroundImage[] = "gfx/level_tiles/BG/sky_day";
    // The layer whose sprite a reload keeps.
    static constexpr char kHelmLayer[] = "helm";
    // The list's place: this far left of the screen's right edge, this far down.
    static constexpr float kListRightInset = 250.0f;
    static constexpr float kListTop = 140.0f;
    static constexpr float kInitialPreviewScale = 5.0f;
    // The preview is this many times the zoom.
    static constexpr float kPreviewScalePerZoom = 7.0f;
    // The wheel's zoom: the factor per notch each way and the limits.
    static constexpr float kWheelZoomOut = 0.9f;
    static constexpr float kWheelZoomIn = 1.1111112f;
    static constexpr float kMinZoom = 0.3f;
    static constexpr float kMaxZoom = 2.5f;
    // A press that moves no farther than this is a click, not a drag.
    static constexpr float kDragThreshold = 3.0f;
    // The steps of the keys: a position step, a scale step.
    static constexpr float kMoveStep = 0.02f;
    static constexpr float kScaleStep = 0.01f;
    // Turns use this value of pi.
    static constexpr float kPi = 3.14f;

    // Undo record kinds.
    enum UndoKind : int32_t
    {
        kUndoMove = 0,
        kUndoDrag = 1,
        kUndoScale = 2,
        kUndoTurn = 3,
    };

    // Engine key codes the editor answers.
    enum Key : int32_t
    {
        kKeySpace = 32,
        kKeyPageDown = 33,
        kKeyPageUp = 34,
        kKeyEnd = 35,
        kKeyHome = 36,
        kKeyLeft = 37,
        kKeyUp = 38,
        kKeyRight = 39,
        kKeyDown = 40,
        kKeyInsert = 45,
        kKeyDelete = 46,
        kKey0 = 48,
        kKey9 = 57,
        kKeyA = 65,
        kKeyN = 78,
        kKeyO = 79,
        kKeyP = 80,
        kKeyR = 82,
        kKeyS = 83,
        kKeyT = 84,
        kKeyU = 85,
        kKeyV = 86,
        kKeyZ = 90,
        kKeyPadPlus = 107,
        kKeyPadMinus = 109,
        kKeyBracketOpen = 219,
        kKeyBracketClose = 221,
    };

    // Engine pointer event kinds the editor answers.
    enum Pointer : int32_t
    {
        kPointerLeftUp = 1,
        kPointerLeftDown = 4,
        kPointerWheel = 11,
        kPointerDrag = 12,
    };

    // One saved layer move: what a change replaced.
    struct UndoRecord
    {
        float x = 0.0f;
        float y = 0.0f;
        float angle = 0.0f;
        float scale = 0.0f;
        // The scale's y, kept as well, so that undoing a layer of two different scales keeps both.
        float scaleY = 0.0f;
        int32_t layer = 0;
        int32_t layerFrame = 0;
        int32_t animation = 0;
        int32_t kind = 0;
        int32_t group = 0;
        float operationId = 0.0f;
    };

    // Layers recalled together by a digit key.
    struct LayerGroup
    {
        int32_t key = 0;
        std::vector<int32_t> layers;
        bool visible = true;
    };

    // The hit box of one listed layer row.
    struct RowBox
    {
        BBox box;
        int32_t layer = 0;
    };

    // One layer of the template file.
    struct TemplateLayer
    {
        HashString name;
        std::string file;
        std::string mask;
        vec2f scale{-1.0f, -1.0f};
        int32_t frames = -1;
        std::vector<int32_t> order;
        std::string before;
        std::string after;
        HashString details;
    };

    // The application's camera, which a zoom by the wheel keeps on the point under the pointer
    // while a world is shown; the application installs it (the editor's folder cannot reach the
    // world's class). Takes the new camera offset.
    using CameraSetter = void (*)(const vec2f& offset);
    static void SetCameraSetter(CameraSetter setter) { s_cameraSetter = setter; }

    // Makes the catalogue in preview mode (it becomes the catalogue in use), one player per
    // animation, and the background picture.
    AniEditor();
    ~AniEditor() override;

    // Advances the current player while playing.
    void Update(float dt);
    void Draw();
    void DrawSelectionInfo();
    void OnKey(int32_t key, int32_t pressed);
    void OnPointer(int32_t kind, int32_t x, int32_t y);

    // Writes the catalogue into its file and empties the undo records.
    void Save();
    // Reads the current animation again from the file, keeping the "helm" layer's sprite, and
    // empties the undo records.
    void Reload();
    // Replaces the list with the template layers of the template file; empty when it is missing.
    static void LoadTemplate(std::vector<TemplateLayer>& list);
    // The template layers of a template document's root element: its first "layer" child and
    // every element after it.
    static void ReadTemplate(engXmlNode root, std::vector<TemplateLayer>& list);
    void InsertTemplateLayers();

    // The key operations.
    void RecordUndo(int32_t animation, int32_t layer, int32_t layerFrame, int32_t kind, float operationId);
    void Undo();
    void MoveSelection(float dx, float dy, int32_t kind);
    void ScaleSelection(float step);
    void ResetScale();
    void RotateSelection(float degrees);
    void CopyToAllFrames();
    void CopyFromPreviousFrame();
    void AdaptFromFirst();
    void SmoothFrames();
    void MoveLayersDown();
    void MoveLayersUp();
    void ShowOrHide();
    void UseGroup(int32_t key);
    void SelectAll();
    void ToggleTemplateFrame();

    // The current player, or null.
    AnimationEntity* GetCurrentPlayer() const;
    // The current layer frame (an index into every layer's moves), or -1 without a player or a
    // play order entry.
    int32_t GetCurrentLayerFrame() const;

    const std::vector<Ref<AnimationEntity>>& GetPlayers() const { return m_players; }
    int32_t GetCurrentAnimation() const { return m_currentAnimation; }
    std::vector<int32_t>& GetSelection() { return m_selection; }
    bool IsDragging() const { return m_dragging; }
    const std::vector<UndoRecord>& GetUndoRecords() const { return m_undoRecords; }
    std::vector<LayerGroup>& GetGroups() { return m_groups; }
    bool IsPlaying() const { return m_playing; }
    int32_t GetUndoGroup() const { return m_undoGroup; }
    const vec2f& GetListPosition() const { return m_listPosition; }
    float GetPreviewScale() const { return m_previewScale; }
    int32_t GetTemplateFrame() const { return m_templateFrame; }
    void SetTemplateFrame(int32_t frame) { m_templateFrame = frame; }
    int32_t GetListScroll() const { return m_listScroll; }
    const std::vector<RowBox>& GetRowBoxes() const { return m_rowBoxes; }
    int32_t GetBackground() const { return m_background; }

private:
    // The working layer and the animation's layer at an index; null when the index is not valid.
    AnimationLayer* WorkingLayer(int32_t index) const;
    AnimationLayer* SavedLayer(int32_t index) const;
    // The layer's move at a layer frame in both copies; false when either has none.
    bool Moves(int32_t index, int32_t layerFrame, AnimationMove*& working, AnimationMove*& saved) const;
    // The size of a layer's frame in pixels before the preview's scales.
    vec2f LayerFrameSize(const AnimationLayer& layer) const;
    void ChangeAnimation(int32_t step);
    void ChangeFrame(int32_t step);
    void DrawLayerList();
    void OnWheel(int32_t amount);
    void OnRelease(int32_t x, int32_t y);

    std::vector<Ref<AnimationEntity>> m_players;
    int32_t m_background = -1;
    int32_t m_currentAnimation = 0;
    std::vector<int32_t> m_selection;
    bool m_dragging = false;
    vec2i m_lastPointer{0, 0};
    vec2i m_pressPoint{0, 0};
    std::vector<UndoRecord> m_undoRecords;
    std::vector<LayerGroup> m_groups;
    bool m_playing = false;
    int32_t m_undoGroup = 0;
    vec2f m_listPosition{0.0f, 0.0f};
    float m_previewScale = kInitialPreviewScale;
    int32_t m_templateFrame = -1;
    int32_t m_listScroll = 0;
    std::vector<RowBox> m_rowBoxes;
    // The formatted lines are written here, so that a steady frame allocates nothing.
    std::string m_text;

    static inline CameraSetter s_cameraSetter = nullptr;
};
