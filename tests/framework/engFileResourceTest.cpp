// Resource bases: defaults, tags and reloading from a path.
#include "framework/engFileResource.h"

#include <gtest/gtest.h>

namespace
{
// Loads when the path names a "good" file and counts the calls.
class FakeResource : public engFileResource
{
public:
    using engFileResource::engFileResource;
    int inits = 0, releases = 0;
    void Init() override
    {
        ++inits;
        // "gfx/good.png" contains "good" and sets 1, while "gfx/bad.png" sets 0, so the path alone
        // decides whether a load succeeds.
        m_loaded = m_path.find(u"good") != std::u16string::npos ? 1 : 0;
    }
    void Release() override
    {
        ++releases;
        m_loaded = 0;
    }
    bool Precache() override
    {
        // Precaching succeeds only for a loaded resource and clears the flag otherwise.
        m_precached = IsLoaded() ? 1 : 0;
        return IsPrecached();
    }
    void Unload() override { m_precached = 0; }
};
} // namespace

TEST(engFileResource, TypeTagAndReload)
{
    FakeResource image;
    EXPECT_EQ(image.GetType(), -1);
    EXPECT_EQ(image.GetTag(), -1);
    EXPECT_FALSE(image.IsPrecached());
    FakeResource font(512);
    EXPECT_EQ(font.GetType(), 512);
    font.SetTag(7);
    EXPECT_EQ(font.GetTag(), 7);

    EXPECT_TRUE(image.LoadFromPath(u"gfx/good.png"));
    EXPECT_EQ(image.GetPath(), u"gfx/good.png");
    EXPECT_TRUE(image.Precache());
    EXPECT_FALSE(image.LoadFromPath(u"gfx/bad.png"));
    // The totals cover both loads: the first one releases although nothing was loaded yet, and the
    // failed second one still runs Release and then Init. Precache touches neither counter.
    EXPECT_EQ(image.releases, 2);
    EXPECT_EQ(image.inits, 2);
    EXPECT_FALSE(image.IsLoaded());
}
