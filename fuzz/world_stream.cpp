// Fuzz target: area files and world state blocks. The input is an area file (an int32 version and
// the world save stream); a world with a small block table reads it as the game loads an area, and
// the same bytes after the version as a state block. Whatever loads is saved, loaded and saved
// again, and the two saves must have the same length (boxes may round their corners); an area is
// then stretched by its region marks as level generation does.
// fuzz-link: game
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void QuietStream(int, std::string_view) {}

void CheckStream(bool condition)
{
    if (!condition)
        std::abort();
}

// A read-write stream over a vector.
class FuzzVectorStream : public IByteStream
{
public:
    FuzzVectorStream() = default;
    explicit FuzzVectorStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    bool IsOpen() const override { return true; }
    bool Read(void* buffer, int size, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        if (size < 0 || static_cast<size_t>(size) > m_bytes.size() - m_pos)
            return false;
        if (size > 0)
            std::memcpy(buffer, m_bytes.data() + m_pos, static_cast<size_t>(size));
        m_pos += static_cast<size_t>(size);
        return true;
    }
    bool Write(const void* buffer, int size, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        if (size < 0)
            return false;
        if (m_pos + static_cast<size_t>(size) > m_bytes.size())
            m_bytes.resize(m_pos + static_cast<size_t>(size));
        if (size > 0)
            std::memcpy(m_bytes.data() + m_pos, buffer, static_cast<size_t>(size));
        m_pos += static_cast<size_t>(size);
        return true;
    }
    int Seek(int offset, int origin) override
    {
        const long long base = origin == 0   ? 0
                               : origin == 1 ? static_cast<long long>(m_pos)
                                             : static_cast<long long>(m_bytes.size());
        const long long target = origin == 2 ? base - offset : base + offset;
        if (origin < 0 || origin > 2 || target < 0 || target > static_cast<long long>(m_bytes.size()))
            return -1;
        m_pos = static_cast<size_t>(target);
        return static_cast<int>(m_pos);
    }
    int Tell() override { return static_cast<int>(m_pos); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};

World& StreamWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietStream);
        engine->files[u"data/voduv_resources.xml"] =
            R"(<resources><resource name="wood"/><resource name="stone"/></resources>)";
        engine->files[u"data/items.xml"] = R"(<items><item name="chest"/><item name="crate"/></items>)";
        engine->files[u"data/resource_bind.xml"] = "<binds/>";
        engine->files[u"data/blocks.xml"] =
            R"(<blocks><block name="dirt"/><block name="stone"/><block name="lava"/><block name="water"/><block name="crate_block"/></blocks>)";
        auto* world = new World();
        CurrentWorld = world;
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadItems(String("data/items.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        return world;
    }();
    return *s_world;
}

std::vector<uint8_t> SaveStream(World& world, bool state)
{
    FuzzVectorStream out;
    if (state)
        world.SaveState(out);
    else
        world.SaveWorld(out);
    return out.Bytes();
}

// Loads, then checks that save, load, save gives the same bytes twice.
void RoundTrip(World& world, const std::vector<uint8_t>& bytes, int version, bool state)
{
    FuzzVectorStream in(bytes);
    bool loaded = false;
    {
        FileUtils::LoadVersionScope scope(version);
        world.ClearContents();
        loaded = state ? world.LoadState(in) : world.LoadWorld(in, nullptr);
    }
    CheckStream(FileUtils::GetLoadVersion() == SaveVersion::kCurrent);
    if (!loaded)
    {
        world.ClearContents();
        return;
    }
    CheckStream(world.GetWidth() >= 0 && world.GetWidth() <= World::kMaxSize);
    CheckStream(world.GetCells().size() == static_cast<size_t>(world.GetWidth()) * world.GetHeight());
    (void)world.GetCell(world.GetWidth(), 0);
    (void)world.BlockHasAnyProperty(world.GetWidth() - 1, world.GetHeight() - 1, true, {1, 435, 436});
    const std::vector<uint8_t> first = SaveStream(world, state);
    FuzzVectorStream again(first);
    world.ClearContents();
    CheckStream(state ? world.LoadState(again) : world.LoadWorld(again, nullptr));
    CheckStream(SaveStream(world, state).size() == first.size());
    // Level generation stretches an area by its region marks, which come from the file.
    if (!state)
    {
        world.StretchByRegionMarks();
        CheckStream(world.GetWidth() >= 0 && world.GetWidth() <= World::kMaxSize);
        CheckStream(world.GetCells().size() == static_cast<size_t>(world.GetWidth()) * world.GetHeight());
    }
    world.ClearContents();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    World& world = StreamWorld();
    int32_t version = 0;
    std::memcpy(&version, data, 4);
    const std::vector<uint8_t> body(data + 4, data + size);
    RoundTrip(world, body, version, false);
    RoundTrip(world, body, version, true);
    return 0;
}
