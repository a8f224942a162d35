// The list of block types that requirement kinds filter on: read from the "block" key, saved by
// name. A kind that holds it overrides SaveState, LoadState and Load once for itself and this list
// together, calling the list's own versions for its part.
#pragma once

#include <cstdint>
#include <vector>

class IByteStream;
class TiXmlElement;

class QuestRequireDataBlocks
{
public:
    virtual ~QuestRequireDataBlocks() = default;

    // int32 count, then each block type's name. False when a write failed.
    virtual bool SaveState(IByteStream& stream) const;
    // Appends the block types of the record: by name from the version that stores names, before
    // it by the 64-bit key of the name; a name or key that finds no block type adds nothing.
    // False when the record cannot be read (the count is checked against what remains).
    virtual bool LoadState(IByteStream& stream);
    // "block": comma-separated block names (each listed once; a name without a block type adds
    // nothing); "include_parents" (false): also every block type of the world's table whose parent
    // is one of those named.
    virtual void Load(const TiXmlElement* element);

    // Indices of the world's block table.
    const std::vector<int32_t>& GetBlockTypes() const { return m_blockTypes; }
    bool ListsBlockType(int32_t index) const;
    // Lists the block type once (the recipe book's tasks).
    void AddBlockType(int32_t index)
    {
        if (!ListsBlockType(index))
            m_blockTypes.push_back(index);
    }

protected:
    std::vector<int32_t> m_blockTypes;
};
