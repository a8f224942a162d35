// The creature's base record: a round trip that saves the same bytes again, older layouts as literal
// bytes (the int32 rotation, the missing held byte, hashed group ids) read into a creature whose
// animations its definition filled, groups the creature does not define, the emptied path and
// broken counts.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/CreatureRecordVersions.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Bytes
{
    std::vector<uint8_t> data;
    Bytes& U8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& F32(float v) { return I32(std::bit_cast<int32_t>(v)); }
    Bytes& Str(const std::string& text)
    {
        I32(static_cast<int32_t>(text.size() + 1));
        data.insert(data.end(), text.begin(), text.end());
        return U8(0);
    }
    Bytes& Raw(const std::vector<uint8_t>& more)
    {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
};

Ref<AI::SkinGroup> Group(const char* name)
{
    Ref<AI::SkinGroup> group(new AI::SkinGroup());
    group->name = name;
    return group;
}

// A creature with one group of each kind, as its definition would give it.
std::unique_ptr<AI> Creature()
{
    auto creature = std::make_unique<AI>(String("goblin"));
    creature->GetAttachGroups().push_back(Group("hat"));
    creature->GetColourGroups().push_back(Group("skin"));
    creature->GetShowHideGroups().push_back(Group("beard"));
    return creature;
}

std::vector<uint8_t> EmptyPathRecord()
{
    testsupport::MemoryByteStream out;
    PathContainer path;
    EXPECT_TRUE(path.Save(out));
    return out.Bytes();
}

// Fields 1 to 44 of a record: state 4, position (32, 48), health 7, current animation 16, the rest
// zero.
Bytes Head()
{
    Bytes b;
    b.Str("goblin").I32(4).F32(32.0f).F32(48.0f).F32(0).F32(0);
    b.I32(0).I32(0).I32(0).I32(2).I32(3);
    b.F32(0).F32(0).F32(0).F32(0).I32(0);
    b.U8(0xFF).U8(0).I32(0).I32(0).I32(0).U8(0).I32(0).U8(0);
    b.F32(0).F32(0).U8(0).F32(7.0f).F32(10.0f).F32(8.0f).I32(0).F32(0).U8(0);
    for (int i = 0; i < 5; ++i)
        b.I32(0).I32(0);
    b.U8(1).U8(0).I32(0).I32(0).U8(0).F32(0).F32(0).I32(0).I32(0).F32(0).I32(16).U8(0xFF);
    return b;
}

std::vector<uint8_t> Save(AI& creature)
{
    testsupport::MemoryByteStream out;
    creature.SaveState(out);
    return out.Bytes();
}

bool Load(AI& creature, const std::vector<uint8_t>& bytes, int version)
{
    FileUtils::LoadVersionScope scope(version);
    testsupport::MemoryByteStream in(bytes);
    return creature.LoadState(in);
}
} // namespace

TEST(AIRecordTest, ARecordLoadsBackAndSavesTheSameBytesWithAnEmptyPath)
{
    std::unique_ptr<AI> original = Creature();
    original->SetStateRaw(AI::kStateWalking);
    original->SetExactPosition(vec2f(40.0f, 72.0f));
    original->SetHealth(6.5f);
    original->SetMaxHealth(20.0f);
    original->SetFacing(1);
    original->SetRotation(90.0f);
    original->SetHeld(true);
    original->SetRecordByteB(3);
    original->SetRecordFlagD(1);
    original->SetRecordByteE(9);
    original->GetAttachGroups()[0]->value = 2;
    original->GetColourGroups()[0]->colour = Color3i(10, 20, 30);
    original->GetShowHideGroups()[0]->visible = 0;
    original->GetVisitedCells() = {vec2i(1, 2), vec2i(3, 4)};
    original->SetPath({vec2i(1, 1), vec2i(2, 1)}, vec2i(2, 1), AI::kArriveOnGoal, true);
    const std::vector<uint8_t> bytes = Save(*original);

    std::unique_ptr<AI> loaded = Creature();
    ASSERT_TRUE(Load(*loaded, bytes, SaveVersion::kCurrent));
    EXPECT_EQ(loaded->GetState(), AI::kStateWalking);
    EXPECT_EQ(loaded->GetExactPosition(), vec2f(40.0f, 72.0f));
    EXPECT_FLOAT_EQ(loaded->GetHealth(), 6.5f);
    EXPECT_FLOAT_EQ(loaded->GetMaxHealth(), 20.0f);
    EXPECT_EQ(loaded->GetFacing(), 1);
    EXPECT_FLOAT_EQ(loaded->GetRotation(), 90.0f);
    EXPECT_TRUE(loaded->IsHeld());
    EXPECT_EQ(loaded->GetRecordByteE(), 9);
    EXPECT_EQ(loaded->GetAttachGroups()[0]->value, 2);
    EXPECT_EQ(loaded->GetColourGroups()[0]->colour, Color3i(10, 20, 30));
    EXPECT_EQ(loaded->GetShowHideGroups()[0]->visible, 0);
    EXPECT_EQ(loaded->GetVisitedCells().size(), 2u);
    EXPECT_TRUE(loaded->GetPath()->GetPoints().empty());

    // Saving the loaded creature gives the same bytes, but for the path points it no longer has.
    original->GetPath()->Clear();
    EXPECT_EQ(Save(*loaded), Save(*original));
}

TEST(AIRecordTest, OlderLayoutsReadTheirRotationHeldByteAndHashedGroups)
{
    struct Case
    {
        const char* what;
        int version;
        bool heldByte;
        bool intRotation;
    };
    const Case cases[] = {
        {"int32 rotation", 155, true, true},
        {"no held byte", 153, false, true},
        {"float rotation", 300, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes b = Head();
        if (c.intRotation)
            b.I32(90);
        else
            b.F32(90.0f);
        b.U8(1).U8(1).U8(1).U8(0).U8(0).U8(1);
        if (c.heldByte)
            b.U8(1);
        b.I32(AI::kRecordMarker).Raw(EmptyPathRecord());
        // Groups named by the 32-bit hash of the name, colours in the four-word form: one unknown
        // entry in each list is read and passed over.
        b.I32(2).I32(static_cast<int32_t>(HashNoCaseSdbm("HAT"))).I32(1).I32(77).I32(5);
        b.I32(2).I32(static_cast<int32_t>(HashNoCaseSdbm("nope"))).I32(0).I32(1).I32(2).I32(3);
        b.I32(static_cast<int32_t>(HashNoCaseSdbm("skin"))).I32(0).I32(40).I32(50).I32(60);
        b.I32(1).I32(static_cast<int32_t>(HashNoCaseSdbm("beard"))).U8(0);
        b.U8(1).U8(0).U8(0);
        b.I32(2).I32(5).I32(6).I32(5).I32(6);

        // The animations its definition gave it stay; the record's number picks the current one.
        std::unique_ptr<AI> creature = Creature();
        creature->GetAnimations().resize(AI::kAnimationCount + 1);
        const Ref<IAnimation> idle(new SpineAniWrapper(nullptr, String("idle")));
        creature->GetAnimations()[16] = idle;
        ASSERT_TRUE(Load(*creature, b.data, c.version));
        EXPECT_EQ(creature->GetCurrentAnimation(), idle.Get());
        EXPECT_EQ(creature->GetAnimations().size(), static_cast<size_t>(AI::kAnimationCount + 1));
        EXPECT_FLOAT_EQ(creature->GetRotation(), 90.0f);
        EXPECT_EQ(creature->IsHeld(), c.heldByte);
        EXPECT_EQ(creature->GetState(), AI::kStateWalking);
        EXPECT_FLOAT_EQ(creature->GetHealth(), 7.0f);
        EXPECT_EQ(creature->GetAnimationIndex(), 16);
        EXPECT_EQ(creature->GetFacing(), -1);
        EXPECT_EQ(creature->GetAttachGroups()[0]->value, 1);
        EXPECT_EQ(creature->GetColourGroups()[0]->colour, Color3i(40, 50, 60));
        EXPECT_EQ(creature->GetShowHideGroups()[0]->visible, 0);
        // A visited cell saved twice is kept once.
        EXPECT_EQ(creature->GetVisitedCells(), std::vector<vec2i>{vec2i(5, 6)});
    }
}

TEST(AIRecordTest, BrokenCountsAndCutRecordsFailWithoutMakingAnything)
{
    std::unique_ptr<AI> source = Creature();
    const std::vector<uint8_t> whole = Save(*source);
    // Every cut of the record fails cleanly.
    for (size_t size : {size_t(0), size_t(5), whole.size() / 2, whole.size() - 1})
    {
        SCOPED_TRACE(size);
        std::unique_ptr<AI> creature = Creature();
        EXPECT_FALSE(Load(*creature, std::vector<uint8_t>(whole.begin(), whole.begin() + size), SaveVersion::kCurrent));
    }
    // A visited-cell count far beyond what remains is refused before anything is read for it.
    Bytes b = Head();
    b.F32(0).U8(1).U8(1).U8(1).U8(0).U8(0).U8(1).U8(0).I32(AI::kRecordMarker).Raw(EmptyPathRecord());
    b.I32(0).I32(0).I32(0).U8(0).U8(0).U8(0).I32(1000000).I32(1).I32(1);
    std::unique_ptr<AI> creature = Creature();
    EXPECT_FALSE(Load(*creature, b.data, 300));
    EXPECT_TRUE(creature->GetVisitedCells().empty());
}
