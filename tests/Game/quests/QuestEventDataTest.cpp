// The values a quest event hands to the tasks: filled into a kept value they are the same as a
// value made afresh, whatever the kept value held before, and a steady stream of raised events
// allocates nothing once the dispatcher's lists have grown.
#include "Source/Game/quests/QuestEventCode.h"
#include "Source/Game/quests/QuestsManager.h"
#include "tests/Game/quests/QuestTestSupport.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/AllocationProbeNew.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace
{
// The whole value, nesting included: "list(int 5, list(int 3, int 4))".
std::string Shape(const engRequestParam& value)
{
    std::string out;
    switch (value.GetKind())
    {
    case engRequestParam::kNone: out = "none"; break;
    case engRequestParam::kInt: out = "int " + std::to_string(value.GetInt()); break;
    case engRequestParam::kList:
        out = "list(";
        for (size_t i = 0; i < value.GetChildCount(); ++i)
            out += (i ? ", " : "") + Shape(value.GetChild(i));
        out += ")";
        break;
    default: out = "kind " + std::to_string(value.GetKind()); break;
    }
    if (value.GetExtra() != 0 || !value.GetText().empty() || value.GetPointer() != nullptr)
        out += " with stale parts";
    return out;
}

TEST(QuestEventDataTest, AKeptValueFilledAgainEqualsAFreshOne)
{
    struct Case
    {
        QuestEventCode code;
        std::vector<int32_t> values;
        const char* shape;
    };
    const Case cases[] = {
        {QuestEventCode::DigBlock, {7, 3, 4}, "list(int 7, list(int 3, int 4))"},
        {QuestEventCode::Shop, {1, 2, 3, 4}, "list(int 1, int 2, int 3, int 4)"},
        {QuestEventCode::DigBlock, {7, 3}, "list(int 7)"},
        {QuestEventCode::Technology, {2, 5}, "list(list(int 2, int 5))"},
        {QuestEventCode::FindHidden, {}, "list()"},
        {QuestEventCode::Collect, {9, 1, 2, 8}, "list(int 9, list(int 1, int 2))"},
        {QuestEventCode::Technology, {2}, "list()"},
        {QuestEventCode::Kill, {6}, "list(int 6)"},
        {QuestEventCode::BuildBlock, {4, 0, 6}, "list(int 4, list(int 0, int 6))"},
    };
    // One kept value through every case in turn: a cell left from the case before must not stay.
    engRequestParam kept;
    kept.SetExtra(3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shape);
        FillQuestEventData(c.code, c.values, kept);
        EXPECT_EQ(Shape(kept), c.shape);
        EXPECT_EQ(Shape(MakeQuestEventData(c.code, c.values)), c.shape);
    }
}

class QuestEventStreamTest : public questtest::QuestWorldTest
{
protected:
    void SetUp() override
    {
        QuestWorldTest::SetUp();
        quests = new QuestsManager();
    }
    void TearDown() override
    {
        QuestsManager::ReleaseInstance();
        QuestWorldTest::TearDown();
    }
    QuestsManager* quests = nullptr;
};

TEST_F(QuestEventStreamTest, ASteadyStreamOfDugBlocksAllocatesNothing)
{
    // More events than the recent list keeps, so that its oldest records are written again. The
    // blocks a dwarf digs all report a block and a cell: the kept value keeps its shape.
    const std::vector<int32_t> dug[] = {{1, 10, 20}, {2, 11, 21}, {3, 12, 22}};
    const int code = static_cast<int>(QuestEventCode::DigBlock);
    for (size_t i = 0; i < QuestsManager::kRecentEvents; ++i)
        quests->OnEvent(code, dug[i % 3]);
    testsupport::allocprobe::Arm();
    for (int i = 0; i < 200; ++i)
        quests->OnEvent(code, dug[i % 3]);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);

    // The recent list still keeps the newest events, oldest first.
    const auto& raised = quests->GetRaisedEvents();
    ASSERT_EQ(raised.size(), QuestsManager::kRecentEvents);
    EXPECT_EQ(raised.back().parameters, dug[199 % 3]);
    EXPECT_EQ(raised[raised.size() - 2].parameters, dug[198 % 3]);
    EXPECT_EQ(raised.front().event, code);
}

TEST_F(QuestEventStreamTest, TheFirstRecordsOfAManagerAndOfAClearedOneTakeKeptStorage)
{
    // The recent list fills up from the values' storage kept by the manager, and a clear gives the
    // records' storage back: a record written on it holds its own event's values alone.
    const int code = static_cast<int>(QuestEventCode::DigBlock);
    const std::vector<int32_t> first{1, 10, 20};
    const std::vector<int32_t> later{2, 11, 21};
    quests->OnEvent(code, first);
    testsupport::allocprobe::Arm();
    for (size_t i = 1; i < QuestsManager::kRecentEvents; ++i)
        quests->OnEvent(code, later);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    ASSERT_EQ(quests->GetRaisedEvents().size(), QuestsManager::kRecentEvents);
    EXPECT_EQ(quests->GetRaisedEvents().front().parameters, first);

    quests->Clear();
    EXPECT_TRUE(quests->GetRaisedEvents().empty());
    quests->OnEvent(code, std::vector<int32_t>{7});
    quests->OnEvent(code, std::vector<int32_t>{});
    const auto& raised = quests->GetRaisedEvents();
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].parameters, (std::vector<int32_t>{7}));
    EXPECT_TRUE(raised[1].parameters.empty());
}
} // namespace
