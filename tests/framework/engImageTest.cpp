// Images and the image manager: where a picture is looked for, creation in the engine, release
// through the manager, image data, and the engine call each drawing form makes.
#include "framework/engImage.h"
#include "framework/engDataPath.h"
#include "framework/engImageManager.h"
#include "framework/engImagePart.h"
#include "framework/engLog.h"
#include "framework/engMatrix.h"
#include "framework/engQuad.h"
#include "framework/engTransform.h"
#include "tests/framework/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The tests run engImage and engImageManager against the fixture's engine, whose members record
// file queries, created images and calls, and compare those records with literal values. Ready
// gives them an image that already has an engine handle; tests that need an image without a
// picture build it themselves.
class ImageTest : public ImageFixture
{
protected:
    // An image of a known picture, precached.
    engImage* Ready(engImageManager& manager, const std::u16string& name, int w = 32, int h = 16)
    {
        engine.AddPicture(name, w, h);
        // Only the spelling with .png is entered as an existing file, while the manager is given
        // the bare name, so loading depends on the extension being tried.
        engine.existing.insert(name + u".png");
        engImage* image = manager.CreateImage(name);
        // This has to be EXPECT, since the fatal ASSERT macros can't be used in a function that
        // returns a value. A failure is reported and the test still gets its pointer.
        EXPECT_TRUE(image->Precache());
        return image;
    }
};
} // namespace

TEST_F(ImageTest, PictureNamesAreProbedInOrder)
{
    struct Case
    {
        std::u16string name;
        std::vector<std::u16string> probes;
    };
    // Known extensions are stripped repeatedly, so "b.tga.png" is probed as "b". The bare name
    // comes first, then .png, .jpg and .tga, then the file part with an underscore in front, where
    // .jpg is not tried. A backslash survives in the first four probes, but the underscore forms
    // are joined with a forward slash.
    const Case cases[] = {
        {u"icons/a.png",
         {u"icons/a", u"icons/a.png", u"icons/a.jpg", u"icons/a.tga", u"icons/_a", u"icons/_a.png", u"icons/_a.tga"}},
        {u"b.tga.png", {u"b", u"b.png", u"b.jpg", u"b.tga", u"_b", u"_b.png", u"_b.tga"}},
        {u"ui\\x.jpg", {u"ui\\x", u"ui\\x.png", u"ui\\x.jpg", u"ui\\x.tga", u"ui/_x", u"ui/_x.png", u"ui/_x.tga"}},
    };
    for (const Case& c : cases)
    {
        // The query list grows with each probe, so it is emptied before every case to hold that
        // case's seven names alone.
        engine.existQueries.clear();
        engImage image;
        EXPECT_FALSE(image.LoadFromPath(c.name));
        EXPECT_EQ(engine.existQueries, c.probes);
    }
    // The first name found loads the image; the stored name stays as given.
    for (const std::u16string found : {u"icons/a.jpg", u"icons/_a.tga"})
    {
        // The assignment replaces the whole set, so just one probe can succeed: the third in the
        // first round, the seventh and last in the second.
        engine.existing = {found};
        engImage image;
        EXPECT_TRUE(image.LoadFromPath(u"icons/a.png")) << WideToUtf8String(found);
        EXPECT_EQ(image.GetPath(), u"icons/a.png");
    }
}

TEST_F(ImageTest, NamesOutsideTheDataFoldersAreRefused)
{
    // These files exist on purpose: "/etc/pic" and "../pic" would be found through their .png
    // probes if the name check let them through.
    engine.existing = {u"/etc/pic.png", u"../pic.png", u"gfx/pic.png"};
    for (const std::u16string bad : {u"/etc/pic", u"../pic", u"gfx/../../pic", u"gfx\\..\\..\\pic", u"c:/pic"})
    {
        engine.existQueries.clear();
        engImage image;
        EXPECT_FALSE(image.LoadFromPath(bad)) << WideToUtf8String(bad);
        // A refused name must not even be asked about. For "gfx/../../pic" the folder depth goes
        // 1, 0, -1, and the step below zero is what refuses it.
        EXPECT_TRUE(engine.existQueries.empty());
    }
    EXPECT_TRUE(heard.Heard(u"Refused picture name '/etc/pic': not a relative path inside the data folders"));
    // Two dots count as a step up only when they are a whole path part, so "a..b" and "..x" are
    // ordinary names.
    for (std::u16string_view good : {u"gfx/pic", u"a..b/c", u"..x", u"gfx/./pic"})
        EXPECT_TRUE(engDataPath::IsRelative(good)) << WideToUtf8String(std::u16string(good));
    EXPECT_FALSE(engDataPath::IsRelative(std::string_view("")));
    // "a/.." never climbs above the data folder, yet it is refused too.
    EXPECT_FALSE(engDataPath::IsRelative(std::string_view("a/..")));
}

TEST_F(ImageTest, PrecacheCreatesOnceAndFailureUnloads)
{
    engImageManager manager;
    engImage* image = Ready(manager, u"gfx/tile", 40, 20);
    EXPECT_TRUE(image->IsPrecached());
    EXPECT_EQ(image->GetSize(), vec2i(40, 20));
    // The handle is kept because the release expected below has to name it, and the image no
    // longer holds it by then.
    const int handle = image->GetHandle();
    EXPECT_TRUE(image->Precache());
    // A second Precache reports success without asking the engine for another image, so callers
    // may repeat it freely.
    EXPECT_EQ(engine.created.size(), 1u);
    image->Unload();
    EXPECT_EQ(engine.Calls("ReleaseImage"), std::vector<std::string>{"ReleaseImage " + std::to_string(handle)});
    // Unload gives back the engine image but keeps the picture's name, which is why the image
    // still counts as loaded and can be precached again.
    EXPECT_TRUE(image->IsLoaded());

    engine.failCreate = true;
    EXPECT_FALSE(image->Precache());
    // A failed creation goes further than Unload: the image stops being loaded at all, so later
    // draws return false instead of passing handle -1 to the engine.
    EXPECT_FALSE(image->IsLoaded());
    EXPECT_EQ(image->GetHandle(), -1);
    EXPECT_TRUE(heard.Heard(u"Can't precache inited image 'gfx/tile'"));
    EXPECT_FALSE(image->Draw(0.0f, 0.0f, 0));
    EXPECT_TRUE(engine.Calls("Draw").empty());
}

TEST_F(ImageTest, TheManagerListsReleasesAndDeletes)
{
    engImageManager manager;
    engImage* a = Ready(manager, u"a");
    // A picture that can't be found still yields a listed image, with a message in the log.
    // Callers get a valid pointer and have to ask the image whether it is loaded.
    engImage* b = manager.CreateImage(std::string("missing"));
    EXPECT_TRUE(heard.Heard(u"can't load 'missing' image"));
    engImage* c = Ready(manager, u"c");
    EXPECT_EQ(manager.GetImages(), (std::vector<engImage*>{a, b, c}));
    EXPECT_TRUE(b->IsManaged());
    EXPECT_EQ(b->GetManager(), &manager);

    // Releasing a listed image takes it out of the list; twice is harmless.
    a->Release();
    a->Release();
    EXPECT_EQ(manager.GetImages(), (std::vector<engImage*>{b, c}));
    EXPECT_FALSE(a->IsManaged());
    EXPECT_FALSE(a->IsLoaded());
    // Release only takes the image off the list and drops its contents. The object itself then
    // belongs to the caller, who has to delete it.
    delete a;

    // Destroying a listed image takes it out as well.
    delete b;
    EXPECT_EQ(manager.GetImages(), std::vector<engImage*>{c});

    // Unloading keeps the images listed, and that lets PrecacheAll bring them back afterwards.
    manager.UnloadAll();
    EXPECT_FALSE(c->IsPrecached());
    manager.PrecacheAll();
    EXPECT_TRUE(c->IsPrecached());

    manager.DeleteImage(c);
    // DeleteImage takes the pointer by reference and clears it, so the caller isn't left with the
    // address of a destroyed image.
    EXPECT_EQ(c, nullptr);
    EXPECT_TRUE(manager.GetImages().empty());
    // Both created pictures, "a" and "c", must have been given back to the engine, whichever way
    // their images left the manager.
    EXPECT_TRUE(engine.images.empty());
    engImage* none = nullptr;
    manager.DeleteImage(none);

    // Not listed: RemoveImage leaves it alone.
    engImage loose;
    // The image lives on the stack and is destroyed at the end of the test, so RemoveImage must
    // not delete what it doesn't list.
    manager.RemoveImage(&loose);
    EXPECT_TRUE(manager.GetImages().empty());
}

TEST_F(ImageTest, ReleaseByTagDeletesNeighbours)
{
    engImageManager manager;
    std::vector<engImage*> images;
    // The tags put two matches side by side and one at the end. A loop that steps on after erasing
    // an element would miss the second of the pair; the images at index 0 and 3 have to stay.
    for (int tag : {1, 2, 2, 3, 2})
    {
        images.push_back(manager.CreateImage(std::u16string(u"x")));
        images.back()->SetTag(tag);
    }
    manager.ReleaseByTag(2);
    EXPECT_EQ(manager.GetImages(), (std::vector<engImage*>{images[0], images[3]}));
    manager.ReleaseAll();
    EXPECT_TRUE(manager.GetImages().empty());
}

TEST_F(ImageTest, ImageDataImagesHoldOneReference)
{
    // The creator holds the first reference to each block of image data, so a count of 1 below
    // means that no image holds it.
    const int data = engine.CreateImageData(8, 4);
    const int other = engine.CreateImageData(2, 2);
    {
        engImage image;
        image.SetImageData(data);
        EXPECT_TRUE(image.IsLoaded());
        // Two references: the creator's and the image's own.
        EXPECT_EQ(engine.data[data].references, 2);
        EXPECT_TRUE(image.Precache());
        EXPECT_EQ(image.GetSize(), vec2i(8, 4));
        image.UpdateFromImageData();
        EXPECT_EQ(
            engine.Calls("UpdateImage"),
            std::vector<std::string>{"UpdateImage " + std::to_string(image.GetHandle()) + " " + std::to_string(data)});

        // The same handle again does nothing; another replaces the first.
        image.SetImageData(data);
        // Taking the reference again would give 3 here, and one of them would never be dropped.
        EXPECT_EQ(engine.data[data].references, 2);
        image.SetImageData(other);
        EXPECT_EQ(engine.data[data].references, 1);
        EXPECT_EQ(engine.data[other].references, 2);
        EXPECT_TRUE(image.GetPath().empty());

        // A handle that is not image data is not held, so no one else's reference is dropped.
        image.SetImageData(999);
        // The previous data is let go even though the new handle is refused: the count of "other"
        // falls from 2 to 1 and the image ends up empty.
        EXPECT_FALSE(image.IsLoaded());
        EXPECT_EQ(image.GetImageData(), -1);
        EXPECT_EQ(engine.data[other].references, 1);
        // The image holds data again when the block ends, so the checks after it also cover the
        // destructor dropping the reference.
        image.SetImageData(other);
    }
    EXPECT_EQ(engine.data[other].references, 1);
    EXPECT_EQ(engine.data[data].references, 1);
}

TEST_F(ImageTest, EachDrawingFormMakesOneEngineCall)
{
    engImageManager manager;
    engImage* image = Ready(manager, u"sheet", 64, 32);
    // The temporary rectangle dies at the end of this statement, so its values have to be taken
    // during the call. The draws further down still expect 16 8 10 6.
    engImage* part = manager.CreateImage(u"sheet", std::make_unique<engRecti>(16, 8, 10, 6).get());
    ASSERT_TRUE(part->Precache());
    EXPECT_EQ(part->GetSize(), vec2i(10, 6));
    // The part has a handle of its own, so the expected calls also show which of the two images
    // was drawn.
    const std::string h = std::to_string(image->GetHandle()), p = std::to_string(part->GetHandle());
    const engRecti rect(1, 2, 3, 4);
    engTransform transform({7, 8}, 30, {2, 3});
    struct Case
    {
        std::function<bool()> draw;
        std::string call;
    };
    // Each expected line lists the handle, the position, then angle and scale where the form has
    // them, the rectangle, and the last argument. Forms without a scale pass 1 1, so DrawRotated
    // and DrawScaled end in the same engine call.
    const std::vector<Case> cases = {
        {[&] { return image->Draw(vec2f(1.5f, 2), 1); }, "DrawImage " + h + " 1.5 2 1"},
        {[&] { return image->Draw(vec2i(3, 4), 2); }, "DrawImage " + h + " 3 4 2"},
        {[&] { return image->DrawRotated(vec2f(5, 6), 45, 0); }, "DrawImageRotated " + h + " 5 6 45 1 1 0"},
        {[&] {
             return image->DrawScaled(vec2f(5, 6), 45, {2, 3}, 0);
         },
         "DrawImageRotated " + h + " 5 6 45 2 3 0"},
        {[&] {
             return image->DrawEx(vec2f(5, 6), 45, {2, 3}, {4, -4}, 3);
         },
         "DrawImageEx " + h + " 5 6 45 2 3 4 -4 3"},
        {[&] { return image->DrawRect(vec2i(9, 9), rect, 0); }, "DrawImageRect " + h + " 9 9 1 2 3 4 0"},
        {[&] { return image->DrawRect(vec2f(9.5f, 9), rect, 1); }, "DrawImageRect " + h + " 9.5 9 1 2 3 4 1"},
        {[&] { return image->DrawRectRotated(vec2f(1, 1), 90, rect, 0); },
         "DrawImageRectRotated " + h + " 1 1 90 1 1 1 2 3 4 0"},
        {[&] {
             return image->DrawRectScaled(vec2f(1, 1), 90, {2, 2}, rect, 0);
         },
         "DrawImageRectRotated " + h + " 1 1 90 2 2 1 2 3 4 0"},
        {[&] {
             return image->DrawRectEx(vec2f(1, 1), 90, {2, 2}, {3, 3}, rect, 2);
         },
         "DrawImageRectEx " + h + " 1 1 90 2 2 3 3 1 2 3 4 2"},
        {[&] { return image->DrawTransform(transform, 0); }, "DrawImageRotated " + h + " 7 8 30 2 3 0"},
        // A part draws its rectangle in every form but the transform and the rectangle forms.
        {[&] { return part->Draw(vec2f(1, 2), 0); }, "DrawImageRect " + p + " 1 2 16 8 10 6 0"},
        {[&] { return part->Draw(3, 4, 1); }, "DrawImageRect " + p + " 3 4 16 8 10 6 1"},
        {[&] { return part->DrawRotated(vec2f(1, 2), 10, 0); },
         "DrawImageRectRotated " + p + " 1 2 10 1 1 16 8 10 6 0"},
        {[&] {
             return part->DrawScaled(vec2f(1, 2), 10, {2, 2}, 0);
         },
         "DrawImageRectRotated " + p + " 1 2 10 2 2 16 8 10 6 0"},
        {[&] {
             return part->DrawEx(vec2f(1, 2), 10, {2, 2}, {1, 1}, 0);
         },
         "DrawImageRectEx " + p + " 1 2 10 2 2 1 1 16 8 10 6 0"},
        {[&] { return part->DrawTransform(transform, 0); }, "DrawImageRotated " + p + " 7 8 30 2 3 0"},
        {[&] { return part->DrawRect(vec2i(0, 0), rect, 0); }, "DrawImageRect " + p + " 0 0 1 2 3 4 0"},
    };
    for (const Case& c : cases)
    {
        // Setup and earlier cases have left calls behind. With an empty list, the comparison below
        // also fails on an extra call.
        engine.calls.clear();
        EXPECT_TRUE(c.draw());
        EXPECT_EQ(engine.calls, std::vector<std::string>{c.call});
    }
}

TEST_F(ImageTest, QuadsCarryCornersTextureAndFlip)
{
    engImageManager manager;
    engImage* image = Ready(manager, u"sheet", 40, 20);
    // On a 40 by 20 picture this rectangle covers 10/40 to 30/40 across and 5/20 to 15/20 down,
    // which gives the texture range 0.25 to 0.75 both ways.
    engImage* part = manager.CreateImage(u"sheet", std::make_unique<engRecti>(10, 5, 20, 10).get());
    struct Case
    {
        engImage* image;
        int flip;
        engVertex first, third;
    };
    // The quad is centred on the origin before the shift, so 40 by 20 becomes 80 to 120 and 90 to
    // 110, and the 20 by 10 part 90 to 110 and 95 to 105. Flip 1 swaps the horizontal texture
    // ends, 2 the vertical ones, 3 both; the positions stay.
    const Case cases[] = {
        {image, 0, {80, 90, 0, 0}, {120, 110, 1, 1}},
        {image, 3, {80, 90, 1, 1}, {120, 110, 0, 0}},
        {image, 1, {80, 90, 1, 0}, {120, 110, 0, 1}},
        {part, 2, {90, 95, 0.25f, 0.75f}, {110, 105, 0.75f, 0.25f}},
    };
    // Translated by (100, 100), so the corners lie around (0, 0) shifted by that.
    const engMatrix matrix = engMatrix::Translation({100, 100});
    for (const Case& c : cases)
    {
        // The part has no engine image until this call; for the whole image, which Ready has
        // created, it changes nothing.
        c.image->Precache();
        engQuad quad;
        c.image->BuildQuad(matrix, {0, 0}, quad, c.flip);
        EXPECT_EQ(quad.image, c.image->GetHandle());
        EXPECT_EQ(quad.corners[0], c.first) << c.flip;
        EXPECT_EQ(quad.corners[2], c.third) << c.flip;
    }
    // An image part whose picture is gone writes nothing.
    part->Unload();
    engQuad untouched;
    part->BuildQuad(matrix, {0, 0}, untouched, 0);
    EXPECT_EQ(untouched, engQuad());
    // A plain image that was never created writes handle -1.
    engImage fresh;
    engQuad quad;
    // A value other than -1 is put in first, so the check proves that BuildQuad wrote the handle
    // and didn't merely leave the field alone.
    quad.image = 5;
    fresh.BuildQuad(matrix, {0, 0}, quad, 0);
    EXPECT_EQ(quad.image, -1);
}
