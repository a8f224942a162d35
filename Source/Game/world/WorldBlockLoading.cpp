// The world's block stage: the block table from the block files of the game and the enabled mods,
// with the parts of shaped blocks, the children of plain blocks, the resource links and the drop
// lists.
#include "Source/Game/world/World.h"

#include "Source/Game/render/SoundBinder.h"
#include "core/CoreServices.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

#include <utility>

namespace
{
void LogBlockWarning(const HashString& block, const std::string& text)
{
    CoreServices::Log(CoreServices::kWarning, "Block '" + std::string(block.Text()) + "': " + text);
}

// The first "block" child of the root whose "name" is exactly the text.
engXmlNode FindTopLevelBlock(engXmlNode root, const String& name)
{
    for (engXmlNode e = root.GetChild("block"); e.IsValid(); e = e.GetNextNamed("block"))
        if (const char* text = e.GetAttributeText("name"); text && name == text)
            return e;
    return engXmlNode();
}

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
} // namespace

void World::LoadBlocks(const String& path, const String& modName, int32_t propertyFilter)
{
    (void)path;
    m_animatedBlockTypes.clear();
    // Resources point at the block types they build; the table is about to be replaced.
    for (VoduvResource& r : m_resources)
    {
        r.blockIndex = -1;
        r.block = nullptr;
    }
    m_blockTypes.clear();

    engXml document;
    m_dataSources.LoadAll(document, kBlocksKind);
    if (!modName.empty())
    {
        ModDataSources mod;
        mod.LoadMerged(modName, false);
        mod.LoadAll(document, kBlocksKind);
    }
    else
        ModDataSources::LoadEnabledMods(document, kBlocksKind);

    const engXmlNode root = document.GetRoot();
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
        m_blockTypes.push_back(std::move(owned));
        if (parts.IsNull())
            continue;

        if (const String importFrom = XmlParam::GetString(parts, "import_from", String()); !importFrom.empty())
        {
            // One level: only the source block's own "childs" are copied, never what it imports.
            const engXmlNode source = FindTopLevelBlock(root, importFrom);
            if (source.IsNull())
                LogBlockWarning(type->name, "imports from '" + std::string(importFrom) + "', which no block defines");
            else if (source.Element() == e.Element())
                LogBlockWarning(type->name, "imports from itself; the import is skipped");
            else if (engXmlNode childs = source.GetChild("childs"); childs.IsValid())
                nextId = LoadChildBlocks(childs, nextId, type);
        }
        nextId = LoadChildBlocks(parts, nextId, type);
    }

    for (size_t b = 0; b < m_blockTypes.size(); ++b)
        ParseDrops(*m_blockTypes[b], static_cast<int32_t>(b));
    SoundBinder::Bind(m_blockTypes);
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
        m_blockTypes.push_back(std::move(owned));
    }
    return nextId;
}

void World::ParseDrops(BlockType& type, int32_t typeIndex)
{
    // A resource without "build" must not take an unnamed block.
    if (type.name.Hash() != 0)
    {
        for (VoduvResource& r : m_resources)
        {
            if (r.buildName.Hash() == type.name.Hash())
            {
                r.blockIndex = typeIndex;
                r.block = &type;
                r.buildName = HashString();
                break;
            }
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
        const int32_t index = FindResourceIndex(HashString(parts[0]));
        if (index < 0)
        {
            LogBlockWarning(type.name, "the drop '" + std::string(piece) + "' names no resource");
            continue;
        }
        VoduvResource& resource = m_resources[static_cast<size_t>(index)];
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
        if (drop.minimum > drop.maximum)
            std::swap(drop.minimum, drop.maximum);
        type.drops.push_back(drop);
        type.dropResources.push_back(&resource);
    }
    type.resource.clear();
}
