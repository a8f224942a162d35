// The grouping of a layer's quads by texture: checked against what the push order shows, pixel by
// pixel, on random layers (grid cells, crowds on one spot, turned and screen-wide quads), and for
// the number of texture changes left in the common layers.
#include "Source/Game/render/LayerBatchOrder.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/AllocationProbeNew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace
{
DrawItem Quad(float x, float y, float w, float h, int32_t texture)
{
    DrawItem item;
    item.x = x, item.y = y, item.width = w, item.height = h, item.texture = texture;
    return item;
}

// The texture changes between consecutive items in the given order.
int Changes(const std::vector<DrawItem>& items, std::span<const uint32_t> order)
{
    int changes = 0;
    for (size_t i = 1; i < order.size(); ++i)
        changes += items[order[i]].texture != items[order[i - 1]].texture ? 1 : 0;
    return changes;
}

// What a screen of whole pixels shows after the items are painted in the order (the last item
// covering a pixel's centre wins): the push order's picture is what the player must keep seeing.
std::vector<int32_t> Paint(const std::vector<DrawItem>& items, std::span<const uint32_t> order, float zoom, int size)
{
    std::vector<int32_t> screen(static_cast<size_t>(size) * static_cast<size_t>(size), -1);
    for (const uint32_t index : order)
    {
        const LayerBatchOrder::Box box = LayerBatchOrder::ScreenBox(items[index], zoom);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                if (px > box.x0 && px < box.x1 && py > box.y0 && py < box.y1)
                    screen[static_cast<size_t>(y * size + x)] = static_cast<int32_t>(index);
            }
    }
    return screen;
}

std::vector<uint32_t> PushOrder(size_t n)
{
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = static_cast<uint32_t>(i);
    return order;
}
} // namespace

TEST(LayerBatchOrderTest, CellsThatDoNotOverlapGatherByTexture)
{
    // A grid pass column by column: black squares (no texture) of unexplored cells between the
    // wall tiles of one page, 18 pixels a cell (zoom 0.3 of 60-unit cells).
    std::vector<DrawItem> items;
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 12; ++y)
            items.push_back(Quad(60.0f * x, 60.0f * y, 60.0f, 60.0f, (x * 7 + y * 3) % 4 == 0 ? 5 : -1));
    LayerBatchOrder order;
    order.Arrange(items, 0.3f);
    EXPECT_GT(Changes(items, PushOrder(items.size())), 50);
    EXPECT_EQ(Changes(items, order.Order()), 1) << "one batch a texture";
    // Within a texture the push order stays.
    std::vector<uint32_t> blacks;
    for (const uint32_t i : order.Order())
        if (items[i].texture == -1)
            blacks.push_back(i);
    EXPECT_TRUE(std::is_sorted(blacks.begin(), blacks.end()));
}

TEST(LayerBatchOrderTest, OverlappingItemsOfOtherTexturesKeepTheirOrder)
{
    // A strip of page 2 laid over the seam of two cells of page 1, then a black square over the
    // strip's end: each must stay above what it covers; a tile far away joins its texture's group.
    const std::vector<DrawItem> items = {
        Quad(0, 0, 10, 10, 1),  Quad(10, 0, 10, 10, 1),  Quad(5, 4, 10, 2, 2),
        Quad(12, 0, 4, 10, -1), Quad(50, 50, 10, 10, 2), Quad(70, 50, 10, 10, 1),
    };
    LayerBatchOrder order;
    order.Arrange(items, 1.0f);
    const std::vector<uint32_t> got(order.Order().begin(), order.Order().end());
    const std::vector<uint32_t> expected = {0, 1, 5, 4, 2, 3};
    EXPECT_EQ(got, expected);
}

TEST(LayerBatchOrderTest, RandomLayersShowWhatThePushOrderShows)
{
    std::mt19937 random(129);
    LayerBatchOrder order;
    struct Kind
    {
        const char* what;
        int count;
        float spread, minSize, maxSize;
        int textures;
        bool turned, wide, aligned;
    };
    const Kind kinds[] = {
        {"grid cells with strips on their edges", 300, 60.0f, 4.0f, 8.0f, 3, false, false, true},
        {"a crowd on one spot", 200, 6.0f, 2.0f, 10.0f, 4, false, false, false},
        {"scattered sizes", 250, 60.0f, 1.0f, 30.0f, 5, false, false, false},
        {"turned quads", 150, 60.0f, 3.0f, 15.0f, 3, true, false, false},
        {"quads across the screen among small ones", 150, 60.0f, 2.0f, 8.0f, 3, false, true, false},
    };
    for (const Kind& kind : kinds)
        for (int round = 0; round < 6; ++round)
        {
            std::uniform_real_distribution<float> place(0.0f, kind.spread), size(kind.minSize, kind.maxSize);
            std::uniform_int_distribution<int> texture(-1, kind.textures - 2), percent(0, 99);
            std::vector<DrawItem> items;
            for (int i = 0; i < kind.count; ++i)
            {
                DrawItem item = kind.aligned && percent(random) < 60
                                    ? Quad(std::floor(place(random) / 6.0f) * 6.0f,
                                           std::floor(place(random) / 6.0f) * 6.0f, 6.0f, 6.0f, texture(random))
                                    : Quad(place(random), place(random), size(random), size(random), texture(random));
                if (kind.turned && percent(random) < 50)
                    item.rotation = 30.0f;
                if (kind.wide && percent(random) < 5)
                    item.x = -5.0f, item.y = -5.0f, item.width = 80.0f, item.height = 80.0f;
                if (percent(random) < 10)
                    item.zoom = false;
                items.push_back(item);
            }
            order.Arrange(items, 0.9f);
            std::vector<uint32_t> sorted(order.Order().begin(), order.Order().end());
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(sorted, PushOrder(items.size())) << kind.what << ": every item once";
            EXPECT_EQ(Paint(items, order.Order(), 0.9f, 72), Paint(items, PushOrder(items.size()), 0.9f, 72))
                << kind.what << ", round " << round;
            EXPECT_LE(Changes(items, order.Order()), Changes(items, PushOrder(items.size()))) << kind.what;
        }
}

TEST(LayerBatchOrderTest, WhatCannotBePlacedStaysInPushOrderAroundIt)
{
    const float nan = std::nanf("");
    const std::vector<DrawItem> items = {Quad(0, 0, 10, 10, 1), Quad(nan, 0, 10, 10, 2), Quad(20, 0, 10, 10, 1),
                                         Quad(0, 0, INFINITY, 10, 3), Quad(40, 0, 10, 10, 2)};
    LayerBatchOrder order;
    order.Arrange(items, 1.0f);
    const std::vector<uint32_t> got(order.Order().begin(), order.Order().end());
    // The item without a place may cover anything: nothing crosses it, and the one reaching
    // without end stays after everything before it.
    const std::vector<uint32_t> expected = {0, 1, 2, 3, 4};
    EXPECT_EQ(got, expected);
}

// An order given room for runs of some length arranges the first such run, of any shape, without
// allocating, and as an order that grew to it would.
TEST(LayerBatchOrderTest, ARunWithinTheReservedRoomAllocatesNothing)
{
    constexpr size_t kRoom = 4096;
    std::mt19937 random(192);
    std::uniform_real_distribution<float> place(0.0f, 3000.0f), size(1.0f, 40.0f);
    std::vector<std::vector<DrawItem>> runs;
    // A screen of cells at the widest zoom, textures changing cell by cell.
    runs.emplace_back();
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
            runs.back().push_back(Quad(60.0f * x, 60.0f * y, 60.0f, 60.0f, (x * 7 + y * 3) % 5 - 1));
    // Scattered quads of many sizes, with some across the whole area.
    runs.emplace_back();
    for (size_t i = 0; i < kRoom; ++i)
        runs.back().push_back(i % 97 == 0 ? Quad(-10.0f, -10.0f, 3100.0f, 3100.0f, 2)
                                          : Quad(place(random), place(random), size(random), size(random),
                                                 static_cast<int32_t>(i % 6) - 1));
    // Tiny quads far apart: the most bins the area may take.
    runs.emplace_back();
    for (size_t i = 0; i < kRoom; ++i)
        runs.back().push_back(
            Quad(place(random) * 100.0f, place(random) * 0.01f, 0.5f, 0.5f, static_cast<int32_t>(i % 3)));
    for (const std::vector<DrawItem>& run : runs)
    {
        ASSERT_LE(run.size(), kRoom);
        LayerBatchOrder grown;
        grown.Arrange(run, 0.3f);
        LayerBatchOrder reserved;
        reserved.Reserve(kRoom);
        testsupport::allocprobe::Arm();
        reserved.Arrange(run, 0.3f);
        EXPECT_EQ(testsupport::allocprobe::Disarm(), 0) << run.size() << " items";
        EXPECT_TRUE(
            std::equal(reserved.Order().begin(), reserved.Order().end(), grown.Order().begin(), grown.Order().end()));
    }
}
