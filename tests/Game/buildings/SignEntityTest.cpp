// The sign: the text its label shows (nine characters whole, longer ones cut with ".."), the
// HUD's sign list told of the text and of the sign's end, and its record.
#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/buildings/ISignList.h"
#include "Source/Game/items/Item.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutText.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using testsupport::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// Follows a sign's text to the three places it reaches: the sign itself, the label in its layout
// and the HUD's sign list. The recording list takes the place of the real one for the length of a
// test and keeps what the signs tell it by cell. It is installed before a sign is placed and stays
// until the world has been emptied, because a sign reports its own end to the list.
class RecordingSignList final : public ISignList
{
public:
    void SetSignText(const CellPos& cell, const std::u16string& text) override { texts[{cell.x, cell.y}] = text; }
    void RemoveSign(const CellPos& cell) override
    {
        texts.erase({cell.x, cell.y});
        // Kept apart from the texts, so a test can tell a sign that was removed from one the list
        // never heard of, and can see a removal reported twice.
        removed.push_back(cell);
    }
    std::map<std::pair<int32_t, int32_t>, std::u16string> texts;
    std::vector<CellPos> removed;
};

// Loads a sign template whose layout has a text object, since the label tests read what that
// object shows.
class SignEntityTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/>)");
        dir.Write("Layouts/sign_test.xml", R"(<root>
            <obj class="group" name="sign" center="0|0" size="60|60">
                <obj class="text" name="text" center="0|0" size="60|20"/>
            </obj></root>)");
        dir.Write("data/items.xml", R"(<items><item name="sign" layout="sign_test" properties="sign"/></items>)");
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.ClearContents();
        world.Create(20, 20);
        // The previous list is remembered so that TearDown can put it back.
        m_previous = ISignList::Get();
        ISignList::Set(&list);
    }
    void TearDown() override
    {
        // Ends the signs of the world while the recording list is still installed, so their
        // removals go to it and not to the previous list.
        world.ClearContents();
        ISignList::Set(m_previous);
        WorldDataTest::TearDown();
    }
    SignEntity* Place(int32_t x, int32_t y)
    {
        return dynamic_cast<SignEntity*>(
            world.CreateItemEntity(world.FindItem(HashString("sign")), CellPos{x, y}, nullptr, -1));
    }
    // Reads the shown text from argument 1 of the text object. A missing label gives a text of its
    // own, so the case with an empty text cannot pass by finding no label.
    static std::u16string Label(SignEntity& sign)
    {
        const engLayout* layout = sign.GetLayout();
        auto* text =
            layout && layout->GetRoot() ? dynamic_cast<engLayoutText*>(layout->GetRoot()->FindByName("text")) : nullptr;
        return text ? text->GetArgument(1) : u"<no label>";
    }

    RecordingSignList list;

private:
    ISignList* m_previous = nullptr;
};

TEST_F(SignEntityTest, TheLabelShowsNineCharactersWholeAndCutsLongerTexts)
{
    SignEntity* sign = Place(3, 4);
    ASSERT_NE(sign, nullptr);
    // One update, even of zero length, gives the sign its layout. Without it there would be no
    // label to read.
    sign->Update(0.0f);
    ASSERT_NE(sign->GetLayout(), nullptr);
    struct Case
    {
        std::u16string text;
        std::u16string shown;
    };
    // A cut text keeps its first nine characters and adds two dots, so ten characters become
    // eleven on the label.
    const Case cases[] = {
        {u"", u""},
        {u"ninechars", u"ninechars"},
        {u"tencharsxx", u"tencharsx.."},
        {u"a much longer text", u"a much lo.."},
    };
    for (const Case& c : cases)
    {
        sign->SetText(c.text);
        EXPECT_EQ(sign->GetShownText(), c.shown);
        EXPECT_EQ(Label(*sign), c.shown);
        // Only the label is cut; the sign keeps the text in full.
        EXPECT_EQ(sign->GetText(), c.text);
        EXPECT_EQ((list.texts[{3, 4}]), c.text) << "the HUD's list keeps the full text";
    }
}

TEST_F(SignEntityTest, ASignWithoutLabelYetKeepsTheTextAndTellsTheList)
{
    SignEntity* sign = Place(7, 2);
    ASSERT_NE(sign, nullptr);
    // No update has run since the sign was placed. The shown text must be worked out and the list
    // told all the same.
    sign->SetText(u"before the label");
    EXPECT_EQ(sign->GetShownText(), u"before th..");
    EXPECT_EQ((list.texts[{7, 2}]), u"before the label");
}

TEST_F(SignEntityTest, TheSignsEndTakesItsCellOutOfTheList)
{
    {
        // This Ref is the sign's only owner, as the world did not make it, so the sign is
        // destroyed at the end of the block.
        Ref<SignEntity> sign(new SignEntity());
        // The cell comes first, because the list files the text under it.
        sign->SetCellXY(8, 9);
        sign->SetText(u"gone");
        EXPECT_EQ(list.texts.count({8, 9}), 1u);
    }
    EXPECT_EQ(list.texts.count({8, 9}), 0u);
    // The end is reported exactly once, with the sign's cell.
    ASSERT_EQ(list.removed.size(), 1u);
    EXPECT_EQ(list.removed[0], (CellPos{8, 9}));
}

TEST_F(SignEntityTest, TheRecordKeepsTheTextAndTheCounters)
{
    SignEntity* sign = Place(3, 4);
    ASSERT_NE(sign, nullptr);
    sign->SetText(u"hello");
    sign->SetUseCount(3);
    // A negative count shows that the sign of the number survives the record.
    sign->SetIdleCount(-2);
    MemoryByteStream out;
    sign->SaveState(out);
    const std::vector<uint8_t> head = Bytes().Wide("hello", 4).I32(3).I32(-2).v;
    // Checked first, since the comparison below takes this many bytes from the front of the
    // record.
    ASSERT_GE(out.Bytes().size(), head.size());
    // The record starts with the text, the use count and the idle count in this order. What
    // follows them is compared only by the second save at the end.
    EXPECT_EQ(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().begin() + static_cast<std::ptrdiff_t>(head.size())),
              head);

    Ref<ItemEntity> fresh = world.NewEntityForTemplate(world.FindItem(HashString("sign")));
    auto* loaded = dynamic_cast<SignEntity*>(fresh.Get());
    ASSERT_NE(loaded, nullptr);
    // Another cell than the first sign's (3, 4). The two records must still be equal, so the cell
    // has no part in them.
    loaded->SetCellXY(5, 5);
    MemoryByteStream in(out.Bytes());
    ASSERT_TRUE(loaded->LoadState(in));
    EXPECT_EQ(loaded->GetText(), u"hello");
    EXPECT_EQ(loaded->GetUseCount(), 3);
    EXPECT_EQ(loaded->GetIdleCount(), -2);
    MemoryByteStream again;
    loaded->SaveState(again);
    EXPECT_EQ(again.Bytes(), out.Bytes());
}
} // namespace
