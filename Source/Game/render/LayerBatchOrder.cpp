// Grouping a layer's quads by texture without changing what overlapping quads show.
#include "Source/Game/render/LayerBatchOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Longer runs are drawn as pushed (their sort keys would not fit).
constexpr size_t kMaxRun = size_t{1} << 20;
// Bins on a side at most, and in all at most this many per item of the run (plus a few), so that
// clearing them costs no more than the run itself.
constexpr int32_t kMaxBinsPerSide = 1024;
constexpr size_t kBinsPerItem = 4;
constexpr size_t kSpareBins = 1024;
// Textures a run tells apart; a run of more is drawn as pushed.
constexpr size_t kMaxTextures = 256;

bool IsFinite(const LayerBatchOrder::Box& b)
{
    return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}
} // namespace

LayerBatchOrder::Box LayerBatchOrder::ScreenBox(const DrawItem& item, float zoom)
{
    // As the layers build the quad: zoomed, a region never turned.
    const float z = item.zoom ? zoom : 1.0f;
    const float x = item.x * z, y = item.y * z, w = item.width * z, h = item.height * z;
    Box box{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
    if (item.rotation != 0.0f && !item.HasRegion()) [[unlikely]]
    {
        const float cx = x + w * 0.5f, cy = y + h * 0.5f;
        const float r = 0.5f * std::sqrt(w * w + h * h);
        box = Box{cx - r, cy - r, cx + r, cy + r};
    }
    // What cannot be placed may lie anywhere.
    if (!IsFinite(box)) [[unlikely]]
    {
        const float inf = std::numeric_limits<float>::infinity();
        box = Box{-inf, -inf, inf, inf};
    }
    return box;
}

void LayerBatchOrder::Reserve(size_t items)
{
    const size_t n = std::min(items, kMaxRun);
    Reserve(m_order, n);
    Reserve(m_itemTextures, n);
    Reserve(m_boxes, n);
    Reserve(m_keys, n);
    Reserve(m_sortable, n);
    Reserve(m_depths, n);
    Reserve(m_entries, n * kMaxItemBins);
    m_textures.reserve(kMaxTextures + 1);
    m_wide.reserve(n);
    // Keys: at most two an item and 256 more take the counting sort.
    m_counts.reserve(2 * n + 257);
    // The bins: at most kBinsPerItem an item and the spare ones, with up to three more lines of
    // bins on each axis for the ends rounded out; the lines of an axis, at most kMaxBinsPerSide + 1.
    Reserve(m_binHeads, n * kBinsPerItem + kSpareBins + 6 * static_cast<size_t>(kMaxBinsPerSide) + 9);
    for (std::vector<float>& edges : m_binEdges)
        Reserve(edges, static_cast<size_t>(kMaxBinsPerSide) + 1);
}

void LayerBatchOrder::Arrange(std::span<const DrawItem> items, float zoom)
{
    const size_t n = items.size();
    m_count = n;
    Reserve(m_order, n);
    const auto pushOrder = [&] {
        for (size_t i = 0; i < n; ++i)
            m_order[i] = static_cast<uint32_t>(i);
    };
    if (n < 2 || n > kMaxRun)
    {
        pushOrder();
        return;
    }
    // The textures and the boxes, the texture changes of the push order and the run's textures.
    Reserve(m_itemTextures, n);
    Reserve(m_boxes, n);
    m_textures.clear();
    size_t pushed = 0;
    int32_t last = std::numeric_limits<int32_t>::min();
    for (size_t i = 0; i < n; ++i)
    {
        const DrawItem& item = items[i];
        const int32_t texture = item.texture;
        m_itemTextures[i] = texture;
        m_boxes[i] = ScreenBox(item, zoom);
        if (texture != last)
        {
            pushed += i > 0 ? 1 : 0;
            last = texture;
            if (std::find(m_textures.begin(), m_textures.end(), texture) == m_textures.end())
                m_textures.push_back(texture);
        }
    }
    // A run that changes texture once at most gains nothing.
    if (pushed < 2 || m_textures.size() > kMaxTextures)
    {
        pushOrder();
        return;
    }
    std::sort(m_textures.begin(), m_textures.end());
    LayOutBins();
    // A new run: the cached bins of earlier runs no longer hold.
    if (++m_run == 0)
    {
        for (auto& ends : m_edgeCache)
            for (auto& cache : ends)
                cache.fill(EdgeCacheEntry{});
        m_run = 1;
    }
    const int32_t deepest = ComputeDepths();

    // Keys: depth, then texture (ascending at even depths, descending at odd ones, so that a
    // depth tends to begin with the texture the one before ended with); sorted stably, so that
    // push order decides the rest.
    const uint64_t textures = m_textures.size();
    const uint64_t keyCount = (static_cast<uint64_t>(deepest) + 1) * textures;
    Reserve(m_keys, n);
    uint32_t rankOfLast = 0;
    last = std::numeric_limits<int32_t>::min();
    for (size_t i = 0; i < n; ++i)
    {
        if (m_itemTextures[i] != last)
        {
            last = m_itemTextures[i];
            rankOfLast = TextureRank(last);
        }
        const uint32_t depth = static_cast<uint32_t>(m_depths[i]);
        const uint64_t rank = (depth & 1) ? textures - 1 - rankOfLast : rankOfLast;
        m_keys[i] = static_cast<uint32_t>(static_cast<uint64_t>(depth) * textures + rank);
    }
    if (keyCount <= 2 * n + 256)
    {
        // Counting sort: stable, linear.
        m_counts.assign(static_cast<size_t>(keyCount) + 1, 0);
        for (size_t i = 0; i < n; ++i)
            ++m_counts[m_keys[i] + 1];
        for (size_t k = 1; k < m_counts.size(); ++k)
            m_counts[k] += m_counts[k - 1];
        for (size_t i = 0; i < n; ++i)
            m_order[m_counts[m_keys[i]]++] = static_cast<uint32_t>(i);
    }
    else
    {
        // Keys and indices in one number: equal keys stay in push order.
        Reserve(m_sortable, n);
        for (size_t i = 0; i < n; ++i)
            m_sortable[i] = (static_cast<uint64_t>(m_keys[i]) << 20) | i;
        std::sort(m_sortable.begin(), m_sortable.begin() + static_cast<ptrdiff_t>(n));
        for (size_t i = 0; i < n; ++i)
            m_order[i] = static_cast<uint32_t>(m_sortable[i] & (kMaxRun - 1));
    }
    // Where overlaps chain the textures so that grouping would not change texture less often
    // than the push order does, the push order stays.
    size_t grouped = 0;
    for (size_t i = 1; i < n; ++i)
        grouped += m_itemTextures[m_order[i]] != m_itemTextures[m_order[i - 1]] ? 1 : 0;
    if (grouped >= pushed)
        pushOrder();
}

uint32_t LayerBatchOrder::TextureRank(int32_t texture) const
{
    return static_cast<uint32_t>(std::lower_bound(m_textures.begin(), m_textures.end(), texture) - m_textures.begin());
}

void LayerBatchOrder::LayOutBins()
{
    // Bins the size of the run's first placed box (a grid pass's cell), their lines through its
    // corner, so that the cells of a grid fall each into one bin; over the area of the placed
    // boxes.
    float x0 = std::numeric_limits<float>::max(), y0 = x0;
    float x1 = std::numeric_limits<float>::lowest(), y1 = x1;
    float side = 0.0f;
    vec2f corner;
    for (size_t i = 0; i < m_count; ++i)
    {
        const Box& b = m_boxes[i];
        if (!IsFinite(b))
            continue;
        if (side <= 0.0f)
        {
            side = std::max(b.x1 - b.x0, b.y1 - b.y0);
            corner = vec2f(b.x0, b.y0);
        }
        x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0);
        x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
    }
    float origin[2] = {0.0f, 0.0f};
    float bin = 1.0f;
    int32_t count[2] = {1, 1};
    if (side > 0.0f && x1 > x0 && y1 > y0)
    {
        // Fewer, larger bins where the area would take too many.
        const double width = static_cast<double>(x1) - x0, height = static_cast<double>(y1) - y0;
        const double most = static_cast<double>(m_count * kBinsPerItem + kSpareBins);
        bin = static_cast<float>(std::max({static_cast<double>(side), std::sqrt(width * height / most),
                                           width / kMaxBinsPerSide, height / kMaxBinsPerSide}));
        origin[0] = corner.x - std::ceil((corner.x - x0) / bin) * bin;
        origin[1] = corner.y - std::ceil((corner.y - y0) / bin) * bin;
        const float ends[2] = {x1, y1};
        for (int axis = 0; axis < 2; ++axis)
            count[axis] = static_cast<int32_t>(std::clamp(
                std::ceil((static_cast<double>(ends[axis]) - origin[axis]) / bin) + 1.0, 1.0, double{kMaxBinsPerSide}));
    }
    m_binScale = 1.0f / bin;
    m_binsX = count[0], m_binsY = count[1];
    m_binX0 = origin[0], m_binY0 = origin[1];
    // The bins' lines as they are compared: origin + k x side, k = 0 .. count.
    for (int axis = 0; axis < 2; ++axis)
    {
        std::vector<float>& edges = m_binEdges[axis];
        Reserve(edges, static_cast<size_t>(count[axis]) + 1);
        for (int32_t k = 0; k <= count[axis]; ++k)
            edges[static_cast<size_t>(k)] = origin[axis] + static_cast<float>(k) * bin;
    }
    const size_t bins = static_cast<size_t>(m_binsX) * static_cast<size_t>(m_binsY);
    Reserve(m_binHeads, bins);
    std::fill(m_binHeads.begin(), m_binHeads.begin() + static_cast<ptrdiff_t>(bins), -1);
}

int32_t LayerBatchOrder::EdgeBin(float at, int axis, bool last) const
{
    // The bins whose inside the span's inside meets, found by comparing with the bins' lines
    // themselves (the first and last bins reaching out without end), so that two spans that
    // overlap always share a bin, whatever the rounding of the multiplication that guesses them.
    // The first bin of a span starting at `at`: the last line at or before it; the last bin of a
    // span ending at `at`: the one whose far line is the first at or after it.
    const float* edge = m_binEdges[axis].data();
    const int32_t top = (axis == 0 ? m_binsX : m_binsY) - 1;
    const float f = std::min(std::max((at - edge[0]) * m_binScale, 0.0f), static_cast<float>(top));
    int32_t k = static_cast<int32_t>(f);
    if (!last)
    {
        while (k > 0 && edge[k] > at)
            --k;
        while (k < top && edge[k + 1] <= at)
            ++k;
    }
    else
    {
        while (k < top && edge[k + 1] < at)
            ++k;
        while (k > 0 && edge[k] >= at)
            --k;
    }
    return k;
}

[[gnu::always_inline]] inline int32_t LayerBatchOrder::CachedEdgeBin(float at, int axis, bool last)
{
    // The same few lines of a grid come back cell after cell: their bins are kept by the bits of
    // the coordinate, for this run.
    uint32_t bits;
    std::memcpy(&bits, &at, sizeof bits);
    EdgeCacheEntry& entry = m_edgeCache[axis][last ? 1 : 0][(bits * 2654435761u) >> (32 - kEdgeCacheBits)];
    if (entry.run == m_run && entry.bits == bits) [[likely]]
        return entry.bin;
    entry = EdgeCacheEntry{bits, m_run, EdgeBin(at, axis, last)};
    return entry.bin;
}

void LayerBatchOrder::BinSpan(float from, float to, int axis, int32_t& first, int32_t& last)
{
    first = CachedEdgeBin(from, axis, false);
    last = std::max(first, CachedEdgeBin(to, axis, true));
}

int32_t LayerBatchOrder::ComputeDepths()
{
    const size_t n = m_count;
    Reserve(m_depths, n);
    Reserve(m_entries, n * kMaxItemBins);
    Entry* const entries = m_entries.data();
    int32_t* const heads = m_binHeads.data();
    const Box* const boxes = m_boxes.data();
    const int32_t* const textures = m_itemTextures.data();
    int32_t* const depths = m_depths.data();
    const int32_t binsX = m_binsX;
    int32_t used = 0;
    m_wide.clear();
    int32_t deepest = -1;
    int32_t bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Box box = boxes[i];
        const int32_t texture = textures[i];
        bool wide = !IsFinite(box);
        if (!wide) [[likely]]
        {
            BinSpan(box.x0, box.x1, 0, bx0, bx1);
            BinSpan(box.y0, box.y1, 1, by0, by1);
            wide = (bx1 - bx0 + 1) * (by1 - by0 + 1) > kMaxItemBins;
        }
        // The deepest of the earlier items it overlaps, one deeper for another texture; after
        // everything before it where it is wide or asks too many.
        int32_t depth = 0;
        int32_t looks = 0;
        if (!wide) [[likely]]
        {
            if (m_wide.size() > static_cast<size_t>(kMaxLooks)) [[unlikely]]
                looks = kMaxLooks + 1;
            else
                for (const int32_t other : m_wide)
                {
                    const Box& b = boxes[other];
                    if (box.x0 < b.x1 && b.x0 < box.x1 && box.y0 < b.y1 && b.y0 < box.y1)
                        depth = std::max(depth, depths[other] + (textures[other] != texture ? 1 : 0));
                }
            looks += static_cast<int32_t>(m_wide.size());
            for (int32_t by = by0; by <= by1 && looks <= kMaxLooks; ++by)
                for (int32_t bx = bx0; bx <= bx1 && looks <= kMaxLooks; ++bx)
                    for (int32_t e = heads[by * binsX + bx]; e >= 0 && looks <= kMaxLooks; e = entries[e].next)
                    {
                        const int32_t other = entries[e].item;
                        const Box& b = boxes[other];
                        ++looks;
                        if (box.x0 < b.x1 && b.x0 < box.x1 && box.y0 < b.y1 && b.y0 < box.y1)
                            depth = std::max(depth, depths[other] + (textures[other] != texture ? 1 : 0));
                    }
        }
        if (wide || looks > kMaxLooks) [[unlikely]]
            depth = deepest + 1;
        depths[i] = depth;
        deepest = std::max(deepest, depth);
        if (wide) [[unlikely]]
        {
            m_wide.push_back(static_cast<int32_t>(i));
            continue;
        }
        for (int32_t by = by0; by <= by1; ++by)
            for (int32_t bx = bx0; bx <= bx1; ++bx)
            {
                int32_t& head = heads[by * binsX + bx];
                entries[used] = Entry{static_cast<int32_t>(i), head};
                head = used++;
            }
    }
    return deepest;
}
