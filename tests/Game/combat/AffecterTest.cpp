// The timed affecters: creation by name, merging, the container's frame and multipliers, pending
// health, and the affecter record in its current and older forms.
#include "Source/Game/combat/Affecter.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/SaveVersion.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <bit>

#include <memory>
#include <string>
#include <vector>

namespace
{
using testsupport::MemoryByteStream;

// A container whose health is a plain number, as a creature's would be.
class Holder : public AffecterContainer
{
public:
    // Healing and poison reach their holder through this call, so the sum shows what was really
    // applied.
    void ChangeHealth(float delta) override { health += delta; }
    float health = 0.0f;
};

// Makes an affecter that has not started yet. The name must be a known one, as CreateAffecter
// returns null for others and the result is used unchecked.
std::unique_ptr<AffecterInterface> Make(const char* name, float amount, float duration)
{
    std::unique_ptr<AffecterInterface> affecter = CreateAffecter(HashName(name));
    affecter->SetValue(amount);
    affecter->SetDuration(duration);
    return affecter;
}

TEST(AffecterTest, EveryNameMakesItsAffecterAndOthersNone)
{
    // The spelling "healt" is the real key, and the same names are written into saved records. The
    // correctly spelled "health" is unknown, as checked below.
    for (const char* name : {"healt", "speed", "frost", "beer", "damage", "armor", "poison"})
    {
        std::unique_ptr<AffecterInterface> affecter = CreateAffecter(HashName(name));
        ASSERT_NE(affecter, nullptr) << name;
        EXPECT_STREQ(affecter->Name(), name);
        EXPECT_EQ(affecter->GetOwner(), nullptr);
        EXPECT_EQ(affecter->GetElapsed(), 0.0f);
        EXPECT_EQ(affecter->GetDuration(), 0.0f);
    }
    EXPECT_EQ(CreateAffecter(HashName("health")), nullptr);
    EXPECT_EQ(CreateAffecter(HashName("")), nullptr);
}

TEST(AffecterTest, AHealingAffecterAppliesItsWholeAmountWhateverTheFrames)
{
    struct Case
    {
        const char* what;
        std::vector<float> frames;
    };
    // Each row runs past the 0.3 s duration, and only the part inside it may heal. With 0.1, 0.1
    // and 0.25 s the last frame counts for just 0.1 s, giving 10 + 10 + 10 = 30; unclipped it
    // would come to 45.
    const Case cases[] = {
        {"one long frame", {1.0f}},
        {"frames that overshoot the end", {0.1f, 0.1f, 0.25f}},
        {"many small frames", std::vector<float>(40, 0.01f)},
    };
    for (const Case& c : cases)
    {
        Holder holder;
        holder.AddAffecter(Make("healt", 30.0f, 0.3f));
        for (float dt : c.frames)
            holder.UpdateAffecters(dt);
        EXPECT_NEAR(holder.health, 30.0f, 1e-4f) << c.what;
        EXPECT_TRUE(holder.GetAffecters().empty()) << c.what;
    }
    // Without an owner it only counts its time.
    std::unique_ptr<AffecterInterface> alone = Make("healt", 5.0f, 1.0f);
    // Finishing without an owner must not try to change the health of anyone.
    alone->Update(2.0f);
    EXPECT_TRUE(alone->IsFinished());
}

TEST(AffecterTest, ASecondHealthAffecterMergesTheRestOfTheFirst)
{
    Holder holder;
    EXPECT_TRUE(holder.AddAffecter(Make("healt", -10.0f, 1.0f)));
    holder.UpdateAffecters(0.4f);
    // False means that the new affecter was not stored as an entry of its own. Its effect is still
    // kept, merged into the running one.
    EXPECT_FALSE(holder.AddAffecter(Make("healt", -5.0f, 1.0f)));
    ASSERT_EQ(holder.GetAffecters().size(), 1u);
    const AffecterInterface& merged = *holder.GetAffecters()[0];
    // After 0.4 s of 1 s, 4 of the 10 points are spent, leaving -6 over 0.6 s. Adding -5 over 1 s
    // gives -11 over 1.6 s, counted from zero again.
    EXPECT_FLOAT_EQ(merged.GetValue(), -11.0f);
    EXPECT_FLOAT_EQ(merged.GetDuration(), 1.6f);
    EXPECT_EQ(merged.GetElapsed(), 0.0f);

    // A finished one leaves no rest; the new one's own amount and time stand.
    std::unique_ptr<AffecterInterface> done = Make("poison", -4.0f, 1.0f);
    // Well past its 1 s duration. A rest that was not held at zero would come to -4 * (1 - 3) = +8
    // and turn the poison into healing.
    done->SetElapsed(3.0f);
    done->Merge(*Make("poison", -2.0f, 0.5f));
    EXPECT_FLOAT_EQ(done->GetValue(), -2.0f);
    EXPECT_FLOAT_EQ(done->GetDuration(), 0.5f);
}

TEST(AffecterTest, FactorsMultiplyWhileTheyRunAndASecondOfTheNameIsDropped)
{
    Holder holder;
    EXPECT_FALSE(holder.AddAffecter(nullptr));
    // With nothing running the factors are neutral, 1 for each and not 0.
    holder.UpdateAffecters(0.1f);
    EXPECT_EQ(holder.GetSpeed(), 1.0f);
    EXPECT_FALSE(holder.IsFrozen());
    EXPECT_EQ(holder.GetDamage(), 1.0f);
    EXPECT_EQ(holder.GetArmor(), 1.0f);

    EXPECT_TRUE(holder.AddAffecter(Make("speed", 0.5f, 1.0f)));
    // Unlike health affecters, factors do not merge: the second one is refused along with its
    // longer time, and the first keeps running at 0.5.
    EXPECT_FALSE(holder.AddAffecter(Make("speed", 2.0f, 5.0f)));
    // Lasts exactly one of the frames below, to show that the frame in which an affecter ends
    // still counts its factor: 0.5 * 0.8 * 1.25 = 0.5. In the next frame it is out and 0.625
    // remains.
    holder.AddAffecter(Make("frost", 0.8f, 0.25f));
    holder.AddAffecter(Make("damage", 1.5f, 1.0f));
    holder.AddAffecter(Make("armor", 2.0f, 1.0f));
    holder.AddAffecter(Make("beer", 1.25f, 1.0f));
    EXPECT_TRUE(holder.HasAffecter("beer"));
    EXPECT_FALSE(holder.HasAffecter("poison"));

    holder.UpdateAffecters(0.25f);
    EXPECT_FLOAT_EQ(holder.GetSpeed(), 0.5f * 0.8f * 1.25f) << "the frost's last step still counts";
    EXPECT_TRUE(holder.IsFrozen());
    EXPECT_FLOAT_EQ(holder.GetDamage(), 1.5f);
    EXPECT_FLOAT_EQ(holder.GetArmor(), 2.0f);
    EXPECT_FALSE(holder.HasAffecter("frost"));

    holder.UpdateAffecters(0.25f);
    EXPECT_FLOAT_EQ(holder.GetSpeed(), 0.5f * 1.25f) << "the kept speed affecter keeps its own factor";
    EXPECT_FALSE(holder.IsFrozen());
    holder.UpdateAffecters(1.0f);
    EXPECT_TRUE(holder.GetAffecters().empty());
    // The factors are worked out anew in each frame, and the previous one still included the
    // affecters that ended in it. One more update is needed before they return to 1.
    holder.UpdateAffecters(0.1f);
    EXPECT_EQ(holder.GetSpeed(), 1.0f);
    EXPECT_EQ(holder.GetDamage(), 1.0f);
}

TEST(AffecterTest, AnAffecterMovedIntoAFreedPlaceRunsInTheSameFrame)
{
    Holder holder;
    holder.AddAffecter(Make("frost", 0.5f, 0.1f));
    holder.AddAffecter(Make("armor", 1.0f, 5.0f));
    holder.AddAffecter(Make("speed", 0.5f, 5.0f));
    // The frost ends and the last entry takes its place. The loop must then visit that place
    // again; if it moved on, speed would stay at 0.5 for this frame and the moved affecter would
    // keep an elapsed time of 0.
    holder.UpdateAffecters(0.2f);
    EXPECT_FLOAT_EQ(holder.GetSpeed(), 0.25f) << "the speed affecter, moved to the first place, ran too";
    ASSERT_EQ(holder.GetAffecters().size(), 2u);
    EXPECT_STREQ(holder.GetAffecters()[0]->Name(), "speed");
    EXPECT_FLOAT_EQ(holder.GetAffecters()[0]->GetElapsed(), 0.2f);
}

TEST(AffecterTest, PendingHealthCountsHealingInFullAndNeverPoison)
{
    Holder holder;
    EXPECT_EQ(holder.PendingHealth(), 0.0f);
    holder.AddAffecter(Make("healt", 12.0f, 1.0f));
    holder.AddAffecter(Make("poison", -7.0f, 1.0f));
    holder.AddAffecter(Make("speed", 3.0f, 1.0f));
    holder.UpdateAffecters(0.5f);
    // Half of the healing has already been applied, yet the full 12 is counted. The poison and the
    // speed factor add nothing.
    EXPECT_FLOAT_EQ(holder.PendingHealth(), 12.0f);
    // The poison does report its own amount when asked, so its absence from the sum is not due to
    // a zero value.
    EXPECT_FLOAT_EQ(holder.GetAffecters()[1]->PendingAmount(2), -7.0f);
}

TEST(AffecterTest, TheRecordRoundTripsByName)
{
    Holder holder;
    holder.AddAffecter(Make("poison", -3.0f, 2.0f));
    holder.AddAffecter(Make("armor", 1.5f, 4.0f));
    // Half a second of running gives the record an elapsed time other than zero, so a load that
    // dropped it would be noticed.
    holder.UpdateAffecters(0.5f);
    MemoryByteStream stream;
    holder.SaveState(stream);

    Holder loaded;
    stream.Rewind();
    ASSERT_TRUE(loaded.LoadState(stream));
    ASSERT_EQ(loaded.GetAffecters().size(), 2u);
    EXPECT_STREQ(loaded.GetAffecters()[0]->Name(), "poison");
    EXPECT_FLOAT_EQ(loaded.GetAffecters()[0]->GetElapsed(), 0.5f);
    // The owner is a pointer and cannot come from the record, so the load has to set it to the new
    // container. Without it a loaded poison would count its time and hurt nobody.
    EXPECT_EQ(loaded.GetAffecters()[1]->GetOwner(), &loaded);
    MemoryByteStream again;
    loaded.SaveState(again);
    EXPECT_EQ(again.Bytes(), stream.Bytes());
}

// Record bytes built by hand.
struct Bytes
{
    std::vector<uint8_t> out;
    // Appends four bytes, lowest first, and returns itself so that calls can be chained into a
    // record.
    Bytes& I32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& F32(float v) { return I32(std::bit_cast<uint32_t>(v)); }
    // Uses the game's own string writer, so the text has the form that the loader reads.
    Bytes& Text(const std::string& text)
    {
        MemoryByteStream s;
        FileUtils::WriteString(s, text);
        out.insert(out.end(), s.Bytes().begin(), s.Bytes().end());
        return *this;
    }
};

TEST(AffecterTest, OlderRecordsLoadByTheirVersionsAndRefuseUnknownNames)
{
    const uint32_t healt = HashNoCaseSdbm("healt");
    const uint32_t beer = HashNoCaseSdbm("beer");
    const uint32_t armor = HashNoCaseSdbm("armor");
    struct Case
    {
        const char* what;
        int version;
        std::vector<uint8_t> bytes;
        bool ok;
        // The affecters held after the load, also for a failed one: entries read before the bad
        // one stay.
        std::vector<std::string> names;
    };
    // The older versions are each the last before a format change. An 8-byte hash is written as
    // two words, low one first, and a high word other than 0 is refused. A count of 1000 over a
    // single entry leaves the holder empty, although that entry alone could be read. In the least
    // form an unknown name is skipped and the load still succeeds, while the other forms fail on
    // it.
    const Case cases[] = {
        {"hashes in 4 bytes",
         SaveVersion::kObjectId64 - 1,
         Bytes().I32(2).I32(healt).F32(5).F32(0.5f).F32(1).I32(beer).F32(1.2f).F32(0).F32(3).out,
         true,
         {"healt", "beer"}},
        {"hashes in 8 bytes",
         SaveVersion::kNamesNotHashes - 1,
         Bytes().I32(1).I32(beer).I32(0).F32(1.2f).F32(0).F32(3).out,
         true,
         {"beer"}},
        {"an armour hash was never stored so",
         SaveVersion::kNamesNotHashes - 1,
         Bytes().I32(2).I32(beer).I32(0).F32(1).F32(0).F32(3).I32(armor).I32(0).F32(1).F32(0).F32(3).out,
         false,
         {"beer"}},
        {"a hash with a high word is no name",
         SaveVersion::kNamesNotHashes - 1,
         Bytes().I32(1).I32(beer).I32(1).F32(1).F32(0).F32(3).out,
         false,
         {}},
        {"names", SaveVersion::kNamesNotHashes, Bytes().I32(1).Text("armor").F32(2).F32(1).F32(3).out, true, {"armor"}},
        {"an unknown name", SaveVersion::kCurrent, Bytes().I32(1).Text("armour").F32(2).F32(1).F32(3).out, false, {}},
        {"a cut entry", SaveVersion::kCurrent, Bytes().I32(1).Text("armor").F32(2).F32(1).out, false, {}},
        {"a count beyond the record",
         SaveVersion::kCurrent,
         Bytes().I32(1000).Text("armor").F32(2).F32(1).F32(3).out,
         false,
         {}},
        {"the project's least form: name hash, time left, amount",
         SaveVersion::kAffecterLeastForm,
         Bytes().I32(2).I32(HashName("speed")).F32(4).F32(0.5f).I32(HashName("nothing")).F32(1).F32(1).out,
         true,
         {"speed"}},
    };
    for (const Case& c : cases)
    {
        Holder holder;
        MemoryByteStream stream(c.bytes);
        const FileUtils::LoadVersionScope scope(c.version);
        EXPECT_EQ(holder.LoadState(stream), c.ok) << c.what;
        std::vector<std::string> names;
        for (const auto& affecter : holder.GetAffecters())
            names.emplace_back(affecter->Name());
        EXPECT_EQ(names, c.names) << c.what;
        // A failed load stops wherever the fault was, so only a successful one has a defined end
        // position.
        if (c.ok)
        {
            EXPECT_EQ(stream.Position(), c.bytes.size()) << c.what;
        }
    }
    // The least form's time left becomes the duration of an affecter that starts again.
    Holder least;
    // Time left comes before the amount in this form, so 4 must become the duration and 0.5 the
    // value. Swapped fields would show at once.
    MemoryByteStream stream(Bytes().I32(1).I32(HashName("speed")).F32(4).F32(0.5f).out);
    const FileUtils::LoadVersionScope scope(SaveVersion::kAffecterLeastForm);
    ASSERT_TRUE(least.LoadState(stream));
    EXPECT_FLOAT_EQ(least.GetAffecters()[0]->GetDuration(), 4.0f);
    EXPECT_FLOAT_EQ(least.GetAffecters()[0]->GetValue(), 0.5f);
}
} // namespace
