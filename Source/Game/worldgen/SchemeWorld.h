// A room schema: the text file "levels/generate/NAME" lists rows of room slots, each slot a
// prefix of room files in "levels", its size and how many copies stand side by side. Placing the
// schema pastes one randomly chosen room file per copy into the world, row by row, each room on
// its slot's bottom row; a room wider than three cells gets an inactive object that marks it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ItemEntity;
class World;

class SchemeWorld
{
public:
    // One room file of a slot; its world is loaded the first time the variant is chosen.
    struct RoomVariance
    {
        std::string fileName;
        std::unique_ptr<World> world;
        // The file did not load: later copies do not read it again.
        bool failed = false;
    };
    struct RoomSlot
    {
        std::string prefix;
        std::vector<RoomVariance> variants;
        int32_t width = 0;
        int32_t height = 0;
        int32_t count = 0;
    };
    struct RoomRow
    {
        int32_t id = 0;
        int32_t width = 0;
        int32_t height = 0;
        std::vector<RoomSlot> slots;
    };

    // The largest side of a slot and the most copies of one; a schema's width and height stop at
    // this many cells too, the largest grid a level has.
    static constexpr int32_t kMaxCells = 500;
    // The tag of the objects that mark the placed rooms.
    static constexpr const char* kRoomBoundTag = "room_bound";

    SchemeWorld();
    ~SchemeWorld();
    SchemeWorld(const SchemeWorld&) = delete;
    SchemeWorld& operator=(const SchemeWorld&) = delete;

    // Reads "levels/generate/" + name and lists each slot's room files. A missing file, or a name
    // that is not one relative path, leaves the schema empty. Lines of fewer than four fields are
    // skipped; a prefix that is not one relative path inside "levels" gives a slot without rooms.
    void Load(const std::string& name);
    // Reads a schema from its text (the file's content).
    void Parse(const std::string& text);
    // Pastes one room per slot copy with the schema's top left corner at (x, y); the entities the
    // rooms brought are appended to entities when it is given.
    void PlaceRooms(World& world, int32_t x, int32_t y, std::vector<ItemEntity*>* entities = nullptr);
    // Releases every row, slot and loaded room.
    void Clear();

    const std::vector<std::unique_ptr<RoomRow>>& GetRows() const { return m_rows; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetEntranceY() const { return m_entranceY; }
    // Room files read from disk since the schema was made (each variant at most once).
    int32_t GetFilesRead() const { return m_filesRead; }

private:
    std::vector<std::unique_ptr<RoomRow>> m_rows;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_entranceY = 0;
    int32_t m_filesRead = 0;
};
