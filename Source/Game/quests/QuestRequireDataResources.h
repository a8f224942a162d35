// The list of resources that requirement kinds filter on: read from the "resources" key, saved by
// name. A kind that holds it overrides SaveState, LoadState and Load once for itself and this list
// together, calling the list's own versions for its part.
#pragma once

#include <cstdint>
#include <vector>

class IByteStream;
class TiXmlElement;

class QuestRequireDataResources
{
public:
    virtual ~QuestRequireDataResources() = default;

    // int32 count, then each resource's name (empty for an id without a definition). False when
    // a write failed.
    virtual bool SaveState(IByteStream& stream) const;
    // Appends the resources of the record: by name from the version that stores names, by the
    // 64-bit key of the name before it, by the raw index in the oldest files; one that finds no
    // resource adds nothing. False when the record cannot be read (the count is checked against
    // what remains).
    virtual bool LoadState(IByteStream& stream);
    // "resources": comma-separated resource names, each listed once; a name without a resource
    // adds nothing.
    virtual void Load(const TiXmlElement* element);

    // Indices of the world's resource table.
    const std::vector<int32_t>& GetResources() const { return m_resources; }
    bool ListsResource(int32_t id) const;
    // Lists the resource once (the recipe book's tasks).
    void AddResource(int32_t id)
    {
        if (!ListsResource(id))
            m_resources.push_back(id);
    }

protected:
    std::vector<int32_t> m_resources;
};
