// The reward of one quest task: colony experience and a short list of resources with counts. It
// is read from the task's "awards" element, completed with experience scaled by the colony level
// and random resources when the task becomes active, and paid when the player takes it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class IByteStream;
class TiXmlElement;

class Award
{
public:
    // (resource id, count).
    using Entry = std::pair<int32_t, int32_t>;

    // "exp" (0) and "resources": comma-separated entries, a resource name optionally followed by
    // "-" and a count (base 10; 0 for text that is no number; 1 without it). A name without a
    // resource adds nothing; entries are appended. A null element sets the experience to 0 and
    // leaves the resources as they are.
    void Load(const TiXmlElement* element);
    // Completes the award: an experience of 0 or less becomes a tenth of the experience threshold
    // of the colony's level (unchanged outside the level table); with fewer than two resources,
    // each missing one gets an attempt at a random craftable product (Reciper::PickRandomProduct)
    // that is no furniture, workshop or otherwise excluded kind and not listed yet. An attempt
    // gives up when the pick fails or repeats the one before, so fewer than two may remain.
    void Prepare();
    // Adds the experience to the colony, then each count to the colony's stock (a refused change
    // is passed over).
    void Give() const;

    // int32 experience, int32 count, then per entry the resource's name (empty for an id without
    // a definition) and an int32 count. False when a write failed.
    bool SaveState(IByteStream& stream) const;
    // Reads the record in the form of the load version (before names, the 64-bit key of the
    // resource's name); the list is replaced, and an entry whose resource is not found is dropped.
    // False when the record cannot be read (the count is checked against what remains).
    bool LoadState(IByteStream& stream);

    int32_t GetExperience() const { return m_experience; }
    void SetExperience(int32_t experience) { m_experience = experience; }
    const std::vector<Entry>& GetResources() const { return m_resources; }

private:
    int32_t m_experience = 0;
    std::vector<Entry> m_resources;
};
