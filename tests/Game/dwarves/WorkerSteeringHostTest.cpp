// The steering on its own, over a plain creature of the movement base and a host that records
// what it is asked: the input walks the body and turns it and lets go of the wall side, and
// nothing moves while the body is not steered or without a host.
#include "Source/Game/ai/AI.h"
#include "Source/Game/dwarves/WorkerSteering.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Steers a real AI body on a painted grid through a host that stands between the two. The steering
// reads its input, the steered flag and the move mode from the host and answers through it, while
// the body itself carries the state and velocity the tests check. The host keeps its values in
// public fields, so a test sets them before Update() and reads them afterwards. The edge values
// and the wall side go out by reference, so a write by the steering lands in those fields
// directly. SetHost() has to come before the Update() that is meant to move the body.
class SteerHost final : public WorkerSteering::IHost
{
public:
    explicit SteerHost(AI& body) : m_body(body) {}
    vec2i input{0, 0};
    bool steered = true;
    int32_t moveMode = WorkerTypes::kMoveNone;
    // Starts at 1 so that a wall side let go (0) differs from one nobody touched.
    int32_t wallSide = 1;
    // 0 is neither side, so a 1 or -1 here proves that FaceSide was called.
    int32_t faced = 0;
    int32_t jumps = 0;
    CellPos edgeCell{0, 0};
    vec2f edgeAnchor{0.0f, 0.0f};
    int32_t edgeDirection = 0;

    AI& Body() override { return m_body; }
    bool IsSteered() const override { return steered; }
    vec2i GetSteeringInput() const override { return input; }
    void SetControlled(bool controlled) override { steered = controlled; }
    bool CheckNoMagicArea(bool) override { return false; }
    int32_t GetMoveMode() const override { return moveMode; }
    void SetMoveMode(int32_t mode) override { moveMode = mode; }
    void SetMoveModeRaw(int32_t mode) override { moveMode = mode; }
    CellPos& EdgeCell() override { return edgeCell; }
    vec2f& EdgeAnchor() override { return edgeAnchor; }
    int32_t& EdgeDirection() override { return edgeDirection; }
    int32_t& WallSide() override { return wallSide; }
    // Records the side and also turns the body, so the body's facing stays in step with what the
    // test reads.
    void FaceSide(int32_t side) override
    {
        faced = side;
        m_body.SetFacing(static_cast<int8_t>(side));
    }
    bool CanClimbDownPath(int32_t) const override { return false; }
    void SetClimbIdle(bool, bool) override {}
    void Teleport(MPortal*, const vec2i&) override {}
    int32_t AnimationSlot(const char*) const override { return -1; }
    void ShowAndPlay(int32_t, bool) override {}
    void OnStuck() override {}
    CharTask* GetTask() const override { return nullptr; }
    void AbortTask() override {}
    IEnemyBase* GetAttackTarget() const override { return nullptr; }
    bool IsRangedStance() const override { return false; }
    // Only counts the call and gives the body no velocity, so a jump shows up in the counter
    // alone.
    void SetOwnJump(const vec2f&, int32_t, float, int32_t) override { ++jumps; }
    vec2i CellOfPoint(const vec2f&) const override { return m_body.GetOccupiedCell(); }

private:
    AI& m_body;
};

using WorkerSteeringHostTest = worldtest::GridTableTest;
} // namespace

TEST_F(WorkerSteeringHostTest, TheInputWalksAndTurnsTheBodyAndLetsGoOfTheWallSide)
{
    Paint({"......", "......", "######"});
    struct Case
    {
        const char* what;
        vec2i input;
        int32_t state;
        float velocityX;
        int32_t faced;
    };
    const Case cases[] = {
        {"right walks right at the walk speed", {1, 0}, Activities::kStateWalking, 80.0f, 1},
        {"left walks left", {-1, 0}, Activities::kStateWalking, -80.0f, -1},
        {"a larger input counts as one step", {5, 0}, Activities::kStateWalking, 80.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Body, host and steering are new for each case, so no velocity, facing or released wall
        // side carries over from the one before.
        AI body(String("probe"), &world);
        body.SetSize(30, 50);
        // The expected velocities are this speed times the sign of the input: an input of 5 gives
        // 80, not 400.
        body.SetWalkSpeed(80);
        body.SetCell(2, 1);
        SteerHost host(body);
        host.input = c.input;
        WorkerSteering steering;
        steering.SetHost(&host);
        steering.Update();
        EXPECT_EQ(body.GetState(), c.state);
        EXPECT_FLOAT_EQ(body.GetVelocity().x, c.velocityX);
        EXPECT_EQ(host.faced, c.faced);
        EXPECT_EQ(host.wallSide, 0) << "walking away holds no wall";
        EXPECT_EQ(host.moveMode, WorkerTypes::kMoveNone);
        EXPECT_EQ(host.jumps, 0);
    }
}

TEST_F(WorkerSteeringHostTest, NothingMovesUnsteeredAndWithoutAHost)
{
    Paint({"....", "....", "####"});
    AI body(String("probe"), &world);
    body.SetWalkSpeed(80);
    body.SetCell(1, 1);
    SteerHost host(body);
    // A plain order to walk right: if the body still stands at the end, the lack of input is not
    // the reason.
    host.input = vec2i(1, 0);
    host.steered = false;
    WorkerSteering steering;
    // No host is set yet, so this call and both jumps have to return without reaching for one.
    steering.Update();
    EXPECT_FALSE(steering.JumpOntoWall());
    EXPECT_FALSE(steering.JumpOffWall());
    steering.SetHost(&host);
    steering.Update();
    EXPECT_EQ(body.GetState(), Activities::kStateStanding);
    EXPECT_FLOAT_EQ(body.GetVelocity().x, 0.0f);
    EXPECT_EQ(host.wallSide, 1) << "an unsteered body keeps its wall side";
}
