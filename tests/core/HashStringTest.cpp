// Hashed names and the arrays indexed by them.
#include "core/HashString.h"
#include "core/qoArray.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Checks the name hash, which ignores letter case, and the containers built around it. Reference
// recomputes the hash independently: it starts at 5381, then multiplies by 33 and adds each unit,
// with A to Z lowered, so "a" gives 5381 * 33 + 97 = 177670. A HashString stores its hash beside
// the text, so an edit through MutableText leaves the old hash in force until Rehash.
uint32_t Reference(const std::string& s)
{
    if (s.empty())
        return 0;
    uint32_t h = 5381;
    for (unsigned char b : s)
    {
        uint32_t unit = b >= 0x80 ? 0xFF00u | b : b;
        if (unit >= 'A' && unit <= 'Z')
            unit += 32;
        h = h * 33u + unit;
    }
    return h;
}
} // namespace

TEST(HashString, KnownValues)
{
    EXPECT_EQ(HashString("").Hash(), 0u);
    EXPECT_EQ(HashString().Hash(), 0u);
    EXPECT_EQ(HashString("a").Hash(), 177670u);
    EXPECT_EQ(HashString("A").Hash(), 177670u);
    // A high byte counts as its sign-extended 16-bit unit.
    EXPECT_EQ(HashString("\xE9").Hash(), 5381u * 33u + 0xFFE9u);
    EXPECT_EQ(HashString("GameObjectX").Hash(), Reference("gameobjectx"));
    // Compiles only if HashName can be evaluated at compile time.
    static_assert(HashName("a") == 177670u);
}

TEST(HashString, ComparesByHashOnly)
{
    // Two keys whose stored hashes are equal are one key, whatever their texts.
    HashString a("first");
    std::map<HashString, int> m;
    m[a] = 1;
    HashString same(a);
    same.MutableText() = "renamed";
    m[same] = 2; // same stored hash: the same key
    EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(m[a], 2);
}

TEST(HashString, CopyKeepsStaleHash)
{
    HashString a("name");
    a.MutableText() = "changed";
    HashString copy = a;
    EXPECT_EQ(copy.Hash(), HashName("name"));
    copy.Rehash();
    EXPECT_EQ(copy.Hash(), HashName("changed"));
}

TEST(qoArray, AddReturnsIndex)
{
    qoArray<int> a;
    EXPECT_EQ(a.Add(5), 0);
    EXPECT_EQ(a.Add(6), 1);
    qoArray<std::pair<int, int>> pairs;
    EXPECT_EQ(pairs.AddUnique({1, 2}), 0);
    // -1 reports that an equal element is already there, so the result must be checked before it
    // is used as an index.
    EXPECT_EQ(pairs.AddUnique({1, 2}), -1);
    EXPECT_EQ(pairs.AddUnique({1, 3}), 1);
    EXPECT_EQ(pairs.size(), 2u);
    a.AddRange(std::vector<int>{7, 8});
    EXPECT_EQ(a.size(), 4u);
    EXPECT_FALSE(IsValidPtrIndex(a, -1));
    EXPECT_FALSE(IsValidPtrIndex(a, 4));
    EXPECT_TRUE(IsValidPtrIndex(a, 3));
}

TEST(NameIndexedArray, SlotsByNameInCreationOrder)
{
    NameIndexedArray<int> arr;
    arr["Walk"] = 4;
    arr["run"] = 7;
    EXPECT_EQ(arr["WALK"], 4);
    EXPECT_EQ(arr.size(), 2u);
    // Even reading an unknown name through [] creates a zero slot, so the size grows to 3; Find
    // returns nullptr instead.
    EXPECT_EQ(arr["new"], 0);
    EXPECT_EQ(arr.size(), 3u);
    std::vector<int> values(arr.begin(), arr.end());
    EXPECT_EQ(values, (std::vector<int>{4, 7, 0}));
    EXPECT_EQ(arr.Find("missing"), nullptr);
}

TEST(NameIndexedArray, IntegerKeyedCopiesDefault)
{
    IntIndexedArray<int> arr(42);
    EXPECT_EQ(arr.FindSlot(9), 42);
    // FindSlot returns a reference to the slot created above with the default 42, so the 1 is kept
    // and no second slot appears.
    arr.FindSlot(9) = 1;
    EXPECT_EQ(arr.FindSlot(9), 1);
    EXPECT_EQ(arr.size(), 1u);
    NamedIndex<int> named(String("skills"));
    EXPECT_EQ(named.Name(), "skills");
}
