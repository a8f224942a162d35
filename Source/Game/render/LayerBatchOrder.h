// The order in which a run of plain quad items of one draw layer goes to the engine: grouped by
// texture, so that the run costs few batches, while any two items that overlap on the screen keep
// their push order. Items that do not overlap cover different pixels, so drawing them in another
// order changes nothing the player sees; items that do overlap are drawn as pushed. A layer whose
// pushes alternate between textures (the black squares of unexplored cells between the wall tiles
// of an atlas page) then costs one batch a texture instead of one a change.
//
// Each item gets a depth: the largest, over the earlier items it overlaps, of their depth, plus one
// where their texture differs. Drawn by depth, then texture, then push order, every overlapping
// pair keeps its order: an item of another texture lies deeper than each one under it, an item of
// the same texture at least as deep and after it in the push order. Overlaps are looked up in a
// grid of bins over the run's screen area, each bin listing the items that reach into it; an item
// that would ask too many (a crowd of quads on one spot, a quad across the whole screen) is put
// after everything before it instead, which keeps every order and only groups less. The bins are
// the size of the run's first quad, lined up with it, so that the cells of a grid pass fall each
// into one bin.
#pragma once

#include "Source/Game/render/DrawItem.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class LayerBatchOrder
{
public:
    // The screen rectangle that an item covers, corners (x0, y0) to (x1, y1), x0 <= x1, y0 <= y1.
    struct Box
    {
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    };

    // The rectangle a plain quad item covers on the screen at the zoom (a turned quad: the square
    // around its turning circle).
    static Box ScreenBox(const DrawItem& item, float zoom);
    // Whether two rectangles share any area (touching edges do not).
    static bool Overlap(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

    // Works out the order of the items (plain quads: no drawer, emitter or clip) drawn at the
    // zoom; Order then lists their indices. Allocates only while its storage grows to the largest
    // run seen.
    void Arrange(std::span<const DrawItem> items, float zoom);
    std::span<const uint32_t> Order() const { return std::span<const uint32_t>(m_order).first(m_count); }
    // Makes room at once for runs of up to items items, so that such runs allocate nothing even
    // the first time one of that length comes.
    void Reserve(size_t items);

    // Bins an item may reach into before it counts as wide, and earlier items an item may look at
    // before it is put after all of them.
    static constexpr int32_t kMaxItemBins = 16;
    static constexpr int32_t kMaxLooks = 96;

private:
    // Works out m_depths from m_boxes and m_itemTextures; answers the largest depth.
    int32_t ComputeDepths();
    // The bins' size, lines and count from the boxes.
    void LayOutBins();
    // The bins along one axis (0: x, 1: y) that the span from..to reaches into: first..last.
    void BinSpan(float from, float to, int axis, int32_t& first, int32_t& last);
    // The first bin of a span that starts at the coordinate, or the last of one that ends there.
    int32_t EdgeBin(float at, int axis, bool last) const;
    int32_t CachedEdgeBin(float at, int axis, bool last);
    // The position of the texture among the run's textures in ascending order.
    uint32_t TextureRank(int32_t texture) const;
    // Room for n entries: the scratch only grows, so that runs of changing lengths neither
    // allocate nor clear it again.
    template <class T>
    static void Reserve(std::vector<T>& v, size_t n)
    {
        if (v.size() < n)
            v.resize(n);
    }

    std::vector<Box> m_boxes;
    std::vector<int32_t> m_itemTextures;
    std::vector<int32_t> m_depths;
    std::vector<uint32_t> m_keys;
    std::vector<uint32_t> m_order;
    std::vector<uint32_t> m_counts;
    std::vector<uint64_t> m_sortable;
    std::vector<int32_t> m_textures;
    // The bins: the first entry of each bin's list, and per entry its item and the next entry.
    struct Entry
    {
        int32_t item;
        int32_t next;
    };
    std::vector<int32_t> m_binHeads;
    std::vector<Entry> m_entries;
    // Items that reach into too many bins to be listed in each.
    std::vector<int32_t> m_wide;
    float m_binX0 = 0.0f, m_binY0 = 0.0f;
    float m_binScale = 1.0f;
    // The bins' lines on each axis: origin + k x side, k = 0 .. bins on that axis.
    std::vector<float> m_binEdges[2];
    // EdgeBin's answers of this run by the coordinate's bits, per axis and end.
    struct EdgeCacheEntry
    {
        uint32_t bits = 0;
        uint32_t run = 0;
        int32_t bin = 0;
    };
    static constexpr int kEdgeCacheBits = 9;
    std::array<EdgeCacheEntry, size_t{1} << kEdgeCacheBits> m_edgeCache[2][2];
    uint32_t m_run = 0;
    // The items of the run worked out last.
    size_t m_count = 0;
    int32_t m_binsX = 1, m_binsY = 1;
};
