// The recipe book's saved record, the technology-state message and the repair after loading.
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/net/NetworkHelper.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/NetNotifyFlag.h"
#include "core/SaveVersion.h"

#include <bit>
#include <cstring>

namespace
{
// A saved node record's smallest size: an empty key or a 4-byte hash, progress and state.
constexpr int kSmallestNodeRecord = 12;
} // namespace

// The order and width of these writes are the record's format: LoadState reads the same fields in
// the same sequence, so a new field needs a version test there.
bool Reciper::SaveState(IByteStream& stream) const
{
    bool ok = true;
    // The write stands before "&& ok" on purpose: the other way round, one failure would skip the
    // remaining writes.
    for (int32_t value : {m_skillScrollCounter, m_dugCounter, m_sandboxGroup, m_sandboxUpperCount, m_recipeDropCounter})
        ok = FileUtils::WriteInt(stream, value) && ok;
    const bool techBlock = IsTechTreeMode();
    ok = FileUtils::WriteRaw8(stream, techBlock ? 1 : 0) && ok;
    if (!techBlock)
        return ok;
    // Nodes without recipes are not saved. This count and the loop below must use the same test,
    // or the reader would expect more or fewer records than there are.
    int32_t count = 0;
    for (const std::vector<TechNode>& level : m_levels)
        for (const TechNode& node : level)
            count += node.recipes.empty() ? 0 : 1;
    ok = FileUtils::WriteInt(stream, count) && ok;
    for (const std::vector<TechNode>& level : m_levels)
        for (const TechNode& node : level)
        {
            if (node.recipes.empty())
                continue;
            // The key identifies the node on loading; row and level, written last, are the
            // fallback when the key matches none.
            ok = FileUtils::WriteString(stream, node.key.Text().c_str()) && ok;
            ok = FileUtils::WriteFloat32(stream, node.progress) && ok;
            ok = FileUtils::WriteInt(stream, node.state) && ok;
            ok = FileUtils::WriteInt(stream, node.requiredLevel) && ok;
            ok = FileUtils::WriteInt(stream, node.row) && ok;
            ok = FileUtils::WriteInt(stream, node.level) && ok;
        }
    return ok;
}

// Values go straight into the members and nodes as they are read, so after a false result the book
// may be half loaded. The technology tree must be built beforehand, since records are only applied
// to nodes that exist.
bool Reciper::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    if (!FileUtils::ReadInt(stream, m_skillScrollCounter) || !FileUtils::ReadInt(stream, m_dugCounter) ||
        !FileUtils::ReadInt(stream, m_sandboxGroup) || !FileUtils::ReadInt(stream, m_sandboxUpperCount))
        return false;
    // With an older save the drop counter keeps the value it already has.
    if (version >= SaveVersion::kRecipeDropCounter && !FileUtils::ReadInt(stream, m_recipeDropCounter))
        return false;
    // The sandbox walks the groups upward from this one: a damaged value below the first group
    // would make that walk endless.
    if (m_sandboxGroup < 1)
        m_sandboxGroup = 1;
    if (version < SaveVersion::kTechStateBlock)
        return true;
    uint8_t techBlock = 0;
    if (!FileUtils::ReadRaw8(stream, techBlock))
        return false;
    // The save came from a game without a technology tree, so no block follows.
    if (techBlock != 1)
        return true;
    int32_t count = 0;
    // A count that does not fit is refused here, before any node is changed.
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, kSmallestNodeRecord))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        std::string key;
        uint64_t keyHash = 0;
        float progress = 0.0f;
        int32_t state = 0, requiredLevel = -1, row = 0, level = 0;
        // Newer saves hold the key as text, older ones only a 64-bit hash of it; both forms are
        // followed by the same fields.
        if (version >= SaveVersion::kNamesNotHashes)
        {
            if (!FileUtils::ReadString(stream, key))
                return false;
        }
        else if (!FileUtils::ReadId64(stream, keyHash, version))
            return false;
        if (!FileUtils::ReadFloat32(stream, progress) || !FileUtils::ReadInt(stream, state))
            return false;
        if (version >= SaveVersion::kTechRequiredLevel && !FileUtils::ReadInt(stream, requiredLevel))
            return false;
        // Row and level must be read even when the key alone finds the node, because the next
        // record starts right after them.
        if (version >= SaveVersion::kTechNodePlace &&
            (!FileUtils::ReadInt(stream, row) || !FileUtils::ReadInt(stream, level)))
            return false;

        TechNode* node = nullptr;
        if (version < SaveVersion::kNamesNotHashes)
        {
            // The old hash differs from the one the nodes carry, so each key's text is hashed
            // again for the comparison; the first match in level order is kept.
            for (std::vector<TechNode>& nodes : m_levels)
                for (TechNode& each : nodes)
                    if (!node && static_cast<uint64_t>(HashNoCaseSdbm(each.key.Text().c_str())) == keyHash)
                        node = &each;
        }
        else
        {
            node = FindTechNode(HashName(std::string_view(key)));
            if (!node)
                node = GetTechNode(row, level);
        }
        // The record has been read to its end by now, so a technology that is no longer in the
        // table can be dropped without losing the place in the stream.
        if (!node)
            continue;
        // Set directly instead of through MakeAvailable, so loading starts no quests and sends no
        // messages. RepairAfterLoad brings the recipes into line afterwards.
        node->progress = progress;
        node->state = state;
        // Equal states mean that a loaded node does not count as newly changed.
        node->previousState = state;
        node->requiredLevel = requiredLevel;
    }
    return true;
}

void Reciper::SendTechState(const TechNode& node) const
{
    if (!NetNotifyFlag || !NetworkHelper::HlkClientExists())
        return;
    uint8_t message[kTechStateSize];
    message[0] = kTechStateMessage;
    const uint32_t hash = node.key.Hash();
    const uint32_t progress = std::bit_cast<uint32_t>(node.progress);
    for (int i = 0; i < 4; ++i)
    {
        // Both numbers go low byte first, whatever the machine's order: hash 0x11223344 fills
        // bytes 1 to 4 with 44 33 22 11, and progress 1.0 (0x3F800000) fills bytes 6 to 9 with 00
        // 00 80 3F.
        message[1 + i] = static_cast<uint8_t>(hash >> (8 * i));
        message[6 + i] = static_cast<uint8_t>(progress >> (8 * i));
    }
    // Only the low byte travels, so a node state must stay within 0 to 255.
    message[5] = static_cast<uint8_t>(node.state);
    NetworkHelper::SendMessage(message, sizeof(message), false);
}

bool Reciper::ReceiveTechState(const uint8_t* data, size_t size)
{
    // A longer message is accepted and its extra bytes are ignored.
    if (!data || size < kTechStateSize || data[0] != kTechStateMessage)
        return false;
    uint32_t hash = 0, progressBits = 0;
    for (int i = 0; i < 4; ++i)
    {
        hash |= static_cast<uint32_t>(data[1 + i]) << (8 * i);
        progressBits |= static_cast<uint32_t>(data[6 + i]) << (8 * i);
    }
    const int32_t state = data[5];
    TechNode* node = FindTechNode(hash);
    // A key this tree does not have is no error: the message was well formed, there is just
    // nothing to apply.
    if (!node)
        return true;
    // MakeAvailable and OpenTechnology below both reach SendTechState, so they run between this
    // push and the pop. No return may be added in between, or the switch would stay pushed.
    PushNetworkSendSwitch();
    node->progress = std::bit_cast<float>(progressBits);
    // With an unchanged state only the progress is taken over. A change to another state than
    // opened, or than available from closed, just sets the number and leaves the recipes as they
    // are.
    if (state != node->state)
    {
        if (state == TechNode::kOpened)
        {
            // OpenTechnology does not enable the node's own recipes, so a node that is still
            // closed has to pass through MakeAvailable first.
            if (node->state == TechNode::kClosed)
                MakeAvailable(node, false);
            OpenTechnology(node);
        }
        else if (state == TechNode::kAvailable && node->state == TechNode::kClosed)
            MakeAvailable(node, true);
        else
            node->state = state;
    }
    PopNetworkSendSwitch();
    return true;
}

// Works on the tree the game's mode uses. In the craft tree it settles steps that the recipe flags
// show as passed; in the technology tree it enables the recipes of reached nodes and then makes
// due nodes available.
void Reciper::RepairAfterLoad()
{
    if (Services().GetTechMode() == RecipeServices::kCraftTree)
    {
        for (int column = 0; column < kTreeColumns; ++column)
        {
            std::vector<VoduvTreeEntry>& entries = m_columns[static_cast<size_t>(column)];
            for (size_t r = 0; r < entries.size(); ++r)
            {
                Recipe* recipe = entries[r].recipe;
                if (!recipe || recipe->treeOpened)
                    continue;
                if (!recipe->IsAvailable())
                {
                    // A closed recipe with an open one behind it must already have been passed, so
                    // it is opened and its step marked as done.
                    for (const VoduvTreeEntry::Place& place : entries[r].unlocks)
                    {
                        // A craft-tree place holds the row first and the column second, the
                        // reverse of this call's parameters.
                        const VoduvTreeEntry* target = GetVoduvTreeEntry(place.second, place.first);
                        if (target && target->recipe && target->recipe->IsAvailable())
                        {
                            recipe->SetEnabled(true);
                            recipe->treeOpened = true;
                            break;
                        }
                    }
                    continue;
                }
                // The player is still working on this step, so it must not be completed for them.
                if (Services().IsRecipeQuestActive(recipe->index))
                    continue;
                std::vector<int32_t> opened;
                CompleteVoduvTreeStep(recipe->index, opened);
                // At most one step per column is completed this way in one load.
                break;
            }
        }
        return;
    }
    if (!IsTechTreeMode())
        return;
    // Blocked recipes stay closed even in a reached node, as in MakeAvailable.
    for (std::vector<TechNode>& level : m_levels)
        for (TechNode& node : level)
            if (node.state == TechNode::kAvailable || node.state == TechNode::kOpened)
                for (Recipe* recipe : node.recipes)
                    if (!recipe->IsAvailable() && !recipe->IsBlocked())
                        recipe->SetEnabled(true);
    for (int level = 0; level < kTechLevels; ++level)
        for (size_t r = 0; r < m_levels[static_cast<size_t>(level)].size(); ++r)
        {
            const TechNode& node = m_levels[static_cast<size_t>(level)][r];
            if (node.state != TechNode::kOpened)
                continue;
            // A copy, so that nothing MakeAvailable sets off can change the list while it is being
            // walked.
            const std::vector<TechNode::Place> unlocks = node.unlocks;
            for (const TechNode::Place& place : unlocks)
            {
                TechNode* target = GetTechNode(place.first, place.second);
                if (target && target->state == TechNode::kClosed && RequiresOpened(*target))
                    MakeAvailable(target, true);
            }
        }
}
