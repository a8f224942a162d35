// The world's block stage: the block table from the block files of the game and the enabled mods,
// with the parts of shaped blocks, the children of plain blocks, the resource links and the drop
// lists.
#include "Source/Game/world/World.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/SoundBinder.h"
#include "Source/Game/saves/ModDataSources.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldDefinitions.h"
#include "core/CoreServices.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
// The data-source kind of the block stage.
constexpr int kBlocksKind = 5;

void LogBlockWarning(const HashString& block, const std::string& text)
{
    CoreServices::Log(CoreServices::kWarning, "Block '" + std::string(block.Text()) + "': " + text);
}

// The "block" children of the root by their exact "name", the first of each name; made on the
// first "import_from", so that each import is found without walking the document.
class TopLevelBlocks
{
public:
    explicit TopLevelBlocks(engXmlNode root) : m_root(root) {}
    engXmlNode Find(const String& name)
    {
        if (!m_indexed)
        {
            m_indexed = true;
            for (engXmlNode e = m_root.GetChild("block"); e.IsValid(); e = e.GetNextNamed("block"))
                if (const char* text = e.GetAttributeText("name"))
                    m_byName.try_emplace(text, e);
        }
        auto it = m_byName.find(std::string(name));
        return it == m_byName.end() ? engXmlNode() : it->second;
    }

private:
    engXmlNode m_root;
    bool m_indexed = false;
    std::unordered_map<std::string, engXmlNode> m_byName;
};

// The shape element of a block (kind 1 "collumn", 2 "row", 3 "wall", the first found in that
// order), else its "childs" element with kind 0; invalid when it has neither.
std::pair<engXmlNode, int32_t> PartsElement(engXmlNode block)
{
    static const std::pair<const char*, int32_t> kShapes[] = {
        {"collumn", BlockType::kShapeColumn}, {"row", BlockType::kShapeRow}, {"wall", BlockType::kShapeWall}};
    for (const auto& [element, kind] : kShapes)
        if (engXmlNode shape = block.GetChild(element); shape.IsValid())
            return {shape, kind};
    return {block.GetChild("childs"), BlockType::kShapeNone};
}

// The block stage's look-ups of resources by name hash, answering what a scan of the table in
// order would, without scanning it for every block and drop.
class ResourceLookup
{
public:
    explicit ResourceLookup(const std::vector<VoduvResource>& resources)
    {
        for (const VoduvResource& r : resources)
        {
            m_byName.try_emplace(r.name.Hash(), r.index);
            if (r.buildName.Hash() != 0)
                m_byBuildName[r.buildName.Hash()].push_back(r.index);
        }
    }
    // The first resource of the name; -1 when none has it.
    int32_t Find(uint32_t nameHash) const
    {
        auto it = m_byName.find(nameHash);
        return it == m_byName.end() ? -1 : it->second;
    }
    // The first resource that builds the block name and has not been taken yet; -1 when none.
    int32_t TakeBuilder(uint32_t blockNameHash)
    {
        auto it = m_byBuildName.find(blockNameHash);
        if (it == m_byBuildName.end() || it->second.empty())
            return -1;
        const int32_t index = it->second.front();
        it->second.erase(it->second.begin());
        return index;
    }

private:
    std::unordered_map<uint32_t, int32_t> m_byName;
    std::unordered_map<uint32_t, std::vector<int32_t>> m_byBuildName;
};

// Links the resource that builds the type to it (the resource's block name is used up, so that
// no later type of the same name takes it), then turns the drop-list text into drop entries.
void LinkBlockType(BlockType& type, int32_t typeIndex, std::vector<VoduvResource>& resources, ResourceLookup& lookup)
{
    // A resource without "build" must not take an unnamed block.
    if (type.name.Hash() != 0)
    {
        if (const int32_t builder = lookup.TakeBuilder(type.name.Hash()); builder >= 0)
        {
            VoduvResource& r = resources[static_cast<size_t>(builder)];
            r.blockIndex = typeIndex;
            r.block = &type;
            r.buildName = HashString();
        }
    }

    std::vector<String> pieces;
    type.resource.Split(',', pieces);
    for (const String& piece : pieces)
    {
        std::vector<String> parts;
        piece.Split('-', parts);
        if (parts.empty())
            continue;
        const int32_t index = lookup.Find(HashName(std::string_view(parts[0].c_str())));
        if (index < 0)
        {
            LogBlockWarning(type.name, "the drop '" + std::string(piece) + "' names no resource");
            continue;
        }
        VoduvResource& resource = resources[static_cast<size_t>(index)];
        if (resource.application == VoduvResource::kAppBlock && type.build == 0)
            type.build = 1;
        if (!type.firstDropResource)
        {
            type.firstDropResourceIndex = index;
            type.firstDropResource = &resource;
        }
        BlockType::Drop drop;
        drop.resource = index;
        if (parts.size() > 1)
        {
            std::vector<String> counts;
            parts[1].Split('|', counts);
            if (!counts.empty())
                drop.minimum = XmlParam::TextToInt(counts[0].c_str());
            if (counts.size() > 1)
                drop.maximum = XmlParam::TextToInt(counts[1].c_str());
        }
        if (parts.size() > 2)
            drop.chance = XmlParam::TextToFloat(parts[2].c_str());
        type.drops.push_back(drop);
        type.dropResources.push_back(&resource);
    }
    type.resource.clear();
}
} // namespace

void World::LoadBlocks(const String& path, const String& modName, int32_t propertyFilter)
{
    (void)path;
    m_data->animatedBlockTypes.clear();
    // Resources point at the block types they build; the table is about to be replaced.
    for (VoduvResource& r : m_data->resources)
    {
        r.blockIndex = -1;
        r.block = nullptr;
    }
    m_data->blockTypes.clear();
    m_data->passInfo.clear();

    engXml document;
    m_data->dataSources.LoadAll(document, kBlocksKind);
    if (!modName.empty())
    {
        ModDataSources mod;
        mod.FindPackages(modName, false);
        mod.LoadAll(document, kBlocksKind);
    }
    else
        ModDataSources::LoadEnabledMods(document, kBlocksKind);

    const engXmlNode root = document.GetRoot();
    TopLevelBlocks topLevel(root);
    int32_t nextId = 0;
    for (engXmlNode e = root.GetChild("block"); e.IsValid(); e = e.GetNextNamed("block"))
    {
        if (propertyFilter > 0)
        {
            Properties filter;
            filter.Parse(e);
            if (propertyFilter >= kPropertyCount || !filter.Has(1, propertyFilter))
                continue;
        }
        auto owned = std::make_unique<BlockType>();
        BlockType* type = owned.get();
        type->id = nextId++;
        type->parentId = -1;
        type->LoadFromXml(e, this, nullptr);
        const auto [parts, shapeKind] = PartsElement(e);
        type->shapeKind = shapeKind;
        m_data->blockTypes.push_back(std::move(owned));
        if (parts.IsNull())
            continue;

        if (const String importFrom = XmlParam::GetString(parts, "import_from", String()); !importFrom.empty())
        {
            // One level: only the source block's own "childs" are copied, never what it imports.
            const engXmlNode source = topLevel.Find(importFrom);
            if (source.IsNull())
                LogBlockWarning(type->name, "imports from '" + std::string(importFrom) + "', which no block defines");
            else if (source.Element() == e.Element())
                LogBlockWarning(type->name, "imports from itself; the import is skipped");
            else if (engXmlNode childs = source.GetChild("childs"); childs.IsValid())
                nextId = LoadChildBlocks(childs, nextId, type);
        }
        nextId = LoadChildBlocks(parts, nextId, type);
    }

    ResourceLookup lookup(m_data->resources);
    for (size_t b = 0; b < m_data->blockTypes.size(); ++b)
        LinkBlockType(*m_data->blockTypes[b], static_cast<int32_t>(b), m_data->resources, lookup);
    // The block drawn beneath a block is named, so it may be defined anywhere in the file.
    for (const auto& type : m_data->blockTypes)
    {
        if (!type)
            continue;
        type->underIndex = -1;
        if (type->underName.empty())
            continue;
        const HashString under(type->underName);
        for (size_t b = 0; b < m_data->blockTypes.size() && type->underIndex < 0; ++b)
            if (m_data->blockTypes[b] && m_data->blockTypes[b]->name == under)
                type->underIndex = static_cast<int32_t>(b);
        if (type->underIndex < 0)
            LogBlockWarning(type->name, "names an under block that does not exist");
    }
    SoundBinder::Bind(m_data->blockTypes);
}

int32_t World::LoadChildBlocks(engXmlNode element, int32_t nextId, BlockType* parent)
{
    int32_t trunks = 0;
    for (engXmlNode child = element.GetChild("block"); child.IsValid(); child = child.GetNextNamed("block"))
    {
        auto owned = std::make_unique<BlockType>();
        BlockType* part = owned.get();
        part->id = nextId++;
        part->parentId = parent->id;
        part->LoadFromXml(child, this, parent);
        const String shortName = part->name.Text();
        const std::string parentName(parent->name.Text());
        if (parent->shapeKind != BlockType::kShapeNone)
        {
            part->name = HashString(std::string(shortName) + parentName);
            if (shortName == "top")
                parent->top = part->id;
            else if (shortName == "bottom")
                parent->bottom = part->id;
            else if (shortName == "pillar")
                parent->pillar = part->id;
            else if (shortName == "trunk")
            {
                parent->trunkIds.push_back(part->id);
                part->name = HashString(std::string(part->name.Text()) + "_" + std::to_string(trunks++));
            }
            else if (parent->shapeKind == BlockType::kShapeWall && shortName == "middle_left")
                parent->middleLeft = part->id;
            else if (parent->shapeKind == BlockType::kShapeWall && shortName == "middle_right")
                parent->middleRight = part->id;
        }
        else
        {
            part->name = HashString(parentName + "_" + std::string(shortName));
            part->cornerGroup = parent->cornerGroup;
            part->drawLayer = parent->drawLayer;
        }
        if (part->resource.empty())
            part->resource = parent->resource;
        parent->children.push_back(part);
        m_data->blockTypes.push_back(std::move(owned));
    }
    return nextId;
}
