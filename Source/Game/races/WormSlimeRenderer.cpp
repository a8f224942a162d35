// The digging worm's slime overlay.
#include "Source/Game/races/WormSlimeRenderer.h"

#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/Drawer.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/world/World.h"
#include "core/Color4i.h"
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/PathUtils.h"
#include "core/Random.h"
#include "framework/engImage.h"

#include <algorithm>
#include <cmath>

// Keeps a grid with one slime record per world cell and paints the slimed ones over the blocks.
// Awake sizes the grid and loads the pictures, and Start readies the owner's drop component.
// SetSlime marks cells, and the crash event hands out the resources and cleans the cell again.
// Render only queues a drawer, which calls back into DrawSlime once its layer is reached. Drawing,
// saving and the crash handler all work on the same record vector, stored row by row.
REGISTER_GAME_BEHAVIOUR(WormSlimeRenderer)

namespace
{
const HashString kCrashEvent("World_CrashBlock");

// Runs the slime draw when layer 76 is drawn.
class SlimeDrawer final : public Drawer
{
public:
    explicit SlimeDrawer(WormSlimeRenderer* slime) : m_slime(slime) {}
    void Draw() override { m_slime->DrawSlime(); }

private:
    // Not owned: the behaviour must still exist when the queued layer is drawn.
    WormSlimeRenderer* m_slime;
};

// Strips blanks from both ends; " a.png " has first 1 and last 5, so 5 characters are kept. Text
// of blanks alone gives an empty string.
String Trimmed(const String& text)
{
    const std::string& s = text;
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return String();
    const size_t last = s.find_last_not_of(" \t\r\n");
    return String(s.substr(first, last - first + 1));
}
} // namespace

WormSlimeRenderer::WormSlimeRenderer()
{
    // The listener holds a raw pointer to this object and is registered under it, which is how the
    // destructor finds and removes it.
    AddGlobalEventListener(kCrashEvent,
                           GlobalEventListener{new Container<WormSlimeRenderer, void(const vec2i&, int32_t)>(
                                                   this, &WormSlimeRenderer::OnBlockCrashed),
                                               this});
}

WormSlimeRenderer::~WormSlimeRenderer() { RemoveGlobalEventListeners(this); }

void WormSlimeRenderer::MakeCells(int32_t width, int32_t height)
{
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    // Drops all earlier slime. Both factors are widened before the multiplication so that the
    // product is not computed in 32 bits.
    m_cells.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), Cell{});
}

void WormSlimeRenderer::Awake()
{
    const World* world = GetOwner() ? GetOwner()->GetWorld() : nullptr;
    // Without an owner or world the grid is empty; Find then returns null for every cell and
    // Render queues nothing.
    MakeCells(world ? world->GetWidth() : 0, world ? world->GetHeight() : 0);

    const String folder = GetParam(HashString("image_path"));
    std::vector<String> names;
    GetParam(HashString("images")).Split(',', names);
    m_images.clear();
    for (const String& name : names)
    {
        const String trimmed = Trimmed(name);
        // Blank entries are skipped, so "a.png, ,b.png" loads two pictures and leaves no gap in
        // the indices that variants select.
        if (trimmed.empty())
            continue;
        auto image = std::make_unique<engImage>();
        image->LoadFromPath(PathUtils::JoinUtf8Wide({std::string_view(folder), std::string_view(trimmed)}));
        m_images.push_back(std::move(image));
    }
}

void WormSlimeRenderer::Start()
{
    GameObject* owner = GetOwner();
    if (!owner)
        return;
    // An existing component is reused, so the resource list parsed below goes to the one
    // OnBlockCrashed later looks up.
    auto* drops = owner->GetComponent<ResourceDropBehaviour>();
    if (!drops)
    {
        drops = new ResourceDropBehaviour();
        owner->AddComponent(drops);
    }
    drops->ParseResources(GetParam(HashString("resources")));
}

void WormSlimeRenderer::Render()
{
    if (m_cells.empty())
        return;
    ::Render* render = ::Render::Instance();
    // The leading :: is needed because inside this class Render names the method, not the
    // renderer.
    render->PushDrawer(kLayer, render->NewDrawer<SlimeDrawer>(this), Color4i(255, 255, 255, 255));
}

WormSlimeRenderer::Cell* WormSlimeRenderer::Find(const vec2i& cell)
{
    // The bounds test comes before the indexing: an x equal to the width would otherwise land on
    // the first cell of the next row.
    if (m_cells.empty() || cell.x < 0 || cell.y < 0 || cell.x >= m_width || cell.y >= m_height)
        return nullptr;
    return &m_cells[static_cast<size_t>(cell.y) * static_cast<size_t>(m_width) + static_cast<size_t>(cell.x)];
}

void WormSlimeRenderer::SetSlime(const vec2i& cell)
{
    // The variant is drawn from the pictures loaded so far, so Awake has to run first. Slimed
    // cells get a new picture, and cleaned ones can drop resources again.
    if (Cell* record = Find(cell))
        *record = Cell{0, cell.x, cell.y, Random::Int(static_cast<int>(m_images.size()))};
}

bool WormSlimeRenderer::HasSlime(const vec2i& cell) const
{
    // Find is not const; the cast is only used to read the record.
    const Cell* record = const_cast<WormSlimeRenderer*>(this)->Find(cell);
    return record && record->clean == 0;
}

void WormSlimeRenderer::OnBlockCrashed(const vec2i& cell, int32_t blockIndex)
{
    (void)blockIndex;
    Cell* record = Find(cell);
    if (!record || record->clean != 0)
        return;
    if (GameObject* owner = GetOwner())
        if (auto* drops = owner->GetComponent<ResourceDropBehaviour>())
            drops->DropResources();
    // Cleaned even when no drop component was found; this mark stops a second crash of the cell
    // from dropping again.
    record->clean = 1;
}

void WormSlimeRenderer::SaveState(IByteStream& stream)
{
    FileUtils::WriteInt(stream, m_width);
    FileUtils::WriteInt(stream, m_height);
    for (const Cell& cell : m_cells)
    {
        // One byte and three 4-byte integers make the 13 of kSavedCellBytes; LoadState reads the
        // same fields in the same order.
        FileUtils::WriteRaw8(stream, cell.clean);
        FileUtils::WriteInt(stream, cell.x);
        FileUtils::WriteInt(stream, cell.y);
        FileUtils::WriteInt(stream, cell.variant);
    }
}

bool WormSlimeRenderer::LoadState(IByteStream& stream)
{
    int32_t width = 0;
    int32_t height = 0;
    if (!FileUtils::ReadInt(stream, width) || !FileUtils::ReadInt(stream, height))
        return false;
    // The cells must be in the stream: a damaged size would otherwise make a huge grid first.
    const int64_t count = static_cast<int64_t>(width) * static_cast<int64_t>(height);
    // The signs are tested separately because two negative sizes have a positive product. The
    // INT32_MAX test comes before the cast, which would otherwise cut the count.
    if (width < 0 || height < 0 || count > INT32_MAX ||
        !FileUtils::CountFits(stream, static_cast<int32_t>(count), kSavedCellBytes))
        return false;
    if (width != m_width || height != m_height)
        MakeCells(width, height);
    for (Cell& cell : m_cells)
        if (!FileUtils::ReadRaw8(stream, cell.clean) || !FileUtils::ReadInt(stream, cell.x) ||
            !FileUtils::ReadInt(stream, cell.y) || !FileUtils::ReadInt(stream, cell.variant))
            return false;
    return true;
}

void WormSlimeRenderer::DrawSlime()
{
    World* world = GetOwner() ? GetOwner()->GetWorld() : nullptr;
    // Without pictures a slimed cell has nothing to show.
    if (!world || m_images.empty() || m_cells.empty())
        return;
    const float size = static_cast<float>(world->GetCellSize());
    if (size <= 0.0f)
        return;
    const vec2f camera = world->GetCameraOffset();
    const vec2f& view = world->GetViewSize();
    // Starts about one cell before the view's edge. With size 40, camera.x -400 and view width
    // 800, the first column is floor(9.5) = 9 and the last 9 + 20 + 2 = 31, while columns 10 to 29
    // are in view.
    const int32_t firstColumn = static_cast<int32_t>(std::floor(-camera.x / size - 1.0f + 0.5f));
    const int32_t firstRow = static_cast<int32_t>(std::floor(-camera.y / size - 1.0f + 0.5f));
    const int32_t lastColumn = firstColumn + static_cast<int32_t>(std::floor(view.x / size + 0.5f)) + 2;
    const int32_t lastRow = firstRow + static_cast<int32_t>(std::floor(view.y / size + 0.5f)) + 2;
    // Keeps the indices inside the grid; the empty check above ensures that the upper bounds are
    // not negative.
    const int32_t x0 = std::clamp(firstColumn, 0, m_width - 1), x1 = std::clamp(lastColumn, 0, m_width - 1);
    const int32_t y0 = std::clamp(firstRow, 0, m_height - 1), y1 = std::clamp(lastRow, 0, m_height - 1);
    const int32_t imageCount = static_cast<int32_t>(m_images.size());
    // Column by column, with no light moving meanwhile: neighbouring cells share their corners.
    world->BeginCornerLightPass();
    for (int32_t column = x0; column <= x1; ++column)
        for (int32_t row = y0; row <= y1; ++row)
        {
            const Cell& cell =
                m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_width) + static_cast<size_t>(column)];
            // A negative variant (only a damaged save holds one) names no picture.
            if (cell.clean != 0 || cell.variant < 0)
                continue;
            Color3i lights[4];
            world->GetCellCornerLights(CellPos{column, row}, world->GetCellFlags(column, row), lights);
            const uint32_t colours[4] = {::Render::PackColor(lights[0]), ::Render::PackColor(lights[1]),
                                         ::Render::PackColor(lights[2]), ::Render::PackColor(lights[3])};
            // The modulo keeps a saved variant valid when fewer pictures are loaded now: variant 7
            // with 3 pictures shows picture 1.
            const int32_t texture = m_images[static_cast<size_t>(cell.variant % imageCount)]->GetHandle();
            ::Render::DrawTextureRegionNow(size * static_cast<float>(cell.x) + camera.x,
                                           size * static_cast<float>(cell.y) + camera.y, size, size, texture,
                                           vec2f(0.0f, 0.0f), vec2f(1.0f, 1.0f), true, colours);
        }
    // Closes the pass begun before the loops; the loops only skip cells and never return, so the
    // pair stays matched.
    world->EndCornerLightPass();
}
