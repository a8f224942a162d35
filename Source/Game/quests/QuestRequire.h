// One requirement of a quest task: a small counter of one kind that reads its keys from its
// element in the quest file, counts the game events it reacts to, answers whether it is met and
// keeps its progress in the task's saved record. QuestRequire::Create makes a kind by the hash
// of its element name.
#pragma once

#include "Source/Game/quests/QuestEventCode.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class BlockType;
class IByteStream;
class TiXmlElement;
class VoduvResource;

class QuestRequire : public ReferenceCount
{
public:
    // A requirement of the kind with that hash (the hashed element name), or null for a hash that
    // names no kind.
    static Ref<QuestRequire> Create(uint32_t kindHash);

    // Target 1, no progress.
    explicit QuestRequire(uint32_t kindHash) : m_kindHash(kindHash) {}
    ~QuestRequire() override = default;

    uint32_t GetKindHash() const { return m_kindHash; }
    // The kind's hash as an int32: the record of a requirement starts with it. False when the
    // write failed.
    virtual bool WriteKind(IByteStream& stream) const;
    // Reads the kind's keys from its element; a null element reads nothing.
    virtual void Load(const TiXmlElement* element) = 0;
    // One game event; true when the requirement is met now. Each kind reacts to its own code only
    // (other codes answer false and change nothing); data without the values a kind needs, or
    // naming a block type or resource that does not exist, answers false.
    virtual bool OnEvent(QuestEventCode code, const engRequestParam& data) = 0;
    // The kind's saved fields, after the kind hash. False when a write failed.
    virtual bool SaveState(IByteStream& stream) const = 0;
    // Reads what SaveState wrote, in the form of the load version. False when the record cannot
    // be read (the stream ended, a count exceeds what remains, a name is too long).
    virtual bool LoadState(IByteStream& stream) = 0;
    virtual int32_t GetProgress() const { return m_progress; }
    virtual int32_t GetRequired() const { return m_required; }
    virtual bool IsComplete() const { return m_progress >= m_required; }
    // Set by the recipe book on the requirements of the tasks it makes.
    void SetRequired(int32_t required) { m_required = required; }
    // Whether the player can work on it with what can be crafted now.
    virtual bool IsAvailable() const { return true; }

    // True for an empty list, or when a listed resource has a recipe that is available.
    static bool AnyResourceAvailable(const std::vector<int32_t>& resources);
    // The resources that have any of the properties, tested as above; true when none has them.
    static bool AnyPropertyAvailable(const std::vector<int32_t>& properties);
    // True for an empty list, or when the resource a listed block type yields has an available
    // recipe.
    static bool AnyBlockAvailable(const std::vector<int32_t>& blockTypes);

protected:
    // progress + 1; once it reaches the target it stays at the target and the answer is true.
    bool CountOne();
    // Moves progress and target, in that order.
    bool SaveCounters(IByteStream& stream) const;
    bool LoadCounters(IByteStream& stream);

    // The event's values (the elements of its list), or false for data that is no list.
    static bool Children(const engRequestParam& data, std::vector<engRequestParam>& out);
    // The integer or the cell at a place of the values; false when it is missing or does not
    // convert.
    static bool IntAt(const std::vector<engRequestParam>& values, size_t index, int32_t& out);
    static bool CellAt(const std::vector<engRequestParam>& values, size_t index, vec2i& out);
    // The world's block type at the index and the resource at the id; null when absent.
    static BlockType* BlockTypeAt(int32_t index);
    static VoduvResource* ResourceAt(int32_t id);
    // The rule that collect and dig_res share for a resource id: a listed resource counts one
    // (met: true); then the first listed property that the resource has counts one and answers.
    bool CountResource(int32_t id, const std::vector<int32_t>& resources, const std::vector<int32_t>& properties);

    int32_t m_required = 1;
    int32_t m_progress = 0;

private:
    uint32_t m_kindHash;
};
