// The frame-animation editor's keys: the operations, their undo records with the grouping rule,
// undo per frame and animation, the turn, adapt and smoothing results, reordering, show or hide
// with groups, and the digits with their modifiers.
#include "tests/Game/tools/AniEditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

using anitest::AniEditorFixture;

namespace
{
// Drives the frame-animation editor through key presses and checks what they leave in the
// animation, the player, the selection, the groups and the undo records. An edit lands in two
// copies of a layer, the saved one in the current animation and the working one in the current
// player, so many checks read both. SetUp builds an editor on the default animations before a test
// starts; a test then sets the selection and the frame, presses keys and compares. Table tests
// rebuild the editor for each row, because edits, records and the undo group would otherwise carry
// over.
class AniEditorKeysTest : public AniEditorFixture
{
public:
    void SetUp() override
    {
        AniEditorFixture::SetUp();
        MakeEditor();
    }
    // Both copies of a move are equal to the expected position and angle.
    void ExpectMove(int layer, int frame, float x, float y, int angle)
    {
        SCOPED_TRACE("layer " + std::to_string(layer) + " frame " + std::to_string(frame));
        // An edit that reached just one of the copies fails here. Positions get a tolerance
        // because steps of 0.02 add up in floats, while the angle is a whole number and must match
        // exactly.
        for (const AnimationMove* move : {&Working(layer, frame), &Saved(layer, frame)})
        {
            EXPECT_NEAR(move->x, x, 1e-4f);
            EXPECT_NEAR(move->y, y, 1e-4f);
            EXPECT_EQ(move->angle, angle);
        }
    }
    // Moves the player directly, without a press of End or Home, so a test can reach a frame
    // without using the keys under test.
    void ToPosition(int position) { Player()->SetOrderPosition(position); }
};
} // namespace

// What each key does, with and without its modifier, on the first animation with the body and
// the helm selected.
TEST_F(AniEditorKeysTest, EachKeyWithAndWithoutItsModifier)
{
    struct Case
    {
        const char* name;
        int32_t key;
        bool shift, ctrl, alt;
        // The check gets the fixture by reference, so the members it calls must be public: a test
        // class derived from the fixture may not reach protected members through a reference to
        // its base.
        std::function<void(AniEditorKeysTest&)> check;
    };
    const Case cases[] = {
        {"right", AniEditor::kKeyRight, false, false, false,
         [](AniEditorKeysTest& t) {
             // One press adds 0.02 to x on the current frame. The arm on the next line is not
             // selected and stays at (0, 10).
             t.ExpectMove(0, 0, 0.02f, 0.0f, 0);
             t.ExpectMove(2, 0, 0.0f, 10.0f, 0);
         }},
        {"up with Ctrl moves every layer on every frame", AniEditor::kKeyUp, false, true, false,
         [](AniEditorKeysTest& t) {
             // The arm is not selected and frame 3 is not the current frame, yet it moves from 13
             // to 12.98. Up subtracts from y, and the angle of 10 on the body's frame 2 is left
             // alone.
             t.ExpectMove(2, 3, 0.0f, 12.98f, 0);
             t.ExpectMove(0, 2, 2.0f, 1.98f, 10);
         }},
        {"pad plus scales", AniEditor::kKeyPadPlus, false, false, false,
         [](AniEditorKeysTest& t) {
             // The step is added, not multiplied: 2 becomes 2.01 and the helm's 1 becomes 1.01.
             // One copy is read for each layer.
             EXPECT_FLOAT_EQ(t.CurrentAnimation()->layers[0].scaleX, 2.01f);
             EXPECT_FLOAT_EQ(t.Player()->GetLayers()[1].scaleY, 1.01f);
         }},
        {"pad minus scales down", AniEditor::kKeyPadMinus, false, false, false,
         [](AniEditorKeysTest& t) { EXPECT_FLOAT_EQ(t.CurrentAnimation()->layers[1].scaleX, 0.99f); }},
        {"pad plus with Ctrl moves the layers down", AniEditor::kKeyPadPlus, false, true, false,
         [](AniEditorKeysTest& t) {
             // Moving the body and the helm one place towards the end leaves the arm first. The
             // selection holds indices, so it has to follow its layers from 0, 1 to 1, 2.
             EXPECT_EQ(std::string(t.CurrentAnimation()->layers[0].name.c_str()), "arm");
             EXPECT_EQ(t.editor->GetSelection(), (std::vector<int32_t>{1, 2}));
         }},
        {"main keyboard plus does nothing", 187, false, false, false,
         [](AniEditorKeysTest& t) { EXPECT_FLOAT_EQ(t.CurrentAnimation()->layers[0].scaleX, 2.0f); }},
        {"space plays", AniEditor::kKeySpace, false, true, false,
         [](AniEditorKeysTest& t) { EXPECT_TRUE(t.editor->IsPlaying()); }},
        {"S alone does not save", AniEditor::kKeyS, false, false, false,
         [](AniEditorKeysTest&) { EXPECT_FALSE(std::filesystem::exists("data/animations.xml.bak")); }},
        {"P alone copies nothing", AniEditor::kKeyP, false, false, false,
         [](AniEditorKeysTest& t) { t.ExpectMove(0, 1, 1.0f, 1.0f, 0); }},
        {"Ctrl+P copies the frame to all frames", AniEditor::kKeyP, false, true, false,
         [](AniEditorKeysTest& t) {
             // The body stood at (3, 3) on frame 3 and takes frame 0's (0, 0). The unselected arm
             // keeps its own (0, 11) on frame 1.
             t.ExpectMove(0, 3, 0.0f, 0.0f, 0);
             t.ExpectMove(1, 1, 10.0f, 0.0f, 0);
             t.ExpectMove(2, 1, 0.0f, 11.0f, 0);
         }},
        {"Ctrl+Delete resets the scale without a record", AniEditor::kKeyDelete, false, true, false,
         [](AniEditorKeysTest& t) {
             EXPECT_FLOAT_EQ(t.CurrentAnimation()->layers[0].scaleX, 1.0f);
             EXPECT_FLOAT_EQ(t.Player()->GetLayers()[0].scaleY, 1.0f);
             // With no record left, Ctrl+Z has nothing to bring the old scale of 2 back from.
             EXPECT_TRUE(t.editor->GetUndoRecords().empty());
         }},
        {"Delete alone keeps the scale", AniEditor::kKeyDelete, false, false, false,
         [](AniEditorKeysTest& t) { EXPECT_FLOAT_EQ(t.CurrentAnimation()->layers[0].scaleX, 2.0f); }},
        {"A selects all", AniEditor::kKeyA, false, false, false,
         [](AniEditorKeysTest& t) {
             EXPECT_EQ(t.editor->GetSelection(), (std::vector<int32_t>{0, 1, 2}));
         }},
        {"Ctrl+A does not", AniEditor::kKeyA, false, true, false,
         [](AniEditorKeysTest& t) {
             EXPECT_EQ(t.editor->GetSelection(), (std::vector<int32_t>{0, 1}));
         }},
        {"Insert marks the frame", AniEditor::kKeyInsert, false, true, false,
         [](AniEditorKeysTest& t) { EXPECT_EQ(t.editor->GetTemplateFrame(), 0); }},
        {"Page Down on the first animation does nothing", AniEditor::kKeyPageDown, false, false, false,
         [](AniEditorKeysTest& t) {
             // There is no wrap to the last animation, and the selection survives because no
             // change took place.
             EXPECT_EQ(t.editor->GetCurrentAnimation(), 0);
             EXPECT_EQ(t.editor->GetSelection().size(), 2u);
         }},
        {"Page Up goes on and empties the selection", AniEditor::kKeyPageUp, false, true, false,
         [](AniEditorKeysTest& t) {
             EXPECT_EQ(t.editor->GetCurrentAnimation(), 1);
             EXPECT_TRUE(t.editor->GetSelection().empty());
             // Changing the animation opens a new undo group, so a later move does not join a run
             // made before it.
             EXPECT_EQ(t.editor->GetUndoGroup(), 1);
         }},
        {"Home on the first frame does nothing", AniEditor::kKeyHome, false, false, false,
         [](AniEditorKeysTest& t) {
             EXPECT_EQ(t.Player()->GetOrderPosition(), 0);
             // A step that cannot be taken must not bump the group either, or it would split a run
             // of moves in two.
             EXPECT_EQ(t.editor->GetUndoGroup(), 0);
         }},
        {"End steps a frame", AniEditor::kKeyEnd, false, false, false,
         [](AniEditorKeysTest& t) {
             EXPECT_EQ(t.Player()->GetOrderPosition(), 1);
             EXPECT_EQ(t.editor->GetUndoGroup(), 1);
         }},
        {"V hides the selection", AniEditor::kKeyV, false, true, false,
         [](AniEditorKeysTest& t) {
             // Without a group, V clears both the saved and the working flag; the body is read in
             // one copy and the helm in the other.
             EXPECT_FALSE(t.CurrentAnimation()->layers[0].show);
             EXPECT_FALSE(t.Player()->GetLayers()[1].show);
             EXPECT_TRUE(t.CurrentAnimation()->layers[2].show);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The editor goes first, then the shared Animator, so that a row starts from fresh layers
        // and group 0. The selection belongs to the new editor and is set after it is made.
        editor = nullptr;
        Animator::ReleaseInstance();
        MakeEditor();
        editor->GetSelection() = {0, 1};
        Press(c.key, c.shift, c.ctrl, c.alt);
        c.check(*this);
    }
    // A release does nothing.
    editor->GetSelection() = {0};
    editor->OnKey(AniEditor::kKeyRight, 0);
    ExpectMove(0, 0, 0.0f, 0.0f, 0);
}

TEST_F(AniEditorKeysTest, ARunOfMovesUndoesAsOne)
{
    editor->GetSelection() = {0, 1};
    // Three steps of 0.02 from 0 give -0.06.
    for (int i = 0; i < 3; ++i)
        Press(AniEditor::kKeyLeft);
    ExpectMove(0, 0, -0.06f, 0.0f, 0);
    // Only the first press recorded: one record per selected layer.
    EXPECT_EQ(editor->GetUndoRecords().size(), 2u);
    // Both records share a group and hold the places from before the first press, so one undo
    // takes the whole run back for both layers.
    Press(AniEditor::kKeyZ, false, true);
    ExpectMove(0, 0, 0.0f, 0.0f, 0);
    ExpectMove(1, 0, 10.0f, 0.0f, 0);
    EXPECT_TRUE(editor->GetUndoRecords().empty());
}

TEST_F(AniEditorKeysTest, AnotherKindStartsANewGroup)
{
    editor->GetSelection() = {0};
    Press(AniEditor::kKeyLeft);
    Press(AniEditor::kKeyBracketClose);
    EXPECT_EQ(Working(0, 0).angle, 1);
    Press(AniEditor::kKeyZ, false, true);
    // The first undo takes back the turn alone. A single layer is its own centre, so the turn had
    // changed its angle from 0 to 1 and not its position.
    ExpectMove(0, 0, -0.02f, 0.0f, 0);
    Press(AniEditor::kKeyZ, false, true);
    ExpectMove(0, 0, 0.0f, 0.0f, 0);
}

// The rule itself: which records a sequence of operations leaves.
TEST_F(AniEditorKeysTest, GroupingRuleAcrossKindsFramesAndAnimations)
{
    // One call to RecordUndo. Calls with the same kind and id belong to one operation, as when one
    // press records several layers; groupBumps is the number of End presses made before the call.
    struct Step
    {
        int32_t kind;
        float id;
        int32_t groupBumps;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        // The group of each record that was kept, in order, so the length also tells how many
        // calls recorded.
        std::vector<int32_t> recordedGroups;
    };
    // A call is compared with the operation just before it, not with older ones: kinds 0, 3, 0
    // give groups 0, 1, 2. Within one group a new id of the same kind is dropped, since the first
    // record already holds the state to return to. In the last row id 0.7 is kept because End has
    // moved the group to 1.
    const Case cases[] = {
        {"one operation records every call", {{0, 0.5f, 0}, {0, 0.5f, 0}}, {0, 0}},
        {"a second operation of the kind records nothing", {{0, 0.5f, 0}, {0, 0.7f, 0}}, {0}},
        {"another kind opens a group", {{0, 0.5f, 0}, {3, 0.7f, 0}, {3, 0.7f, 0}}, {0, 1, 1}},
        {"back to the first kind opens another", {{0, 0.5f, 0}, {3, 0.7f, 0}, {0, 0.9f, 0}}, {0, 1, 2}},
        {"a changed group records again", {{0, 0.5f, 0}, {0, 0.7f, 1}}, {0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        editor = nullptr;
        Animator::ReleaseInstance();
        MakeEditor();
        for (const Step& step : c.steps)
        {
            for (int32_t i = 0; i < step.groupBumps; ++i)
                Press(AniEditor::kKeyEnd);
            // The first three arguments never vary, so kind, id and group alone decide the
            // outcome.
            editor->RecordUndo(0, 0, 0, step.kind, step.id);
        }
        std::vector<int32_t> groups;
        for (const AniEditor::UndoRecord& record : editor->GetUndoRecords())
            groups.push_back(record.group);
        EXPECT_EQ(groups, c.recordedGroups);
    }

    // Changing the animation or the frame, a group recall and a drag start all bump the group.
    editor->GetSelection() = {0};
    const int32_t start = editor->GetUndoGroup();
    Press(AniEditor::kKeyEnd);
    Press(AniEditor::kKeyHome);
    Press(AniEditor::kKeyPageUp);
    Press(AniEditor::kKeyPageDown);
    // Page Up emptied the selection. Without a new one Alt+1 would make no group, and the plain 1
    // would have nothing to recall.
    editor->GetSelection() = {0};
    Press('1', false, false, true);
    Press('1');
    // End, Home, Page Up, Page Down and the recall count one each. Making the group with Alt+1
    // adds nothing.
    EXPECT_EQ(editor->GetUndoGroup(), start + 5);
}

TEST_F(AniEditorKeysTest, UndoRestoresOnlyTheCurrentFrameOfTheCurrentAnimation)
{
    editor->GetSelection() = {0};
    ToPosition(2);
    Press(AniEditor::kKeyDown);
    ExpectMove(0, 2, 2.0f, 2.02f, 10);
    // The record belongs to frame 2, so on frame 3 the undo must neither apply it nor drop it.
    Press(AniEditor::kKeyEnd);
    Press(AniEditor::kKeyZ, false, true);
    EXPECT_EQ(editor->GetUndoRecords().size(), 1u);
    // The same on another animation: the record stays until its own animation and frame are
    // current again.
    Press(AniEditor::kKeyPageUp);
    Press(AniEditor::kKeyZ, false, true);
    EXPECT_EQ(editor->GetUndoRecords().size(), 1u);
    Press(AniEditor::kKeyPageDown);
    // The first animation's player is still on frame 3, so Home brings it back to 2, where the
    // record applies.
    Press(AniEditor::kKeyHome);
    Press(AniEditor::kKeyZ, false, true);
    ExpectMove(0, 2, 2.0f, 2.0f, 10);
    EXPECT_TRUE(editor->GetUndoRecords().empty());
}

TEST_F(AniEditorKeysTest, UndoStopsAtAnotherOperationAndRestoresTheScale)
{
    editor->GetSelection() = {0};
    // The scaling and the move are different kinds and get a group each; the first undo below
    // returns the position and leaves 2.01 in place.
    Press(AniEditor::kKeyPadPlus);
    Press(AniEditor::kKeyRight);
    Press(AniEditor::kKeyZ, false, true);
    ExpectMove(0, 0, 0.0f, 0.0f, 0);
    EXPECT_FLOAT_EQ(CurrentAnimation()->layers[0].scaleX, 2.01f);
    Press(AniEditor::kKeyZ, false, true);
    EXPECT_FLOAT_EQ(CurrentAnimation()->layers[0].scaleX, 2.0f);
    EXPECT_FLOAT_EQ(Player()->GetLayers()[0].scaleY, 2.0f);

    // A layer of two different scales keeps both through an undo of a move.
    CurrentAnimation()->layers[1].scaleY = Player()->GetEditableLayers()[1].scaleY = 3.0f;
    editor->GetSelection() = {1};
    Press(AniEditor::kKeyRight);
    Press(AniEditor::kKeyZ, false, true);
    // Restoring one scale to both axes would show here, as the layer has 1 across and 3 down.
    EXPECT_FLOAT_EQ(CurrentAnimation()->layers[1].scaleX, 1.0f);
    EXPECT_FLOAT_EQ(CurrentAnimation()->layers[1].scaleY, 3.0f);
}

TEST_F(AniEditorKeysTest, CopyToAllFramesRecordsTheOtherFrames)
{
    editor->GetSelection() = {0};
    ToPosition(2);
    Press(AniEditor::kKeyP, false, true);
    for (int frame = 0; frame < 4; ++frame)
        ExpectMove(0, frame, 2.0f, 2.0f, 10);
    // Frames 0, 1 and 3 are overwritten and recorded. Frame 2 is the source and does not change,
    // so it has no record.
    ASSERT_EQ(editor->GetUndoRecords().size(), 3u);
    for (const AniEditor::UndoRecord& record : editor->GetUndoRecords())
        EXPECT_NE(record.layerFrame, 2);
    // On frame 2 there is nothing to undo, and the three records stay. Each overwritten frame has
    // to be visited to get its move back.
    Press(AniEditor::kKeyZ, false, true);
    EXPECT_EQ(editor->GetUndoRecords().size(), 3u);
    ToPosition(0);
    Press(AniEditor::kKeyZ, false, true);
    ExpectMove(0, 0, 0.0f, 0.0f, 0);
}

TEST_F(AniEditorKeysTest, CopyFromThePreviousFrame)
{
    editor->GetSelection() = {1, 0};
    // Frame 0 has no frame before it: nothing is copied, nothing wraps to the last frame, and no
    // record is left.
    Press(AniEditor::kKeyO, false, true);
    ExpectMove(0, 0, 0.0f, 0.0f, 0);
    EXPECT_TRUE(editor->GetUndoRecords().empty());
    ToPosition(2);
    Press(AniEditor::kKeyO, false, true);
    // Each layer takes its own move from frame 1, angle included, so the helm gets 5 and the body
    // loses its 10.
    ExpectMove(1, 2, 11.0f, 0.0f, 5);
    ExpectMove(0, 2, 1.0f, 1.0f, 0);
    Press(AniEditor::kKeyZ, false, true);
    ExpectMove(0, 2, 2.0f, 2.0f, 10);
}

TEST_F(AniEditorKeysTest, ScalingStopsAtAHiddenLayer)
{
    // Just the working flag is cleared, which shows that scaling looks at the player's copy and
    // not at the saved one.
    Player()->GetEditableLayers()[1].show = false;
    editor->GetSelection() = {1, 0};
    Press(AniEditor::kKeyPadPlus);
    // The helm comes first in the selection, so the body behind it is not reached. The order of
    // the selection decides the result.
    EXPECT_FLOAT_EQ(CurrentAnimation()->layers[0].scaleX, 2.0f);
    EXPECT_FLOAT_EQ(CurrentAnimation()->layers[1].scaleX, 1.0f);
    // Invalid indices are skipped, the hidden layer still stops what follows it.
    editor->GetSelection() = {7, 0, 1, 2};
    Press(AniEditor::kKeyPadPlus);
    // Index 7 is passed over and the body is scaled to 2.01; the hidden helm then ends the loop
    // before the arm.
    EXPECT_FLOAT_EQ(CurrentAnimation()->layers[0].scaleX, 2.01f);
    EXPECT_FLOAT_EQ(CurrentAnimation()->layers[2].scaleX, 1.0f);
}

TEST_F(AniEditorKeysTest, TurnsAboutTheSelectionsCentre)
{
    editor = nullptr;
    MakeEditor(R"(<root><ani name="pair" frames="1"><layers>
        <layer name="a" file="gfx/helm"><moves><move pos="0,0" angle="3"/></moves></layer>
        <layer name="b" file="gfx/helm"><moves><move pos="10,0"/></moves></layer>
      </layers></ani></root>)");
    editor->GetSelection() = {0, 1};
    Press(AniEditor::kKeyBracketClose);
    const float t = 3.14f / 180.0f;
    // The centre is (5, 0), halfway between the layers. One degree moves the left one to about
    // (0.0008, 0.087) and the right one to about (9.9992, -0.087), and adds 1 to each angle: 3
    // becomes 4 and 0 becomes 1.
    ExpectMove(0, 0, 5.0f - 5.0f * std::cos(t), 5.0f * std::sin(t), 4);
    ExpectMove(1, 0, 5.0f + 5.0f * std::cos(t), -5.0f * std::sin(t), 1);
    Press(AniEditor::kKeyBracketOpen);
    Press(AniEditor::kKeyBracketOpen);
    // From 1, two turns back give -1: the angle goes below zero and does not wrap to 359.
    EXPECT_EQ(Working(1, 0).angle, -1);
    // An invalid entry counts in the divisor of the centre but is not turned.
    editor->GetSelection() = {1, 9};
    Press(AniEditor::kKeyZ, false, true);
    Press(AniEditor::kKeyZ, false, true);
    const float x = Working(1, 0).x;
    Press(AniEditor::kKeyBracketClose);
    // The sum holds one x but is divided by two entries. With x at 10 the centre is 5, so the
    // layer swings about a point away from itself, where a lone layer would stay in place.
    const float cx = x / 2.0f;
    EXPECT_NEAR(Working(1, 0).x, cx + (x - cx) * std::cos(t), 1e-4f);
}

TEST_F(AniEditorKeysTest, AdaptKeepsTheLaterLayersPlaceRelativeToTheFirst)
{
    // Frame 0 as the base: the body at (0, 0), the helm at (10, 0). At frame 1 the body stands at
    // (1, 1) turned 30 degrees further; the helm follows it.
    Player()->GetEditableLayers()[0].moves[1].angle = CurrentAnimation()->layers[0].moves[1].angle = 30;
    // The first selected layer is the reference: it is not moved, and the later ones are placed
    // relative to it.
    editor->GetSelection() = {0, 1, 2};
    ToPosition(1);
    Press(AniEditor::kKeyU, false, true);
    // The constant has to be 3.14 here as well. At 30 degrees and a distance of 10, a more exact
    // pi would shift the result by 0.001 to 0.002, more than the tolerance of 1e-4.
    const float t = 30.0f * 3.14f / 180.0f;
    // The helm's offset (10, 0) from frame 0 is turned by 30 degrees and added to the body's (1,
    // 1), which gives about (9.66, -4.00). Its angle is frame 0's 0 plus the body's 30, not its
    // former 5 plus 30.
    ExpectMove(1, 1, 1.0f + 10.0f * std::cos(t), 1.0f - 10.0f * std::sin(t), 30);
    ExpectMove(2, 1, 1.0f + 10.0f * std::sin(t), 1.0f + 10.0f * std::cos(t), 30);
    ExpectMove(0, 1, 1.0f, 1.0f, 30);
    Press(AniEditor::kKeyZ, false, true);
    ExpectMove(1, 1, 11.0f, 0.0f, 5);

    // From the template frame instead of the previous one; nothing on frame 0 without one.
    editor->SetTemplateFrame(-1);
    ToPosition(0);
    Press(AniEditor::kKeyU, false, true);
    EXPECT_TRUE(editor->GetUndoRecords().empty());
    editor->SetTemplateFrame(3);
    Press(AniEditor::kKeyU, false, true);
    // At frame 3 the helm stands (10, -3) from the body. The body is at (0, 0) on frame 0 and its
    // angle is the same on both, so the offset is used unturned.
    ExpectMove(1, 0, 10.0f, -3.0f, 0);
    // One record each for the helm and the arm, and none for the body, which is the reference.
    EXPECT_EQ(editor->GetUndoRecords().size(), 2u);
    // One selected layer adapts nothing.
    editor->GetSelection() = {1};
    Press(AniEditor::kKeyU, false, true);
    EXPECT_EQ(editor->GetUndoRecords().size(), 2u);
}

TEST_F(AniEditorKeysTest, SmoothsFromTheTemplateFrame)
{
    editor->GetSelection() = {0};
    // No template frame: nothing.
    ToPosition(3);
    Press(AniEditor::kKeyN, false, true);
    EXPECT_TRUE(editor->GetUndoRecords().empty());
    // The template frame on the current frame changes no position.
    Press(AniEditor::kKeyInsert);
    ASSERT_EQ(editor->GetTemplateFrame(), 3);
    // The two ends are the same frame, so there is no span to divide. The move must come out
    // unchanged.
    Press(AniEditor::kKeyN, false, true);
    ExpectMove(0, 3, 3.0f, 3.0f, 0);
    // Insert again on that frame unmarks it.
    Press(AniEditor::kKeyInsert);
    EXPECT_EQ(editor->GetTemplateFrame(), -1);
    // The smoothing that changed nothing still left a record. It is removed here so that the count
    // at the end covers the next smoothing alone.
    Press(AniEditor::kKeyZ, false, true);
    ASSERT_TRUE(editor->GetUndoRecords().empty());

    // From frame 0 to frame 3: even steps between (0, 0) and (3, 6), angles 0 to 9.
    CurrentAnimation()->layers[0].moves[3] = Player()->GetEditableLayers()[0].moves[3] = {3.0f, 6.0f, 9, 1, 255};
    ToPosition(0);
    Press(AniEditor::kKeyInsert);
    ToPosition(3);
    Press(AniEditor::kKeyN, false, true);
    // Frame 1 is a third of the way: (3, 6) / 3 is (1, 2) and 9 / 3 is 3. Frame 2 is two thirds,
    // and the end frame keeps its values.
    ExpectMove(0, 1, 1.0f, 2.0f, 3);
    ExpectMove(0, 2, 2.0f, 4.0f, 6);
    ExpectMove(0, 3, 3.0f, 6.0f, 9);
    // Only the current frame was recorded.
    ASSERT_EQ(editor->GetUndoRecords().size(), 1u);
    // Frames 1 and 2 were changed too but have no record of their own.
    EXPECT_EQ(editor->GetUndoRecords()[0].layerFrame, 3);
}

TEST_F(AniEditorKeysTest, ReordersAtTheEnds)
{
    // Returns the saved order and, on each call, also checks that the working layers stand in the
    // same order. The two lists are matched by index elsewhere, so they must never drift apart.
    auto names = [this]() {
        std::string text;
        for (const AnimationLayer& layer : CurrentAnimation()->layers)
            text += std::string(layer.name.c_str()) + " ";
        std::string working;
        for (const AnimationLayer& layer : Player()->GetLayers())
            working += std::string(layer.name.c_str()) + " ";
        EXPECT_EQ(text, working);
        return text;
    };
    editor->GetSelection() = {2, 0};
    Press(AniEditor::kKeyPadPlus, false, true);
    // The arm is already last, so the whole move is refused, even for the body, which had room.
    // The selection still comes out sorted, 0 before 2.
    EXPECT_EQ(names(), "body helm arm ");
    EXPECT_EQ(editor->GetSelection(), (std::vector<int32_t>{0, 2}));
    // The other end works the same way: the body is first, so the arm does not move up either.
    Press(AniEditor::kKeyPadMinus, false, true);
    EXPECT_EQ(names(), "body helm arm ");

    editor->GetSelection() = {1, 0};
    Press(AniEditor::kKeyPadPlus, false, true);
    EXPECT_EQ(names(), "arm body helm ");
    EXPECT_EQ(editor->GetSelection(), (std::vector<int32_t>{1, 2}));
    Press(AniEditor::kKeyPadMinus, false, true);
    EXPECT_EQ(names(), "body helm arm ");
    EXPECT_EQ(editor->GetSelection(), (std::vector<int32_t>{0, 1}));
    // Reordering leaves no record; the opposite key is the way back.
    EXPECT_TRUE(editor->GetUndoRecords().empty());
}

TEST_F(AniEditorKeysTest, ShowOrHideWithGroups)
{
    // A group of the body and the helm.
    editor->GetSelection() = {0, 1};
    // Alt with a digit makes a group of the selected layers under that digit.
    Press('3', false, false, true);
    ASSERT_EQ(editor->GetGroups().size(), 1u);
    // V on the whole group toggles the group's visibility alone.
    Press(AniEditor::kKeyV);
    // Hiding a group clears the working flags and leaves the saved ones set, so the animation
    // itself is not changed.
    EXPECT_FALSE(editor->GetGroups()[0].visible);
    EXPECT_FALSE(Player()->GetLayers()[0].show);
    EXPECT_FALSE(Player()->GetLayers()[1].show);
    EXPECT_TRUE(CurrentAnimation()->layers[0].show);
    EXPECT_TRUE(CurrentAnimation()->layers[1].show);
    Press(AniEditor::kKeyV);
    EXPECT_TRUE(editor->GetGroups()[0].visible);
    EXPECT_TRUE(Player()->GetLayers()[0].show);

    // A mixed selection flips the saved flags by the first layer's; a layer of a hidden group
    // keeps its working flag.
    Press(AniEditor::kKeyV);
    editor->GetSelection() = {2, 1};
    Press(AniEditor::kKeyV);
    // The arm comes first and its saved flag is on, so both layers are set to off. The helm was
    // already hidden in the player through its group.
    EXPECT_FALSE(CurrentAnimation()->layers[2].show);
    EXPECT_FALSE(Player()->GetLayers()[2].show);
    EXPECT_FALSE(CurrentAnimation()->layers[1].show);
    EXPECT_FALSE(Player()->GetLayers()[1].show);
    editor->GetSelection() = {2, 0};
    Press(AniEditor::kKeyV);
    // The arm's flag is off, so both are set to on. The body was on already and stays on, which
    // shows that the layers get one common value and are not flipped one by one.
    EXPECT_TRUE(CurrentAnimation()->layers[0].show);
    // The body's group is still hidden, so its working flag stays off although the saved one is
    // on. The arm is in no group and follows its saved flag.
    EXPECT_FALSE(Player()->GetLayers()[0].show);
    EXPECT_TRUE(Player()->GetLayers()[2].show);
}

TEST_F(AniEditorKeysTest, DigitsMakeRemoveAndRecallGroups)
{
    // Alt with an empty selection makes nothing; the plain digit then changes nothing.
    Press('3', false, false, true);
    EXPECT_TRUE(editor->GetGroups().empty());
    Press('3');
    EXPECT_TRUE(editor->GetSelection().empty());
    // A digit without a group recalls nothing and must not open an undo group.
    EXPECT_EQ(editor->GetUndoGroup(), 0);

    editor->GetSelection() = {2};
    Press('7', false, false, true);
    editor->GetSelection() = {0, 1};
    Press('2', false, false, true);
    ASSERT_EQ(editor->GetGroups().size(), 2u);
    // Group 7 was made first, yet 2 stands before it: the list is kept sorted by key.
    EXPECT_EQ(editor->GetGroups()[0].key, 2);
    EXPECT_EQ(editor->GetGroups()[1].key, 7);
    // Alt again replaces the layers and shows the group.
    editor->GetGroups()[0].visible = false;
    editor->GetSelection() = {1};
    // Ctrl held along with Alt makes no difference. The group's layers 0 and 1 are replaced by 1,
    // not joined with it.
    Press('2', false, true, true);
    EXPECT_EQ(editor->GetGroups()[0].layers, (std::vector<int32_t>{1}));
    EXPECT_TRUE(editor->GetGroups()[0].visible);
    // The plain digit recalls.
    Press('7');
    EXPECT_EQ(editor->GetSelection(), (std::vector<int32_t>{2}));
    // Making and replacing groups left the undo group at 0; the recall is the first to bump it.
    EXPECT_EQ(editor->GetUndoGroup(), 1);
    // Shift removes.
    Press('7', true);
    ASSERT_EQ(editor->GetGroups().size(), 1u);
    EXPECT_EQ(editor->GetGroups()[0].key, 2);
    // No group has the key 0, so removing it leaves group 2 where it is.
    Press('0', true);
    EXPECT_EQ(editor->GetGroups().size(), 1u);
}
