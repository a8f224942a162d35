// The frame-animation editor's keys and the editing operations they start, with the undo records
// and their grouping rule: in a run of operations of one kind only the first one records, until
// the undo group changes, so that one undo returns to the state before the whole run.
#include "Source/Game/tools/AniEditor.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engInput.h"

#include <algorithm>
#include <cmath>

namespace
{
// Turns key presses into edits of the current animation's layers and frames. OnKey picks the
// operation, which works on the layer indices in m_selection and mostly on the current layer
// frame. Moves, scales and turns go into both the working layers and the saved ones, so the two
// stay in step. An undoable operation draws one random id and calls RecordUndo for a layer before
// changing it; Undo uses that id to take back together what was done together.
struct Modifiers
{
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

Modifiers ReadModifiers()
{
    const engInput* input = engInput::Instance();
    return Modifiers{input->IsShiftDown() != 0, input->IsCtrlDown() != 0, input->IsAltDown() != 0};
}

bool Contains(const std::vector<int32_t>& list, int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The selection sorted ascending by swapping adjacent pairs.
void BubbleSort(std::vector<int32_t>& list)
{
    // Each pass carries the largest remaining value to end - 1, so [3, 1, 2] is sorted after the
    // first one.
    for (size_t end = list.size(); end > 1; --end)
        for (size_t i = 0; i + 1 < end; ++i)
            if (list[i] > list[i + 1])
                std::swap(list[i], list[i + 1]);
}
} // namespace

// Keys in the first switch return there even when their modifier does not fit, so plain S does
// nothing. The keys of the second switch need Ctrl.
void AniEditor::OnKey(int32_t key, int32_t pressed)
{
    if (pressed != 1)
        return;
    const Modifiers mods = ReadModifiers();
    switch (key)
    {
    case kKeyR: Reload(); return;
    case kKeyS:
        if (mods.ctrl)
            Save();
        return;
    case kKeyPageDown: ChangeAnimation(-1); return;
    case kKeyPageUp: ChangeAnimation(1); return;
    case kKeyHome: ChangeFrame(-1); return;
    case kKeyEnd: ChangeFrame(1); return;
    case kKeyLeft: MoveSelection(-kMoveStep, 0.0f, kUndoMove); return;
    case kKeyRight: MoveSelection(kMoveStep, 0.0f, kUndoMove); return;
    case kKeyUp: MoveSelection(0.0f, -kMoveStep, kUndoMove); return;
    case kKeyDown: MoveSelection(0.0f, kMoveStep, kUndoMove); return;
    case kKeyPadPlus:
        if (mods.ctrl)
            MoveLayersDown();
        else
            ScaleSelection(kScaleStep);
        return;
    case kKeyPadMinus:
        if (mods.ctrl)
            MoveLayersUp();
        else
            ScaleSelection(-kScaleStep);
        return;
    case kKeyBracketOpen: RotateSelection(-1.0f); return;
    case kKeyBracketClose: RotateSelection(1.0f); return;
    case kKeySpace: m_playing = !m_playing; return;
    case kKeyV: ShowOrHide(); return;
    case kKeyInsert: ToggleTemplateFrame(); return;
    case kKeyA:
        if (!mods.ctrl)
            SelectAll();
        return;
    default: break;
    }
    // Digits come before the Ctrl test because UseGroup reads the modifiers itself. The codes from
    // kKey0 to kKey9 must be consecutive.
    if (key >= kKey0 && key <= kKey9)
    {
        UseGroup(key - kKey0);
        return;
    }
    if (!mods.ctrl)
        return;
    switch (key)
    {
    case kKeyP: CopyToAllFrames(); return;
    case kKeyO: CopyFromPreviousFrame(); return;
    case kKeyU: AdaptFromFirst(); return;
    case kKeyN: SmoothFrames(); return;
    case kKeyT: InsertTemplateLayers(); return;
    case kKeyZ: Undo(); return;
    case kKeyDelete: ResetScale(); return;
    default: return;
    }
}

// Does not wrap: with three players, index 2 plus 1 is refused. The selection is dropped because
// its indices count the layers of the animation being left.
void AniEditor::ChangeAnimation(int32_t step)
{
    const int32_t next = m_currentAnimation + step;
    if (next < 0 || next >= static_cast<int32_t>(m_players.size()))
        return;
    m_currentAnimation = next;
    m_selection.clear();
    ++m_undoGroup;
}

// Steps the play order, while edits use the layer frame. The selection survives; without the new
// undo group, the first edit on the next frame could count as part of the old run and go
// unrecorded.
void AniEditor::ChangeFrame(int32_t step)
{
    AnimationEntity* player = GetCurrentPlayer();
    if (!player)
        return;
    const int32_t next = player->GetOrderPosition() + step;
    if (next < 0 || next >= player->GetOrderCount())
        return;
    player->SetOrderPosition(next);
    ++m_undoGroup;
}

// Must run before the edit, since it copies the working layer's present values. Each record holds
// position, angle and scale whatever its kind, so Undo restores them all alike.
void AniEditor::RecordUndo(int32_t animation, int32_t layer, int32_t layerFrame, int32_t kind, float operationId)
{
    // If the last record is a move with id 0.3 in group 4, another layer of that move is recorded
    // too, a second move with id 0.7 is skipped, and a scale step opens group 5 and is recorded.
    if (!m_undoRecords.empty() && m_undoRecords.back().group == m_undoGroup)
    {
        if (m_undoRecords.back().kind != kind)
            ++m_undoGroup;
        else if (m_undoRecords.back().operationId != operationId)
            return;
    }
    const AnimationLayer* working = WorkingLayer(layer);
    if (!working || layerFrame < 0 || layerFrame >= static_cast<int32_t>(working->moves.size()))
        return;
    const AnimationMove& move = working->moves[static_cast<size_t>(layerFrame)];
    UndoRecord record;
    record.x = move.x;
    record.y = move.y;
    record.angle = static_cast<float>(move.angle);
    record.scale = working->scaleX;
    record.scaleY = working->scaleY;
    record.layer = layer;
    record.layerFrame = layerFrame;
    record.animation = animation;
    record.kind = kind;
    record.group = m_undoGroup;
    record.operationId = operationId;
    m_undoRecords.push_back(record);
}

// Takes back the newest recorded operation on the current layer frame of the current animation.
// Its records for other frames stay in the list, so an edit across frames is undone one frame at a
// time.
void AniEditor::Undo()
{
    if (m_undoRecords.empty() || !GetCurrentPlayer())
        return;
    const int32_t frame = GetCurrentLayerFrame();
    bool restored = false;
    float operation = 0.0f;
    for (;;)
    {
        auto it = std::find_if(m_undoRecords.rbegin(), m_undoRecords.rend(), [&](const UndoRecord& r) {
            return r.animation == m_currentAnimation && r.layerFrame == frame;
        });
        if (it == m_undoRecords.rend())
            return;
        // Later passes go on only while the next match carries the same id, so the layers of one
        // operation return together.
        if (restored && it->operationId != operation)
            return;
        // Copied because the erase destroys the element. The base() of a reverse iterator points
        // one past its element, hence the std::next.
        const UndoRecord record = *it;
        m_undoRecords.erase(std::next(it).base());
        AnimationMove* working = nullptr;
        AnimationMove* saved = nullptr;
        if (Moves(record.layer, frame, working, saved))
            for (AnimationMove* move : {working, saved})
            {
                move->x = record.x;
                move->y = record.y;
                move->angle = static_cast<int32_t>(record.angle);
            }
        for (AnimationLayer* layer : {WorkingLayer(record.layer), SavedLayer(record.layer)})
            if (layer)
            {
                layer->scaleX = record.scale;
                layer->scaleY = record.scaleY;
            }
        restored = true;
        operation = record.operationId;
    }
}

// Ctrl extends the move to all layers and frames, whatever is selected.
void AniEditor::MoveSelection(float dx, float dy, int32_t kind)
{
    AnimationEntity* player = GetCurrentPlayer();
    if (!player || !player->GetAnimation())
        return;
    const float s = player->GetAnimation()->aniScale;
    // A scale of 0 would turn every position into infinity.
    if (s == 0.0f)
        return;
    const float id = EngRandomFloat();
    auto move = [&](int32_t layer, int32_t frame) {
        AnimationMove* working = nullptr;
        AnimationMove* saved = nullptr;
        if (!Moves(layer, frame, working, saved))
            return;
        RecordUndo(m_currentAnimation, layer, frame, kind, id);
        for (AnimationMove* m : {working, saved})
        {
            // At a scale of 0.5 a dx of 1 adds 2 to the stored x, which is 1 again once scaled.
            m->x += dx / s;
            m->y += dy / s;
        }
    };
    if (ReadModifiers().ctrl)
    {
        const std::vector<AnimationLayer>& layers = player->GetEditableLayers();
        for (size_t i = 0; i < layers.size(); ++i)
            for (size_t j = 0; j < layers[i].moves.size(); ++j)
                move(static_cast<int32_t>(i), static_cast<int32_t>(j));
        return;
    }
    const int32_t frame = GetCurrentLayerFrame();
    for (const int32_t layer : m_selection)
        move(layer, frame);
}

// Adds the step instead of multiplying: scales of 1.0 and 0.5 with a step of 0.1 become 1.1 and
// 0.6. Scale belongs to the layer, so all its frames change, while the undo record is tied to the
// current frame.
void AniEditor::ScaleSelection(float step)
{
    if (!GetCurrentPlayer())
        return;
    const float id = EngRandomFloat();
    const int32_t frame = GetCurrentLayerFrame();
    for (const int32_t index : m_selection)
    {
        AnimationLayer* working = WorkingLayer(index);
        AnimationLayer* saved = SavedLayer(index);
        if (!working || !saved)
            continue;
        if (!working->show)
            return;
        RecordUndo(m_currentAnimation, index, frame, kUndoScale, id);
        for (AnimationLayer* layer : {working, saved})
        {
            layer->scaleX += step;
            layer->scaleY += step;
        }
    }
}

void AniEditor::ResetScale()
{
    if (!GetCurrentPlayer())
        return;
    for (const int32_t index : m_selection)
        for (AnimationLayer* layer : {WorkingLayer(index), SavedLayer(index)})
            if (layer)
                layer->scaleX = layer->scaleY = 1.0f;
}

// Turns the selection as one rigid body around the mean of its positions; a single layer is its
// own centre and only changes its angle. An empty selection would divide by 0.
void AniEditor::RotateSelection(float degrees)
{
    if (!GetCurrentPlayer() || m_selection.empty())
        return;
    const float id = EngRandomFloat();
    const int32_t frame = GetCurrentLayerFrame();
    float cx = 0.0f, cy = 0.0f;
    for (const int32_t index : m_selection)
    {
        AnimationMove* working = nullptr;
        AnimationMove* saved = nullptr;
        if (Moves(index, frame, working, saved))
        {
            cx += working->x;
            cy += working->y;
        }
    }
    const float count = static_cast<float>(m_selection.size());
    cx /= count;
    cy /= count;
    const float theta = degrees * kPi / 180.0f;
    const float c = std::cos(theta), s = std::sin(theta);
    for (const int32_t index : m_selection)
    {
        AnimationMove* working = nullptr;
        AnimationMove* saved = nullptr;
        if (!Moves(index, frame, working, saved))
            continue;
        RecordUndo(m_currentAnimation, index, frame, kUndoTurn, id);
        const float x = working->x, y = working->y;
        working->angle = static_cast<int32_t>(static_cast<float>(working->angle) + degrees);
        saved->angle = static_cast<int32_t>(static_cast<float>(saved->angle) + degrees);
        // At 90 degrees c is 0 and s is 1, so an offset of (10, 0) from the centre becomes (0,
        // -10).
        const float nx = cx + (x - cx) * c + (y - cy) * s;
        const float ny = cy + (y - cy) * c - (x - cx) * s;
        for (AnimationMove* m : {working, saved})
        {
            m->x = nx;
            m->y = ny;
        }
    }
}

// Scale needs no copying, as the layer's frames share it. All records get one id, yet Undo looks
// at one frame, so each frame is restored while it is the current one.
void AniEditor::CopyToAllFrames()
{
    if (!GetCurrentPlayer())
        return;
    const float id = EngRandomFloat();
    const int32_t frame = GetCurrentLayerFrame();
    for (const int32_t index : m_selection)
    {
        AnimationMove* source = nullptr;
        AnimationMove* unused = nullptr;
        if (!Moves(index, frame, source, unused))
            continue;
        const AnimationMove from = *source;
        const int32_t count = static_cast<int32_t>(WorkingLayer(index)->moves.size());
        for (int32_t j = 0; j < count; ++j)
        {
            AnimationMove* working = nullptr;
            AnimationMove* saved = nullptr;
            if (j == frame || !Moves(index, j, working, saved))
                continue;
            RecordUndo(m_currentAnimation, index, j, kUndoMove, id);
            for (AnimationMove* m : {working, saved})
            {
                m->x = from.x;
                m->y = from.y;
                m->angle = from.angle;
            }
        }
    }
}

void AniEditor::CopyFromPreviousFrame()
{
    if (!GetCurrentPlayer())
        return;
    const float id = EngRandomFloat();
    const int32_t frame = GetCurrentLayerFrame();
    for (const int32_t index : m_selection)
    {
        AnimationMove* previous = nullptr;
        AnimationMove* unused = nullptr;
        AnimationMove* working = nullptr;
        AnimationMove* saved = nullptr;
        if (frame - 1 < 0 || !Moves(index, frame - 1, previous, unused) || !Moves(index, frame, working, saved))
            continue;
        RecordUndo(m_currentAnimation, index, frame, kUndoMove, id);
        const AnimationMove from = *previous;
        for (AnimationMove* m : {working, saved})
        {
            m->x = from.x;
            m->y = from.y;
            m->angle = from.angle;
        }
    }
}

// Lets the other selected layers follow the first as if fixed to it. The order of m_selection
// matters: once MoveLayersDown or MoveLayersUp has sorted it, the lowest index leads.
void AniEditor::AdaptFromFirst()
{
    if (!GetCurrentPlayer() || m_selection.size() < 2)
        return;
    const float id = EngRandomFloat();
    const int32_t frame = GetCurrentLayerFrame();
    const int32_t first = m_selection.front();
    // Without a template frame the frame before is the reference; on frame 0 that gives -1 and
    // nothing changes.
    const int32_t base = m_templateFrame != -1 ? m_templateFrame : frame - 1;
    AnimationMove *firstBase = nullptr, *firstNow = nullptr, *unused = nullptr;
    if (base < 0 || !Moves(first, base, firstBase, unused) || !Moves(first, frame, firstNow, unused))
        return;
    for (size_t i = 1; i < m_selection.size(); ++i)
    {
        const int32_t index = m_selection[i];
        AnimationMove *baseMove = nullptr, *working = nullptr, *saved = nullptr;
        if (!Moves(index, base, baseMove, unused) || !Moves(index, frame, working, saved))
            continue;
        RecordUndo(m_currentAnimation, index, frame, kUndoMove, id);
        const int32_t d = firstNow->angle - firstBase->angle;
        const float theta = static_cast<float>(d) * kPi / 180.0f;
        const float ox = baseMove->x - firstBase->x, oy = baseMove->y - firstBase->y;
        const float c = std::cos(theta), s = std::sin(theta);
        // If the first layer goes from (0, 0) at angle 0 to (5, 5) at angle 90, a follower that
        // stood at (10, 0) has its offset turned into (0, -10) and lands on (5, -5), with 90 added
        // to its base angle.
        const float x = firstNow->x + (ox * c + oy * s);
        const float y = firstNow->y + (oy * c - ox * s);
        const int32_t angle = baseMove->angle + d;
        for (AnimationMove* m : {working, saved})
        {
            m->angle = angle;
            m->x = x;
            m->y = y;
        }
    }
}

// Spreads the change from the template frame to the current one evenly over the frames between. It
// only runs forward, so a template frame at or after the current one moves nothing.
void AniEditor::SmoothFrames()
{
    if (!GetCurrentPlayer() || m_selection.empty() || m_templateFrame == -1)
        return;
    const float id = EngRandomFloat();
    const int32_t frame = GetCurrentLayerFrame();
    const int32_t from = m_templateFrame;
    for (const int32_t index : m_selection)
    {
        AnimationMove *last = nullptr, *unused = nullptr, *start = nullptr;
        if (!Moves(index, frame, last, unused))
            continue;
        RecordUndo(m_currentAnimation, index, frame, kUndoMove, id);
        if (frame <= from || !Moves(index, from, start, unused))
            continue;
        // From x = 0 on template frame 2 to x = 12 on frame 6, n is 4 and stepX is 3, so frames 3
        // to 6 get 3, 6, 9 and 12. The steps are fixed before the loop because it overwrites the
        // current frame as well.
        const float n = static_cast<float>(frame - from);
        const float stepX = (last->x - start->x) / n, stepY = (last->y - start->y) / n;
        const float stepAngle = static_cast<float>(last->angle - start->angle) / n;
        for (int32_t j = from + 1; j <= frame; ++j)
        {
            AnimationMove *before = nullptr, *working = nullptr, *saved = nullptr;
            if (!Moves(index, j - 1, before, unused) || !Moves(index, j, working, saved))
                break;
            const AnimationMove previous = *before;
            for (AnimationMove* m : {working, saved})
            {
                m->x = previous.x + stepX;
                m->y = previous.y + stepY;
                m->angle = static_cast<int32_t>(static_cast<float>(previous.angle) + stepAngle);
            }
        }
    }
}

// Shifts the selected layers one index higher in both lists. When the highest one is already last,
// nothing moves, so a block keeps its shape at the end.
void AniEditor::MoveLayersDown()
{
    if (m_selection.empty())
        return;
    BubbleSort(m_selection);
    if (!WorkingLayer(m_selection.back() + 1))
        return;
    AnimationEntity* player = GetCurrentPlayer();
    std::vector<AnimationLayer>& working = player->GetEditableLayers();
    std::vector<AnimationLayer>& saved = player->GetAnimation()->layers;
    // The highest index goes first: with 2 and 3 selected, 3 trades places with 4, then 2 with 3.
    // In rising order the layer from 2 would be carried on to 4. Raising the entry keeps the
    // selection on the same layer.
    for (size_t i = m_selection.size(); i-- > 0;)
    {
        const size_t at = static_cast<size_t>(m_selection[i]);
        if (at + 1 >= working.size() || at + 1 >= saved.size())
            continue;
        std::swap(working[at], working[at + 1]);
        std::swap(saved[at], saved[at + 1]);
        ++m_selection[i];
    }
}

// Walks the sorted selection from the lowest index, so each layer enters the place its neighbour
// has just left. A lowest index of 0 stops the whole move, which also keeps at - 1 from wrapping
// below 0.
void AniEditor::MoveLayersUp()
{
    if (m_selection.empty())
        return;
    BubbleSort(m_selection);
    if (m_selection.front() - 1 < 0)
        return;
    AnimationEntity* player = GetCurrentPlayer();
    if (!player || !player->GetAnimation())
        return;
    std::vector<AnimationLayer>& working = player->GetEditableLayers();
    std::vector<AnimationLayer>& saved = player->GetAnimation()->layers;
    for (int32_t& entry : m_selection)
    {
        // Indices of a longer layer list (a group of another animation) are left where they are.
        const size_t at = static_cast<size_t>(entry);
        if (at >= working.size() || at >= saved.size())
            continue;
        std::swap(working[at], working[at - 1]);
        std::swap(saved[at], saved[at - 1]);
        --entry;
    }
}

// The saved show flag is the layer's own setting; the working one also takes its group's
// visibility into account. A selection that matches a group exactly toggles the group, and any
// other toggles the layers' own flags.
void AniEditor::ShowOrHide()
{
    if (!GetCurrentPlayer() || m_selection.empty())
        return;
    // A layer may be in several groups; UseGroup sorts the list by key, so the lowest key decides.
    auto firstGroupHolding = [this](int32_t layer) -> LayerGroup* {
        for (LayerGroup& group : m_groups)
            if (Contains(group.layers, layer))
                return &group;
        return nullptr;
    };
    LayerGroup* group = nullptr;
    for (const int32_t layer : m_selection)
        if (LayerGroup* holding = firstGroupHolding(layer))
            group = holding;
    if (group && group->layers.size() == m_selection.size() &&
        std::all_of(m_selection.begin(), m_selection.end(), [&](int32_t l) { return Contains(group->layers, l); }))
    {
        // The saved flags stay untouched, so showing the group again brings back only those layers
        // whose own setting is on.
        group->visible = !group->visible;
        for (const int32_t index : m_selection)
        {
            AnimationLayer* working = WorkingLayer(index);
            const AnimationLayer* saved = SavedLayer(index);
            if (working && saved)
                working->show = group->visible && saved->show;
        }
        return;
    }
    const AnimationLayer* firstSaved = SavedLayer(m_selection.front());
    // The first selected layer decides for all: if it is shown and the next is hidden, both end up
    // hidden. With either of its copies absent it counts as hidden.
    const bool shown = firstSaved && WorkingLayer(m_selection.front()) ? firstSaved->show : false;
    for (const int32_t index : m_selection)
    {
        AnimationLayer* working = WorkingLayer(index);
        AnimationLayer* saved = SavedLayer(index);
        if (!working || !saved)
            continue;
        saved->show = !shown;
        const LayerGroup* holding = firstGroupHolding(index);
        if (!holding || holding->visible)
            working->show = !shown;
    }
}

// Alt stores the selection under the key, Shift removes the group, and neither recalls it; Alt
// wins when both are held. An empty selection is not stored.
void AniEditor::UseGroup(int32_t key)
{
    const Modifiers mods = ReadModifiers();
    if (mods.alt)
    {
        if (!m_selection.empty())
        {
            bool found = false;
            for (LayerGroup& group : m_groups)
                if (group.key == key)
                {
                    group.layers = m_selection;
                    group.visible = true;
                    found = true;
                }
            if (!found)
                m_groups.push_back(LayerGroup{key, m_selection, true});
        }
    }
    else if (mods.shift)
    {
        const auto it =
            std::find_if(m_groups.begin(), m_groups.end(), [key](const LayerGroup& g) { return g.key == key; });
        if (it != m_groups.end())
            m_groups.erase(it);
    }
    else
    {
        const auto it =
            std::find_if(m_groups.begin(), m_groups.end(), [key](const LayerGroup& g) { return g.key == key; });
        if (it != m_groups.end())
        {
            // The recalled layers may differ from those of the current run; without a new undo
            // group their first edit could be taken for part of that run and not recorded.
            ++m_undoGroup;
            m_selection = it->layers;
        }
    }
    std::stable_sort(m_groups.begin(), m_groups.end(),
                     [](const LayerGroup& a, const LayerGroup& b) { return a.key < b.key; });
}

// The indices go in rising order, which makes layer 0 the leader in AdaptFromFirst.
void AniEditor::SelectAll()
{
    AnimationEntity* player = GetCurrentPlayer();
    if (!player)
        return;
    m_selection.clear();
    for (size_t i = 0; i < player->GetLayers().size(); ++i)
        m_selection.push_back(static_cast<int32_t>(i));
}

// Marks the current layer frame as the reference for AdaptFromFirst and SmoothFrames. Using it
// again on the marked frame sets -1, meaning none; on another frame it moves the mark.
void AniEditor::ToggleTemplateFrame()
{
    const AnimationEntity* player = GetCurrentPlayer();
    if (!player || player->GetOrderPosition() >= player->GetOrderCount())
        return;
    const int32_t frame = GetCurrentLayerFrame();
    m_templateFrame = m_templateFrame == frame ? -1 : frame;
}
