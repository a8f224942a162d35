// The asset cache keeps loaders by asset type, once each, and asks them in registration order.
#include "Tarnex/src/Resource/AssetCache.h"

#include <gtest/gtest.h>

using namespace Tarnex;

namespace
{
// The two asset classes have no content and differ in type alone, which is what the cache uses to
// tell loaders apart.
class Pack : public AbstractAssetT<Pack>
{
};
class Picture : public AbstractAssetT<Picture>
{
};

template <class T>
class SuffixLoader : public AbstractAssetLoaderT<T>
{
public:
    explicit SuffixLoader(std::u16string suffix) : m_suffix(std::move(suffix)) {}
    bool CanLoad(std::u16string_view path) const override
    {
        // The length is tested first because a path shorter than the suffix would make the
        // subtraction wrap and substr throw. For "main.pak" and ".pak" the comparison starts at 8
        // - 4 = 4.
        return path.size() >= m_suffix.size() && path.substr(path.size() - m_suffix.size()) == m_suffix;
    }
    std::shared_ptr<IAsset> Load(const AssetLoadValues&, const std::shared_ptr<IStream>&,
                                 const std::shared_ptr<ILogger>&) override
    {
        return std::make_shared<T>();
    }

private:
    std::u16string m_suffix;
};
} // namespace

TEST(AssetCache, AddsEachLoaderOnce)
{
    // No loading happens in these tests, so the cache is given null for both arguments.
    AssetCache cache(nullptr, nullptr);
    auto zip = std::make_shared<SuffixLoader<Pack>>(u".pak");
    EXPECT_TRUE(cache.AddLoader(zip));
    // A repeat is recognised by the loader object, not by its class or suffix: the next test adds
    // two equal-looking loaders and both are taken.
    EXPECT_FALSE(cache.AddLoader(zip));
    EXPECT_FALSE(cache.AddLoader(nullptr));
    std::vector<std::shared_ptr<IAssetLoader>> found;
    cache.FindLoaders(typeid(Pack), u"main.pak", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], zip);
}

TEST(AssetCache, AsksAcceptingLoadersOfTheTypeInOrder)
{
    AssetCache cache(nullptr, nullptr);
    auto first = std::make_shared<SuffixLoader<Pack>>(u".pak");
    auto second = std::make_shared<SuffixLoader<Pack>>(u".pak");
    auto other = std::make_shared<SuffixLoader<Pack>>(u".7z");
    auto picture = std::make_shared<SuffixLoader<Picture>>(u".pak");
    // Registration mixes in a loader that rejects the path and one that accepts it for another
    // asset type. Both have to be skipped without disturbing the order of the other two.
    for (auto l : std::vector<std::shared_ptr<IAssetLoader>>{first, other, picture, second})
        EXPECT_TRUE(cache.AddLoader(l));

    // The list starts with an entry to show that results are appended, so the matches begin at
    // index 1.
    std::vector<std::shared_ptr<IAssetLoader>> found{picture};
    cache.FindLoaders(typeid(Pack), u"main.pak", found);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1], first);
    EXPECT_EQ(found[2], second);

    std::vector<std::shared_ptr<IAssetLoader>> none;
    cache.FindLoaders(typeid(Pack), u"data.bin", none);
    // A type that no loader was registered for gives no result and no failure.
    cache.FindLoaders(typeid(int), u"main.pak", none);
    EXPECT_TRUE(none.empty());
}
