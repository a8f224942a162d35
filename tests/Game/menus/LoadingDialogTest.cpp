// The loading screen: drawn at the screen height over 768, one of its pictures shown at random,
// the caption of the phase and the bar.
#include "Source/Game/menus/LoadingDialog.h"
#include "core/Random.h"
#include "framework/layout/engLayoutBar.h"
#include "tests/Game/menus/MenuTestSupport.h"

#include <algorithm>

namespace
{
// Each test writes its own layout before it creates a dialog, because the picture group is what
// varies between them.
class LoadingDialogTest : public menutest::MenuTest
{
protected:
    // The two captions and the bar are always present, so a test passes only the markup of its
    // pictures.
    void Pictures(const std::string& pictures)
    {
        Layout("loading", pictures + R"(<obj class="text" name="loading_mods" var="loading_mods" size="200|30"/>
            <obj class="text" name="loading" var="loading" size="200|30"/>
            <obj class="bar" name="bar" var="bar" size="400|20"/>)");
    }
    // Returns the position inside the "common" group, or -1 when no picture is visible or the
    // group is missing. A second visible picture fails the test here, whichever caller asked.
    static int VisiblePicture(const LoadingDialog& dialog)
    {
        std::vector<engLayoutObject*> pictures;
        dialog.CollectChildren("common", pictures);
        int shown = -1;
        for (size_t i = 0; i < pictures.size(); ++i)
            if (pictures[i]->IsVisible())
            {
                EXPECT_EQ(shown, -1) << "one picture only";
                shown = static_cast<int>(i);
            }
        return shown;
    }
};

TEST_F(LoadingDialogTest, TheScreenIsScaledByTheScreenHeight)
{
    Pictures("");
    // The scale is the height divided by 768, the same on both axes: 1536 gives 2, and 600 gives
    // 0.78125, so small screens shrink the layout.
    const struct
    {
        int height;
        float scale;
    } cases[] = {{1536, 2.0f}, {768, 1.0f}, {600, 600.0f / 768.0f}};
    for (const auto& c : cases)
    {
        engine.screenHeight = c.height;
        // The app is made again after the height changes, so that each case starts with the new
        // screen size.
        MakeApp();
        Ref<LoadingDialog> dialog(new LoadingDialog());
        ASSERT_TRUE(dialog->CanBeShown());
        dialog->Show();
        EXPECT_FLOAT_EQ(dialog->GetLayout()->GetScale().x, c.scale) << c.height;
        EXPECT_FLOAT_EQ(dialog->GetLayout()->GetScale().y, c.scale) << c.height;
        dialog->SetShown(false);
    }
}

TEST_F(LoadingDialogTest, OnePictureOfCommonShowsAtRandomAndNoneWithoutTheGroup)
{
    Pictures(R"(<obj class="group" name="common" var="common" size="10|10">
        <obj class="image" name="p0" var="p0" size="10|10"/><obj class="image" name="p1" var="p1" size="10|10"/>
        <obj class="image" name="p2" var="p2" size="10|10"/></obj>)");
    bool seen[3] = {};
    // Fixed seeds make the run repeatable. 39 of them are tried so that each of the three pictures
    // is drawn at least once.
    for (uint32_t seed = 1; seed < 40; ++seed)
    {
        Random::Seed(seed);
        Ref<LoadingDialog> dialog(new LoadingDialog());
        dialog->Show();
        const int shown = VisiblePicture(*dialog);
        ASSERT_GE(shown, 0);
        seen[shown] = true;
        dialog->SetShown(false);
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << "every picture comes up";

    // The only picture is hidden in the layout, yet it must show: the choice sets the visibility
    // itself and does not merely keep what the layout says.
    Pictures(R"(<obj class="group" name="common" var="common" size="10|10">
        <obj class="image" name="only" var="only" size="10|10" visible="0"/></obj>)");
    for (uint32_t seed = 1; seed < 5; ++seed)
    {
        Random::Seed(seed);
        Ref<LoadingDialog> dialog(new LoadingDialog());
        dialog->Show();
        EXPECT_EQ(VisiblePicture(*dialog), 0);
        dialog->SetShown(false);
    }

    Pictures("");
    // Without the group there is nothing to choose, and the screen still has to open.
    Ref<LoadingDialog> bare(new LoadingDialog());
    bare->Show();
    EXPECT_EQ(VisiblePicture(*bare), -1);
    EXPECT_TRUE(bare->IsShown());
}

TEST_F(LoadingDialogTest, OnlyTheShownPictureIsLoaded)
{
    // Only p0 is visible by the layout. When another picture is drawn, p0 must not be loaded just
    // because it started out visible.
    Pictures(R"(<obj class="group" name="common" var="common" size="10|10">
        <obj class="image" name="p0" var="p0" size="10|10" image0="gfx/p0.png"/>
        <obj class="image" name="p1" var="p1" size="10|10" image0="gfx/p1.png" visible="0"/>
        <obj class="image" name="p2" var="p2" size="10|10" image0="gfx/p2.png" visible="0"/></obj>)");
    const std::u16string names[] = {u"gfx/p0", u"gfx/p1", u"gfx/p2"};
    for (const std::u16string& name : names)
    {
        // The picture is registered without its extension, and the file with it. Its width of 8
        // differs from the layout's 10, so the size check below can tell a loaded image from an
        // untouched one.
        engine.AddPicture(name, 8, 6);
        engine.existing.insert(name + u".png");
    }
    // Counts the loads instead of asking whether there was one, so a picture loaded again on a
    // later frame is caught as 2.
    const auto loaded = [this](const std::u16string& name) {
        return std::count(engine.created.begin(), engine.created.end(), name);
    };
    for (uint32_t seed = 1; seed < 12; ++seed)
    {
        // Cleared for each seed, so the counts belong to this dialog alone.
        engine.created.clear();
        Random::Seed(seed);
        Ref<LoadingDialog> dialog(new LoadingDialog());
        dialog->Show();
        // The window's frames go on without loading the pictures it does not show.
        for (int frame = 0; frame < 3; ++frame)
            dialog->Update(0.1f);
        const int shown = VisiblePicture(*dialog);
        ASSERT_GE(shown, 0);
        std::vector<engLayoutObject*> pictures;
        dialog->CollectChildren("common", pictures);
        for (int i = 0; i < 3; ++i)
        {
            // After Show and three updates the shown picture has been loaded exactly once and the
            // other two not at all.
            EXPECT_EQ(loaded(names[i]), i == shown ? 1 : 0) << "seed " << seed << ", picture " << i;
            EXPECT_EQ(pictures[size_t(i)]->IsPrecached(), i == shown) << "seed " << seed << ", picture " << i;
        }
        // The shown picture takes its own size, as a loaded image does.
        EXPECT_EQ(pictures[size_t(shown)]->GetSize().x, 8.0f);
        // Shown again with another picture: that one is loaded then.
        dialog->SetShown(false);
        // A different seed may still draw the same picture. The check holds either way, because
        // that picture is already loaded. The pointers collected above are used again, as hiding
        // the dialog keeps its elements.
        Random::Seed(seed + 100);
        dialog->Show();
        const int again = VisiblePicture(*dialog);
        ASSERT_GE(again, 0);
        EXPECT_TRUE(pictures[size_t(again)]->IsPrecached()) << "seed " << seed;
        dialog->SetShown(false);
    }
}

TEST_F(LoadingDialogTest, ThePhaseChoosesTheCaptionAndTheBarShowsThePercent)
{
    Pictures("");
    Ref<LoadingDialog> dialog(new LoadingDialog());
    dialog->Show();
    // Phase 0 shows the mods caption, phase 1 the data caption, and phase 2 hides both. The phases
    // run on one dialog, so each step must also hide the caption of the step before.
    const struct
    {
        int32_t phase;
        bool mods, data;
    } phases[] = {{0, true, false}, {1, false, true}, {2, false, false}};
    for (const auto& p : phases)
    {
        dialog->SetPhase(p.phase);
        EXPECT_EQ(dialog->FindElement("loading_mods")->IsVisible(), p.mods) << p.phase;
        EXPECT_EQ(dialog->FindElement("loading")->IsVisible(), p.data) << p.phase;
    }
    auto* bar = dynamic_cast<engLayoutBar*>(dialog->FindElement("bar"));
    ASSERT_NE(bar, nullptr);
    // Progress is given in percent and the bar holds a fraction, so 50 becomes 0.5.
    dialog->SetProgress(50.0f);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.5f);
    // Step 12 of 12 works out as 12 * 100 / 12 = 100 percent, a bar value of 1.
    dialog->SetProgress(12.0f * 100.0f / 12.0f);
    EXPECT_FLOAT_EQ(bar->GetValue(), 1.0f) << "the last data step fills the bar";
}
} // namespace
