// The list of property numbers that requirement kinds filter on: read from the "prop" key, saved
// as numbers. A kind that holds it overrides SaveState, LoadState and Load once for itself and this
// list together, calling the list's own versions for its part.
#pragma once

#include <cstdint>
#include <vector>

class IByteStream;
class TiXmlElement;

class QuestRequireDataProps
{
public:
    virtual ~QuestRequireDataProps() = default;

    // int32 count, then each number as int32. False when a write failed.
    virtual bool SaveState(IByteStream& stream) const;
    // Appends the numbers of the record; false when it cannot be read (the count is checked
    // against what remains).
    virtual bool LoadState(IByteStream& stream);
    // "prop": comma-separated property names, each listed once; a name that is no property adds
    // nothing.
    virtual void Load(const TiXmlElement* element);

    const std::vector<int32_t>& GetProperties() const { return m_properties; }
    // Lists the property once (the recipe book's tasks).
    void AddProperty(int32_t property)
    {
        for (int32_t listed : m_properties)
            if (listed == property)
                return;
        m_properties.push_back(property);
    }

protected:
    std::vector<int32_t> m_properties;
};
