// The room schema: its text, the room files of its slots and their placement.
#include "Source/Game/worldgen/SchemeWorld.h"

#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/World.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "core/HashString.h"
#include "core/PathUtils.h"
#include "core/Random.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engFileSys.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace
{
// The pieces of the line between ";"; an empty last piece is dropped.
std::vector<std::string> SplitFields(std::string_view line)
{
    // Only one empty piece at the end is dropped: "3;room;8;2;" gives four fields, while
    // "3;room;;" keeps the third as an empty field. An empty line gives no fields at all.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t end = line.find(';', start);
        if (end == std::string_view::npos)
        {
            fields.emplace_back(line.substr(start));
            break;
        }
        fields.emplace_back(line.substr(start, end - start));
        start = end + 1;
    }
    if (!fields.empty() && fields.back().empty())
        fields.pop_back();
    return fields;
}

// The clamp comes before the cast, so an id or count too large for 32 bits ends at the limit
// instead of wrapping.
int32_t DecimalOf(const std::string& text)
{
    const long value = EngStrToInt(text.c_str(), 10);
    return static_cast<int32_t>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// floor(value + 0.5), a size kept within 0 .. kMaxCells.
int32_t SizeOf(const std::string& text)
{
    // Text without a leading number reads as 0. "7.5" becomes 8 and "-3" becomes 0; positive
    // infinity gives the maximum, and NaN fails the comparison with 0 and gives 0.
    const double value = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(value))
        return value > 0 ? SchemeWorld::kMaxCells : 0;
    const double rounded = std::floor(value + 0.5);
    return static_cast<int32_t>(std::clamp(rounded, 0.0, static_cast<double>(SchemeWorld::kMaxCells)));
}

// A prefix names files inside "levels" only: one relative path without wildcards.
bool IsSafePrefix(const std::string& prefix)
{
    // The prefix becomes part of the search pattern in Parse, where a wildcard of its own would
    // widen the match.
    return PathUtils::IsRelativeInside(prefix) && prefix.find_first_of("*?") == std::string::npos;
}
} // namespace

// Constructor and destructor are defined here because the header only forward-declares World, and
// destroying a unique_ptr to it needs the complete type.
SchemeWorld::SchemeWorld() = default;

SchemeWorld::~SchemeWorld() { Clear(); }

// m_filesRead is left alone, as it counts over the whole life of the object.
void SchemeWorld::Clear()
{
    m_rows.clear();
    m_width = 0;
    m_height = 0;
    m_entranceY = 0;
}

void SchemeWorld::Load(const std::string& name)
{
    if (!PathUtils::IsRelativeInside(name))
    {
        CoreServices::Log(CoreServices::kError, "SchemeWorld: the room schema '" + name +
                                                    "' is not a file inside levels/generate; no rooms are placed");
        return;
    }
    const std::string path = "levels/generate/" + name;
    bool opened = false;
    const std::string text = FileUtils::ReadWholeFile(path, &opened);
    if (!opened)
    {
        CoreServices::Log(CoreServices::kError, "SchemeWorld: the room schema " + path + " cannot be read");
        return;
    }
    Parse(text);
}

// Rows are appended to those already held, and the totals at the end run over all of them. The
// first line is a heading and is skipped whatever it holds; after it come the fields id, prefix,
// size and count.
void SchemeWorld::Parse(const std::string& text)
{
    engFileSys* files = engFileSys::Instance();
    RoomRow* row = nullptr;
    bool header = true;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        if (header)
        {
            header = false;
            continue;
        }
        const std::vector<std::string> fields = SplitFields(line);
        if (fields.size() < 4)
            continue;
        const int32_t id = DecimalOf(fields[0]);
        // Only neighbouring lines with the same id share a row: ids 1, 1, 2, 1 make three rows.
        // The raw pointer stays valid while m_rows grows, because each row is its own allocation.
        if (!row || row->id != id)
        {
            m_rows.push_back(std::make_unique<RoomRow>());
            row = m_rows.back().get();
            row->id = id;
        }
        RoomSlot slot;
        // "12,8" is 12 wide and 8 high; "12" alone is a square of 12.
        const size_t comma = fields[2].find(',');
        slot.width = SizeOf(fields[2].substr(0, comma));
        slot.height = comma == std::string::npos ? slot.width : SizeOf(fields[2].substr(comma + 1));
        slot.count = std::clamp(DecimalOf(fields[3]), 0, kMaxCells);
        row->height = std::max(row->height, slot.height);
        // A row is as wide as all its copies side by side, so a slot 20 wide with 3 copies adds
        // 60. The sum is made in 64 bits and capped before it is stored.
        row->width =
            static_cast<int32_t>(std::min<int64_t>(int64_t{row->width} + int64_t{slot.width} * slot.count, INT_MAX));
        slot.prefix = fields[1];
        if (!slot.prefix.empty())
        {
            if (!IsSafePrefix(slot.prefix))
                CoreServices::Log(CoreServices::kError, "SchemeWorld: the room prefix '" + slot.prefix +
                                                            "' is not a name inside levels; its slot stays empty");
            else
            {
                // The names come without their folder; a prefix with one keeps it.
                const size_t slash = slot.prefix.find_last_of('/');
                // PlaceRooms puts only "levels/" before the stored name, so the folder must be in
                // it: the prefix "caves/big_" and the found file "big_1.map" are stored as
                // "caves/big_1.map".
                const std::string folder =
                    slash == std::string::npos ? std::string() : slot.prefix.substr(0, slash + 1);
                for (const std::string& file : files->FindFiles("levels/" + slot.prefix + "*.map", 0))
                    slot.variants.push_back(RoomVariance{folder + file, nullptr, false});
            }
        }
        // A slot without variants is kept as well, since its width and count still take up space
        // in the row.
        row->slots.push_back(std::move(slot));
    }
    int64_t width = 0, height = 0;
    for (const std::unique_ptr<RoomRow>& r : m_rows)
    {
        width = std::max<int64_t>(width, r->width);
        height += r->height;
        // Zero means that no entrance was found yet. The value is the bottom edge of the first row
        // with an entrance slot, because the row's height is already added: with rows 10 and 12
        // high and the entrance in the second, it is 22.
        if (m_entranceY != 0)
            continue;
        for (const RoomSlot& slot : r->slots)
            if (!slot.prefix.empty() && slot.prefix.find("entrance") != std::string::npos)
            {
                m_entranceY = static_cast<int32_t>(std::min<int64_t>(height, kMaxCells));
                break;
            }
    }
    // The room area fits the largest grid; rooms beyond it are cut off by the grid's edge.
    m_width = static_cast<int32_t>(std::min<int64_t>(width, kMaxCells));
    m_height = static_cast<int32_t>(std::min<int64_t>(height, kMaxCells));
}

void SchemeWorld::PlaceRooms(World& world, int32_t originX, int32_t originY, std::vector<ItemEntity*>* entities)
{
    // The rooms' entities and bound objects live in the scene: it is made when there is none yet.
    GameObjectManager::Instance();
    const int32_t granite = world.FindBlockTypeIndex(HashString("granite"));
    const int32_t cell = world.GetCellSize();
    int64_t y = originY;
    for (const std::unique_ptr<RoomRow>& row : m_rows)
    {
        // Rows below the grid have nowhere to go.
        if (y >= world.GetHeight())
            break;
        int64_t x = originX;
        // The step by slot.width sits in the loop header, so a copy skipped with "continue" still
        // leaves its gap and the rooms after it keep their columns.
        for (RoomSlot& slot : row->slots)
            for (int32_t copy = 0; copy < slot.count && x < world.GetWidth(); ++copy, x += slot.width)
            {
                if (slot.variants.empty())
                    continue;
                // Each copy draws anew, so the same room file can appear several times in one
                // slot.
                RoomVariance& variant =
                    slot.variants[static_cast<size_t>(Random::Int(static_cast<int>(slot.variants.size())))];
                // The loaded world stays in the variant and serves later copies until Clear.
                // Failed reads count in m_filesRead too.
                if (!variant.world && !variant.failed)
                {
                    variant.world = std::make_unique<World>();
                    variant.world->Reset();
                    ++m_filesRead;
                    if (!variant.world->LoadFromFile("levels/" + variant.fileName, &world))
                    {
                        CoreServices::Log(CoreServices::kError,
                                          "SchemeWorld: the room levels/" + variant.fileName + " cannot be read");
                        variant.world.reset();
                        variant.failed = true;
                    }
                }
                if (!variant.world)
                    continue;
                const auto rect = World::AreaRect(*variant.world);
                if (rect[2] <= 0 || rect[3] <= 0)
                    continue;
                // w and h are the distances from the first to the last column and row, one less
                // than the room's size in cells.
                const int32_t w = rect[2] - 1;
                const int32_t h = rect[3] - 1;
                // The slot's own height sets the bottom row, not the row's: slots of different
                // heights share their top edge y. With y 0 and height 10 the bottom row is 9.
                const int32_t bottom = static_cast<int32_t>(y) + slot.height - 1;
                // Halving h this way keeps odd and even heights on the same floor: the row passed,
                // less h / 2, is bottom - h, the top row the marker uses below.
                std::vector<ItemEntity*> made = world.PasteArea(static_cast<int32_t>(x) + w / 2, bottom - (h - h / 2),
                                                                *variant.world, false, granite);
                if (entities)
                    entities->insert(entities->end(), made.begin(), made.end());
                // A room of at most three columns gets no marker, but its entities are already in
                // the list.
                if (w <= 2)
                    continue;
                // No pointer to the marker is kept here, so Clear does not remove it.
                auto* bound = new GameObject(String(("room " + variant.fileName).c_str()), true, true);
                bound->SetActive(false);
                const float boxWidth = static_cast<float>((w + 1) * cell);
                const float boxHeight = static_cast<float>((h + 1) * cell);
                bound->GetSizeRect().SetSize(boxWidth, boxHeight);
                // The position is the middle of the box in world units. With cells of 20, a room 9
                // wide at column 10 has a box 180 wide centred at 200 + 90 = 290.
                bound->GetTransform()->SetPosition(static_cast<float>(x * cell) + boxWidth * 0.5f,
                                                   static_cast<float>((bottom - h) * cell) + boxHeight * 0.5f);
                bound->AddTag(HashString(kRoomBoundTag));
            }
        // The next row starts below the tallest slot of this one.
        y += row->height;
    }
}
