// The node store's buckets, hash and pool.
#include "Source/Game/ai/PathNodeStore.h"

#include "Source/Game/ai/PathScratch.h"

namespace
{
constexpr size_t kReservedBuckets = 700;
// 2048 slots. Add keeps the table at most half full, so it first grows at the 1025th bucket,
// beyond the reserved 700.
constexpr uint32_t kInitialBits = 11;
constexpr size_t kReservedForeign = 16;
} // namespace

PathNodeStore::PathNodeStore()
    : m_buckets(PathScratch::TakeListWithRoom<Bucket>(kReservedBuckets)),
      m_slots(PathScratch::TakeListWithRoom<Slot>(size_t{1} << kInitialBits)),
      m_foreign(PathScratch::TakeListWithRoom<Ref<PathPoint>, PathScratch::ListUse::kForeignNodes>(kReservedForeign))
{
    m_buckets.reserve(kReservedBuckets);
    m_foreign.reserve(kReservedForeign);
    m_slots.assign(size_t{1} << kInitialBits, Slot{});
    m_mask = m_slots.size() - 1;
    // SlotOf keeps the top bits of the 32-bit product: a shift of 21 leaves 11 bits, the slots 0
    // to 2047.
    m_shift = 32 - kInitialBits;
}

PathNodeStore::~PathNodeStore()
{
    PathScratch::GiveList<PathScratch::ListUse::kForeignNodes>(m_foreign);
    // The nodes no path holds any more are kept for the next searches.
    for (PathPoint* node = m_poolFirst; node;)
    {
        // Read before the node is given away, since its link is cleared and it no longer belongs
        // to this store.
        PathPoint* const next = node->m_pool.next;
        node->m_pool.next = nullptr;
        PathScratch::GiveNode(node);
        node = next;
    }
    PathScratch::GiveList(m_slots);
    PathScratch::GiveList(m_buckets);
}

PathPoint* PathNodeStore::Make(int32_t x, int32_t y, PathPoint* parent)
{
    // The cursor passes each pooled node once between Clears; one still held by a path is skipped
    // until the next round.
    while (m_cursor)
    {
        PathPoint* node = m_cursor;
        m_cursor = node->m_pool.next;
        // A count of 1 is the pool's own, so no path holds the node. The assignment resets its
        // fields but leaves the pool link.
        if (node->GetRefCount() == 1)
        {
            *node = PathPoint(x, y, parent);
            return node;
        }
    }
    PathPoint* node = PathScratch::TakeNode();
    if (node)
        *node = PathPoint(x, y, parent);
    else
    {
        node = new PathPoint(x, y, parent);
        node->AddRef();
    }
    // The cursor is null here and stays so, so nodes appended now are not offered again before
    // Clear.
    node->m_pool.next = nullptr;
    if (m_poolLast)
        m_poolLast->m_pool.next = node;
    else
        m_poolFirst = node;
    m_poolLast = node;
    return node;
}

void PathNodeStore::KeepStorageFor(size_t searches)
{
    PathScratch::KeepLists<Bucket>(searches, kReservedBuckets);
    PathScratch::KeepLists<Slot>(searches, size_t{1} << kInitialBits);
    PathScratch::KeepLists<Ref<PathPoint>, PathScratch::ListUse::kForeignNodes>(searches, kReservedForeign);
}

int32_t PathNodeStore::Find(int32_t key) const
{
    // Linear probing, wrapping at the table's end. It stops because at least half the slots are
    // empty.
    for (size_t s = SlotOf(key);; s = (s + 1) & m_mask)
    {
        const Slot& slot = m_slots[s];
        if (slot.bucket < 0)
            return -1;
        if (slot.key == key)
            return slot.bucket;
    }
}

int32_t PathNodeStore::Add(int32_t key, bool preplaced)
{
    if ((m_buckets.size() + 1) * 2 > m_slots.size())
        Grow();
    // Callers hold an index, as push_back may move the buckets; a reference from At does not
    // outlive an Add that reallocates.
    const auto index = static_cast<int32_t>(m_buckets.size());
    // A full list takes the storage of a longer one an ended search left before it grows.
    PathScratch::GrowList(m_buckets, m_buckets.size() + 1, PathScratch::DoubledRoom(m_buckets));
    Bucket bucket;
    bucket.key = key;
    bucket.preplaced = preplaced ? 1 : 0;
    m_buckets.push_back(bucket);
    size_t s = SlotOf(key);
    // Looks only for an empty slot and does not compare keys, so the key must be known to be
    // absent.
    while (m_slots[s].bucket >= 0)
        s = (s + 1) & m_mask;
    m_slots[s] = Slot{key, index};
    return index;
}

void PathNodeStore::Append(int32_t bucket, PathPoint* node, bool keepCount)
{
    if (keepCount)
    {
        PathScratch::GrowList<PathScratch::ListUse::kForeignNodes>(m_foreign, m_foreign.size() + 1,
                                                                   PathScratch::DoubledRoom(m_foreign));
        m_foreign.emplace_back(node);
    }
    Bucket& b = m_buckets[static_cast<size_t>(bucket)];
    // The link is overwritten, so a node can be in only one bucket at a time.
    node->m_nextInCell = nullptr;
    if (b.last)
        b.last->m_nextInCell = node;
    else
        b.first = node;
    b.last = node;
    ++b.count;
    ++m_nodeCount;
}

void PathNodeStore::Clear()
{
    // Resets only the slots in use, not the whole table, and must run before the buckets, which
    // supply the keys, are cleared.
    for (const Bucket& b : m_buckets)
    {
        size_t s = SlotOf(b.key);
        // Does not stop at empty slots, because earlier rounds of this loop may have emptied some
        // along the probe path.
        while (m_slots[s].key != b.key || m_slots[s].bucket < 0)
            s = (s + 1) & m_mask;
        m_slots[s].bucket = -1;
    }
    m_buckets.clear();
    m_nodeCount = 0;
    m_foreign.clear();
    // Rewinding offers the whole pool to Make again.
    m_cursor = m_poolFirst;
}

void PathNodeStore::Grow()
{
    // One bit more doubles the table: a shift of 21 gives 12 bits, 4096 slots.
    const uint32_t bits = 32 - m_shift + 1;
    // The larger table takes the storage of one an ended search grew when one is kept (the old
    // table's contents go: every slot is filled again below).
    const size_t size = size_t{1} << bits;
    if (m_slots.capacity() < size)
    {
        m_slots.clear();
        PathScratch::GrowList(m_slots, size, size);
    }
    m_slots.assign(size, Slot{});
    m_mask = m_slots.size() - 1;
    m_shift = 32 - bits;
    // The new mask and shift move the keys' slots, so each is placed anew; bucket indices stay
    // valid.
    for (size_t i = 0; i < m_buckets.size(); ++i)
    {
        size_t s = SlotOf(m_buckets[i].key);
        while (m_slots[s].bucket >= 0)
            s = (s + 1) & m_mask;
        m_slots[s] = Slot{m_buckets[i].key, static_cast<int32_t>(i)};
    }
}
