// The world's small read operations: cells and blocks, pictures by tile variant, column spans,
// neighbour masks, background colour, depth bands, coordinate conversions and the searches over
// block types, item templates, recipes and resources.
#include "Source/Game/world/World.h"

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/LightColour.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/ItemEntityCellScope.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldDefinitions.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Random.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace
{
// Exclusive upper bound for the property keys that GetFrontBlockValue accepts: 1 to 435 pass,
// while 0, negative keys and 436 itself give the empty value.
constexpr int32_t kPropertyLimit = 436;

// Callers receive a reference, so the fallback has to outlive the call. The function-local static
// is built on first use and shared by each failed look-up.
const PropertyValue& EmptyPropertyValue()
{
    static const PropertyValue s_empty;
    return s_empty;
}

// The value wraps around the number of pictures, so a variant larger than the list still finds
// one: value 13 with 5 pictures gives 13 % 5 = 3. The empty check also keeps the modulo from
// dividing by zero. The type keeps ownership of the picture that is returned.
engImage* PickImage(const BlockType* type, int32_t value)
{
    if (!type)
        return nullptr;
    const auto& images = type->GetImages();
    if (images.empty())
        return nullptr;
    return images[static_cast<size_t>(value) % images.size()].get();
}

// The type itself when it has no base.
const BlockType* BaseOrSelf(const BlockType* type) { return type && type->GetBase() ? type->GetBase() : type; }
} // namespace

// ---- Cells and blocks ----

BlockType* World::GetBackBlock(int32_t x, int32_t y) const { return GetBlockType(GetBackBlockIndex(x, y)); }

// The front block covers the back one: front 12 with back 7 gives 12, and front -1 with back 7
// gives 7. An empty cell and a missing cell both give -1, so a caller that must tell them apart
// has to check the position itself.
int32_t World::GetBlockIndexAt(int32_t x, int32_t y) const
{
    const WorldCell* cell = GetCell(x, y);
    if (!cell)
        return -1;
    return cell->front != -1 ? cell->front : cell->back;
}

// An index without a block type gives -1, so the caller has to test the result before using it as
// a list position.
int32_t World::GetBlockResourceIndex(int32_t blockIndex) const
{
    const BlockType* type = GetBlockType(blockIndex);
    return type ? type->firstDropResourceIndex : -1;
}

String World::GetBlockName(int32_t blockIndex) const
{
    const BlockType* type = GetBlockType(blockIndex);
    return type ? type->name.Text() : String();
}

// A missing cell reads as having no flag set, so a zero result does not prove that the cell
// exists.
uint16_t World::GetCellFlags(int32_t x, int32_t y) const
{
    const WorldCell* cell = GetCell(x, y);
    return cell ? cell->flags : 0;
}

uint8_t World::GetCellExtraFlags(int32_t x, int32_t y) const
{
    const WorldCell* cell = GetCell(x, y);
    return cell ? cell->extraFlags : 0;
}

// The byte holds two picture variants, the back block's in the low four bits and the front block's
// in the high four: 0x3A means 10 for the back and 3 for the front.
uint8_t World::GetCellVariantByte(int32_t x, int32_t y) const
{
    const WorldCell* cell = GetCell(x, y);
    return cell ? cell->variants : 0;
}

// The player number is only the low four bits of the owner byte, so it lies between 0 and 15: an
// owner of 0x25 gives 5. Missing cells give 0, the same as a cell whose low bits are zero.
int32_t World::GetCellPlayer(int32_t x, int32_t y) const
{
    const WorldCell* cell = GetCell(x, y);
    return cell ? (cell->owner & 0x0F) : 0;
}

// The key is checked before the cast, so that no number outside the accepted range reaches the
// property look-up. With no front block or a bad key the result is the shared empty value, so the
// reference can be read in either case.
const PropertyValue& World::GetFrontBlockValue(const CellPos& c, int32_t key) const
{
    const BlockType* type = GetFrontBlock(c.x, c.y);
    if (!type || key <= 0 || key >= kPropertyLimit)
        return EmptyPropertyValue();
    return type->properties.FindValue(static_cast<PropertyEnum>(key));
}

// The cell supplies only the variant and the block type comes from the caller, so the picture can
// be asked for a block that does not stand in the cell. The low four bits belong to the back
// layer.
engImage* World::GetBackVariantImage(int32_t x, int32_t y, int32_t blockIndex) const
{
    const WorldCell* cell = GetCell(x, y);
    return cell ? PickImage(GetBlockType(blockIndex), cell->variants & 0x0F) : nullptr;
}

// Same look-up as for the back layer, but with the high four bits: a variants byte of 0x3A selects
// picture 3 here, if the type has more than three.
engImage* World::GetFrontVariantImage(int32_t x, int32_t y, int32_t blockIndex) const
{
    const WorldCell* cell = GetCell(x, y);
    return cell ? PickImage(GetBlockType(blockIndex), cell->variants >> 4) : nullptr;
}

// Uses the whole byte, 0 to 255, as one variant, so both halves influence the choice. With 7
// pictures a byte of 0x3A, which is 58, selects 58 % 7 = 2.
engImage* World::GetVariantImage(int32_t x, int32_t y, int32_t blockIndex) const
{
    const WorldCell* cell = GetCell(x, y);
    return cell ? PickImage(GetBlockType(blockIndex), cell->variants) : nullptr;
}

// The square is listed row by row, so the cell at offset (i, j) from its top left corner is entry
// j * size + i. An odd size is centred on the cell, and an even one reaches one further to the
// left and up: at x = 10, size 3 covers columns 9 to 11 and size 4 covers 8 to 11.
std::vector<int32_t> World::GetFrontIndicesAround(int32_t x, int32_t y, int32_t size) const
{
    std::vector<int32_t> out;
    if (size <= 0)
        return out;
    out.reserve(static_cast<size_t>(size) * static_cast<size_t>(size));
    const int32_t left = x - size / 2;
    const int32_t top = y - size / 2;
    for (int32_t j = 0; j < size; ++j)
        for (int32_t i = 0; i < size; ++i)
            out.push_back(GetFrontBlockIndex(left + i, top + j));
    return out;
}

// Blocks are compared by their base type, so different variants of one base join into a single
// column. The start may be whatever GetBlockAt returns, but the walk up and down follows front
// blocks only and stops at the first cell that is empty or has another base. With matching blocks
// in rows 9 to 12, a call for row 10 gives top 9 and bottom 12. On false both outputs are still
// set, to y.
bool World::GetColumnSpan(int32_t x, int32_t y, int32_t& top, int32_t& bottom) const
{
    top = bottom = y;
    const BlockType* shape = BaseOrSelf(GetBlockAt(x, y));
    if (!shape || shape->shapeKind != BlockType::kShapeColumn)
        return false;
    while (BaseOrSelf(GetFrontBlock(x, bottom + 1)) == shape)
        ++bottom;
    while (BaseOrSelf(GetFrontBlock(x, top - 1)) == shape)
        --top;
    return true;
}

// The result of GetColumnSpan can be ignored because it sets both ends to y when there is no
// column, which makes the height 1. A span of rows 9 to 12 gives 4.
int32_t World::GetColumnHeight(int32_t x, int32_t y) const
{
    int32_t top = y, bottom = y;
    GetColumnSpan(x, y, top, bottom);
    return bottom - top + 1;
}

// Bit 1 stands for the row above, 2 for the row below, 4 for the left and 8 for the right. A
// neighbour outside the grid does not count as open, so the cell at (0, 0) can give at most 2 + 8
// = 10.
int32_t World::GetOpenBackNeighbourMask(int32_t x, int32_t y) const
{
    if (!IsInside(x, y))
        return 0;
    int32_t mask = 0;
    const auto open = [this](int32_t i, int32_t j) { return IsInside(i, j) && GetBackBlockIndex(i, j) == -1; };
    if (open(x, y - 1))
        mask |= 1;
    if (open(x, y + 1))
        mask |= 2;
    if (open(x - 1, y))
        mask |= 4;
    if (open(x + 1, y))
        mask |= 8;
    return mask;
}

// Each side can set one of two bits: the low one (1, 2, 4, 8) when the neighbour is empty or below
// layer 2, the high one (16, 32, 64, 128) when it is at least 2 but under this type's layer. For a
// type on layer 3 with nothing above, a layer 2 block on the right and layer 3 elsewhere, the
// result is 1 + 128 = 129. Sides outside the grid set nothing.
int32_t World::GetLevelEdgeMask(const BlockType* type, int32_t x, int32_t y) const
{
    if (!type || !IsInside(x, y))
        return 0;
    const int32_t level = type->drawLayer;
    // The lowest layers get all four low bits without a look at the neighbours, even at the border
    // of the grid.
    if (level <= 1)
        return 15;
    struct Side
    {
        int32_t dx, dy, low, high;
    };
    constexpr Side kSides[] = {{0, -1, 1, 16}, {0, 1, 2, 32}, {-1, 0, 4, 64}, {1, 0, 8, 128}};
    int32_t mask = 0;
    for (const Side& side : kSides)
    {
        const int32_t nx = x + side.dx, ny = y + side.dy;
        if (!IsInside(nx, ny))
            continue;
        const BlockType* neighbour = GetFrontBlock(nx, ny);
        if (!neighbour || neighbour->drawLayer < 2)
            mask |= side.low;
        else if (neighbour->drawLayer < level)
            mask |= side.high;
    }
    return mask;
}

// The eight neighbours are numbered in reading order from the top left, and one counts when its
// front block lies above layer 2. With only the upper and the left neighbour counting, bits 1 and
// 3 give 2 + 8 = 10. The order of kOffsets fixes the numbers passed to MatchNeighbourPattern, so
// the two have to change together.
uint8_t World::GetSolidNeighbourCode(int32_t x, int32_t y) const
{
    constexpr int32_t kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    uint8_t mask = 0;
    for (int32_t bit = 0; bit < 8; ++bit)
    {
        const BlockType* type = GetFrontBlock(x + kOffsets[bit][0], y + kOffsets[bit][1]);
        if (type && type->drawLayer > 2)
            mask = static_cast<uint8_t>(mask | (1u << bit));
    }
    return MatchNeighbourPattern(mask);
}

// Rows down to four below the horizon take the ambient light. Further down, a missing or closed
// background cell takes the minimum light, and only an open one shows its own colour, unpacked
// from 0xRRGGBB: 0x203040 gives 32, 48 and 64. The const_cast is there because GetBackgroundCell
// is not const; the cell is only read.
Color3i World::GetBackgroundColorAt(const CellPos& c) const
{
    int32_t r, g, b;
    if (c.y <= m_level.horizonRow + 4)
        r = g = b = m_level.ambientLight;
    else if (const BackgroundCell* background = const_cast<World*>(this)->GetBackgroundCell(c.x, c.y);
             !background || background->open == 0)
        r = g = b = m_level.minimumLight;
    else
    {
        r = static_cast<int32_t>((background->colour >> 16) & 0xFF);
        g = static_cast<int32_t>((background->colour >> 8) & 0xFF);
        b = static_cast<int32_t>(background->colour & 0xFF);
    }
    return LightColour::Packed(r, g, b);
}

// Divides the rows under the horizon into equal bands, one for each list entry, and bends their
// borders with a wave, a tilt and random noise. With height 200, horizon row 49 and 5 entries a
// band is (200 - 49 - 1) / 5 = 30 rows, so an adjusted row of 65 picks entry 2. Because of the
// noise, two calls for the same cell near a border can differ.
int32_t World::PickDepthLayer(const CellPos& c, const std::vector<int32_t>& list) const
{
    if (list.empty())
        return -1;
    const int32_t n = static_cast<int32_t>(list.size());
    // A world with fewer rows under the horizon than bands gives every band one row rather than
    // dividing by zero.
    const int32_t band = std::max(1, (m_grid.height - m_level.horizonRow - 1) / n);
    int32_t frequency = 4, slope = 5, amplitude = 10, noise = 4;
    if (const LevelConfig* level = LevelConfig::InstanceIfExists())
    {
        frequency = level->GetInt("params/dirtWaveFreq");
        slope = level->GetInt("params/dirtWaveSlope");
        amplitude = level->GetInt("params/dirtWaveAmp");
        noise = level->GetInt("params/dirtWaveNoise");
    }
    // The last factor turns degrees into radians. With the default frequency of 4 each column
    // advances 4 * 1.8 = 7.2 degrees, so the wave repeats every 50 columns.
    const double wave = std::sin(frequency * 1.8 * c.x * 0.017453292);
    // Whole-number division makes the tilt a staircase: the default slope of 5 adds one row every
    // 20 columns. As it is subtracted from the row, the bands sink as x grows.
    const int32_t tilt = (c.x * slope) / 100;
    const int32_t row =
        c.y + noise / 2 - Random::Int(noise) + static_cast<int32_t>(amplitude * wave - tilt) - m_level.horizonRow - 1;
    // Division rounds toward zero, so rows less than one band above the first border also give 0.
    // The wave and the noise can still push the number past either end, hence the clamping to the
    // first and last entry.
    const int32_t number = row / band;
    if (number < 0)
        return list.front();
    if (number >= n)
        return list.back();
    return list[static_cast<size_t>(number)];
}

// The flag goes first, so it is cleared even when no mark record is found. The record itself stays
// in the table and only becomes done, carrying the break effect with it. A record with index -1 is
// treated as absent.
void World::CompleteCellMark(const CellPos& c, uint8_t breakEffect)
{
    ClearCellFlags(c.x, c.y, CellFlags::kMarked);
    if (!IsInside(c))
        return;
    CellMark* mark = m_level.cellMarks.Find(CellToIndex(c.x, c.y));
    if (!mark || mark->index == -1)
        return;
    mark->done = 1;
    mark->breakEffect = breakEffect;
}

// ---- Coordinates ----

CellPos World::ScreenToCell(const vec2f& screen) const
{
    const float zoom = Scale::GetZoom();
    // Keeps the divisions below from dividing by zero while the cell size is not set.
    const int32_t size = m_grid.cellSize > 0 ? m_grid.cellSize : 1;
    // The zoom is undone before the camera offset is taken away, because the offset is in unzoomed
    // pixels. With zoom 2, offset -100 and cell size 20, screen position 300 becomes 150 + 100 =
    // 250 and so cell 12.
    return CellPos{static_cast<int32_t>(screen.x / zoom - m_view.cameraOffset.x) / size,
                   static_cast<int32_t>(screen.y / zoom - m_view.cameraOffset.y) / size};
}

// Adds the offset before scaling, the reverse of the steps in ScreenToCell: with offset -100 and
// zoom 2, world position 250 gives 150 * 2 = 300.
vec2f World::WorldToScreenXY(float x, float y) const
{
    const float zoom = Scale::GetZoom();
    return vec2f((x + m_view.cameraOffset.x) * zoom, (y + m_view.cameraOffset.y) * zoom);
}

// The zoom plays no part here: the view size and the offset are combined as they are. A view 800
// wide with offset -100 has its centre at 400 + 100 = 500.
vec2f World::GetScreenCenterWorld() const
{
    return vec2f(m_view.viewSize.x * 0.5f - m_view.cameraOffset.x, m_view.viewSize.y * 0.5f - m_view.cameraOffset.y);
}

// Puts the top left corner of the cell, not its middle, at the centre of the view. Half the view
// size is rounded to a whole pixel, so the offset stays whole: a view 801 wide, cell size 20 and x
// = 10 give 401 - 200 = 201.
void World::CenterCameraOnCell(int32_t x, int32_t y)
{
    m_view.cameraOffset.x =
        static_cast<float>(static_cast<int32_t>(std::floor(m_view.viewSize.x * 0.5f + 0.5f)) - x * m_grid.cellSize);
    m_view.cameraOffset.y =
        static_cast<float>(static_cast<int32_t>(std::floor(m_view.viewSize.y * 0.5f + 0.5f)) - y * m_grid.cellSize);
}

// ---- Block-type searches ----

int32_t World::FindBlockTypeIndex(const HashString& name) const
{
    const BlockType* type = FindBlockTypeByName(name);
    // The -1 for an unknown name is also the index of an empty cell, so test it before placing the
    // result in the grid.
    return type ? type->id : -1;
}

// Each call hashes the names again until one matches, so this costs a pass over the type list. If
// two names share a hash, the earlier type wins.
BlockType* World::FindBlockTypeBySdbm(uint32_t hash) const
{
    for (const auto& type : m_data->blockTypes)
        if (type && HashNoCaseSdbm(type->name.Text().c_str()) == hash)
            return type.get();
    return nullptr;
}

// An empty text would be found in every name, so it is answered with an empty list instead. The
// text is compared as written, without lowering either side. The results are positions in the type
// list, where empty slots are skipped.
std::vector<int32_t> World::FindBlockTypesContaining(const String& text) const
{
    std::vector<int32_t> out;
    if (text.empty())
        return out;
    for (size_t i = 0; i < m_data->blockTypes.size(); ++i)
        if (m_data->blockTypes[i] && m_data->blockTypes[i]->name.Text().find(text) != std::string::npos)
            out.push_back(static_cast<int32_t>(i));
    return out;
}

// A type has to carry each listed property. An empty property list excludes nothing and returns
// every filled slot of the type list.
std::vector<int32_t> World::FindBlockTypesWithAll(const std::vector<int32_t>& properties) const
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < m_data->blockTypes.size(); ++i)
    {
        const BlockType* type = m_data->blockTypes[i].get();
        if (type &&
            std::all_of(properties.begin(), properties.end(), [type](int32_t p) { return type->HasProperty(p); }))
            out.push_back(static_cast<int32_t>(i));
    }
    return out;
}

std::vector<int32_t> World::FindBlockTypesWithProperty(int32_t property) const
{
    return FindBlockTypesWithAll({property});
}

// ---- Templates, recipes and resources ----

Item* World::FindItemByHash(uint32_t hash) const
{
    // Zero is taken to mean that no name was given, so it never matches a template.
    if (hash == 0)
        return nullptr;
    for (const Ref<Item>& item : m_data->items)
        if (item && item->name.Hash() == hash)
            return item.Get();
    return nullptr;
}

// Takes the first match in list order, so the order of the templates decides when several carry
// the property.
Item* World::FindItemWithProperty(int32_t property) const
{
    for (const Ref<Item>& item : m_data->items)
        if (item && item->HasProperty(property))
            return item.Get();
    return nullptr;
}

// The pointers are plain ones and the world's item list holds the references, so they are not to
// be kept after that list is replaced.
std::vector<Item*> World::FindItemsWithProperty(int32_t property) const
{
    std::vector<Item*> out;
    for (const Ref<Item>& item : m_data->items)
        if (item && item->HasProperty(property))
            out.push_back(item.Get());
    return out;
}

// The recipes are stored by value and the pointer leads into the list itself, so it must not be
// kept across a change to that list.
Recipe* World::GetRecipe(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_data->recipes.size())
        return nullptr;
    return &m_data->recipes[static_cast<size_t>(index)];
}

// The result is a position that GetRecipe and GetRecipeName accept; the -1 for no match fails
// their range check and gives null or an empty name.
int32_t World::FindRecipeIndexByHash(uint32_t hash) const
{
    for (size_t i = 0; i < m_data->recipes.size(); ++i)
        if (m_data->recipes[i].name.Hash() == hash)
            return static_cast<int32_t>(i);
    return -1;
}

String World::GetRecipeName(int32_t index) const
{
    // The range check is repeated because GetRecipe is not const and cannot be called from here.
    if (index < 0 || static_cast<size_t>(index) >= m_data->recipes.size())
        return String();
    return m_data->recipes[static_cast<size_t>(index)].name.Text();
}

// As with recipes, the pointer leads into the stored list and is good only while that list is
// unchanged.
VoduvResource* World::GetResource(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_data->resources.size())
        return nullptr;
    return &m_data->resources[static_cast<size_t>(index)];
}

// Borrows the range check of the other overload; the cast is harmless because that one changes
// nothing.
const VoduvResource* World::GetResource(int32_t index) const { return const_cast<World*>(this)->GetResource(index); }

int32_t World::FindFirstResourceWithProperty(int32_t property) const
{
    for (size_t i = 0; i < m_data->resources.size(); ++i)
        if (m_data->resources[i].HasProperty(property))
            return static_cast<int32_t>(i);
    return -1;
}

std::vector<int32_t> World::FindResourcesWithProperty(int32_t property) const
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < m_data->resources.size(); ++i)
        if (m_data->resources[i].HasProperty(property))
            out.push_back(static_cast<int32_t>(i));
    return out;
}

// Only the resource names are lowered, so the text has to arrive in lower case: "iron" finds "Iron
// Ore", while "Iron" finds nothing. Property 0 turns the property filter off, and an empty text
// gives an empty list.
std::vector<int32_t> World::FindResourcesByText(const String& text, int32_t property) const
{
    std::vector<int32_t> out;
    if (text.empty())
        return out;
    for (size_t i = 0; i < m_data->resources.size(); ++i)
    {
        String lower = m_data->resources[i].name.Text();
        lower.ToLower();
        if (lower.find(text) == std::string::npos)
            continue;
        if (property != 0 && !m_data->resources[i].HasProperty(property))
            continue;
        out.push_back(static_cast<int32_t>(i));
    }
    return out;
}

// Null can mean an index out of range or a resource that has no block type.
BlockType* World::GetBlockTypeOfResource(int32_t resourceIndex) const
{
    const VoduvResource* resource = GetResource(resourceIndex);
    return resource ? resource->GetBlockType() : nullptr;
}

String World::GetResourceName(int32_t index) const
{
    const VoduvResource* resource = GetResource(index);
    return resource ? resource->name.Text() : String();
}

// An unknown resource counts as none in stock, so callers can use the number without checking the
// index.
int32_t World::GetStockCount(int32_t index) const
{
    const VoduvResource* resource = GetResource(index);
    return resource ? resource->GetStockCount() : 0;
}

// ---- Entities ----
// The process-wide index of entities by property joins these searches with the items subsystem;
// until then they scan the whole list.

std::vector<ItemEntity*> World::FindEntitiesAtCell(const CellPos& c) const
{
    std::vector<ItemEntity*> out;
    const std::vector<Ref<ItemEntity>>& entities = m_entities->itemEntities;
    // FirstInCell returns true when the cell index can answer, and i is then the first entity's
    // position or negative for an empty cell. The branch therefore returns even with nothing
    // found, and the full scan runs only when the index cannot be used.
    if (int32_t i = -1; ItemEntityCellScope::FirstInCell(*this, entities, m_grid.width, m_grid.height, c.x, c.y, i))
    {
        for (; i >= 0; i = ItemEntityCellScope::NextInCell(i))
            if (!entities[static_cast<size_t>(i)]->IsDestroyed())
                out.push_back(entities[static_cast<size_t>(i)].Get());
        return out;
    }
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
        if (entity && !entity->IsDestroyed() && entity->GetCellPos() == vec2i(c.x, c.y))
            out.push_back(entity.Get());
    return out;
}

// Property 0 accepts whatever stands in the cell. Destroyed entities are not filtered out here,
// unlike in FindEntitiesAtCell, so a caller that cares has to ask the result.
ItemEntity* World::FindItemEntityAt(const CellPos& c, int32_t property) const
{
    const std::vector<Ref<ItemEntity>>& entities = m_entities->itemEntities;
    if (entities.empty())
        return nullptr;
    if (int32_t i = -1; ItemEntityCellScope::FirstInCell(*this, entities, m_grid.width, m_grid.height, c.x, c.y, i))
    {
        for (; i >= 0; i = ItemEntityCellScope::NextInCell(i))
            if (property == 0 || entities[static_cast<size_t>(i)]->HasProperty(property))
                return entities[static_cast<size_t>(i)].Get();
        return nullptr;
    }
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
        if (entity && entity->GetCellPos() == vec2i(c.x, c.y) && (property == 0 || entity->HasProperty(property)))
            return entity.Get();
    return nullptr;
}

// Answers for two cells, each with its own property, where 0 accepts any entity. The cell index is
// used only if it can answer for both; otherwise one walk over the list tests both cells together,
// instead of one walk for each.
bool World::HasItemEntityAtEither(const CellPos& a, int32_t propertyA, const CellPos& b, int32_t propertyB) const
{
    const std::vector<Ref<ItemEntity>>& entities = m_entities->itemEntities;
    if (entities.empty())
        return false;
    const auto matches = [](const ItemEntity& entity, int32_t property) {
        return property == 0 || entity.HasProperty(property);
    };
    int32_t firstA = -1;
    int32_t firstB = -1;
    if (ItemEntityCellScope::FirstInCell(*this, entities, m_grid.width, m_grid.height, a.x, a.y, firstA) &&
        ItemEntityCellScope::FirstInCell(*this, entities, m_grid.width, m_grid.height, b.x, b.y, firstB))
    {
        for (int32_t i = firstA; i >= 0; i = ItemEntityCellScope::NextInCell(i))
            if (matches(*entities[static_cast<size_t>(i)], propertyA))
                return true;
        for (int32_t i = firstB; i >= 0; i = ItemEntityCellScope::NextInCell(i))
            if (matches(*entities[static_cast<size_t>(i)], propertyB))
                return true;
        return false;
    }
    for (const Ref<ItemEntity>& entity : entities)
    {
        if (!entity)
            continue;
        const vec2i& at = entity->GetCellPos();
        if ((at == vec2i(a.x, a.y) && matches(*entity, propertyA)) ||
            (at == vec2i(b.x, b.y) && matches(*entity, propertyB)))
            return true;
    }
    return false;
}

// Templates are compared by name hash alone, so a name that carries only its hash works too. It is
// refused only when both text and hash are empty. Destroyed entities are included.
std::vector<ItemEntity*> World::FindEntitiesByTemplate(const HashString& name) const
{
    std::vector<ItemEntity*> out;
    if (name.Text().empty() && name.Hash() == 0)
        return out;
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
        if (entity && entity->GetItem() && entity->GetItem()->name.Hash() == name.Hash())
            out.push_back(entity.Get());
    return out;
}

// Gathers all matches and returns the first, so it costs a full pass over the list even when the
// match is near the front.
ItemEntity* World::FindEntityByTemplate(const HashString& name) const
{
    const std::vector<ItemEntity*> all = FindEntitiesByTemplate(name);
    return all.empty() ? nullptr : all.front();
}

// Leaves out destroyed entities that are still in the list. OnWorldReady fills the warehouse list
// from this.
std::vector<ItemEntity*> World::CollectItemEntities(int32_t property) const
{
    std::vector<ItemEntity*> out;
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
        if (entity && !entity->IsDestroyed() && entity->HasProperty(property))
            out.push_back(entity.Get());
    return out;
}

// Uses the same conditions as CollectItemEntities but stops at the first match.
ItemEntity* World::FindItemEntity(int32_t property) const
{
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
        if (entity && !entity->IsDestroyed() && entity->HasProperty(property))
            return entity.Get();
    return nullptr;
}

// Searches the dropped entities only; an item entity with this identifier is not found here.
DynamicEntity* World::FindDroppedByGuid(uint64_t id) const
{
    for (const Ref<DynamicEntity>& entity : m_entities->droppedEntities)
        if (entity && entity->GetIdentifier() == id)
            return entity.Get();
    return nullptr;
}
