// The world's drawing around the grid: the sky above the horizon, the corner pieces that blocks
// draw into their neighbours, and the overlay drawn on top of everything.
#include "Source/Game/world/World.h"

#include "Source/Game/buildings/Houses.h"
#include "Source/Game/render/Backgrounds.h"
#include "Source/Game/render/Parallax.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/WorldVisuals.h"
#include "core/Color4i.h"
#include "core/Config.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/engImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace
{
const Color4i kGridColour(200, 200, 200, 255);
const Color4i kStartColour(0, 0, 200, 255);
const Color4i kCoordinatesColour(255, 255, 255, 50);
const Color4i kTextColour(255, 255, 255, 255);
// The rooms view: the cells of a built room green (its interior more strongly), its walls red over
// that, the cells of a room that is not built yellow, and the room's start cell blue.
const Color4i kRoomInterior(0, 255, 0, 150);
const Color4i kRoomCell(0, 255, 0, 50);
const Color4i kRoomWall(255, 0, 0, 50);
const Color4i kRoomUnbuilt(255, 255, 0, 50);
const Color4i kRoomStart(0, 0, 255, 50);
const Color4i kTotemArea(255, 0, 0, 255);
// Where the coordinates view writes the column numbers (screen row) and the row numbers (screen
// column), in pixels.
constexpr float kColumnNumbersY = 70.0f;
constexpr float kRowNumbersX = 50.0f;

// Debug text in screen pixels through the default font; nothing without fonts.
void OverlayText(const vec2f& screen, const char* text)
{
    engFontManager* fonts = engFontManager::Instance();
    if (engFont* font = fonts ? fonts->GetDefaultFont() : nullptr; font && font->Precache())
        font->DrawText(screen, std::string_view(text), 0.0f, vec2f(1.0f, 1.0f));
}
} // namespace

void World::DrawSky()
{
    if (IsResetPending())
        return;
    const vec2i screen(m_view.screenWidth, m_view.screenHeight);
    const float cs = static_cast<float>(m_grid.cellSize);
    const float z = Scale::GetZoom();
    const vec2f& camera = m_view.cameraOffset;
    engDraw* draw = engDraw::Instance();

    // The parallax scenery shows through each zone in view, clipped to the zone.
    Parallax* parallax = Parallax::Instance();
    const std::vector<BBox>& regions = m_level.parallaxRegions;
    for (size_t i = 0; i < regions.size(); ++i)
    {
        const BBox& region = regions[i];
        const vec2f centre(region.GetPosition().x * cs, region.GetPosition().y * cs);
        const float margin =
            static_cast<float>(static_cast<int32_t>(std::max(region.GetWidth(), region.GetHeight()) * cs / 2.0f));
        const float px = camera.x + centre.x, py = camera.y + centre.y;
        if (!(-margin < px && px < m_view.viewSize.x + margin && -margin < py && py < m_view.viewSize.y + margin))
            continue;
        const vec2f corner = region.GetMin();
        draw->SetClipRect(static_cast<int32_t>(std::floor((corner.x * cs + camera.x) * z + 0.5f)),
                          static_cast<int32_t>(std::floor((corner.y * cs + camera.y) * z + 0.5f)),
                          static_cast<int32_t>(std::floor(z * region.GetWidth() * cs + 0.5f)),
                          static_cast<int32_t>(std::floor(z * region.GetHeight() * cs + 0.5f)));
        parallax->Draw(GetParallaxRegionSet(i), centre, this);
    }
    draw->ClearClipRect();

    // The screen row of the horizon line, from the values of the last view refresh.
    const float horizon =
        static_cast<float>(m_level.horizonRow + 1) * m_view.cellSizeZoomed + m_view.cameraOffsetZoomed.y;
    if (horizon < 0.0f)
        return;
    const int32_t clipHeight = std::clamp(static_cast<int32_t>(std::ceil(horizon)), 0, screen.y);
    draw->SetClipRect(0, 0, screen.x, clipHeight);
    // The three skies by alpha, weakest first (equal alphas keep the order day, sunset, night).
    std::vector<Backgrounds::ImagePair>& pairs = m_draw.skyPairs;
    pairs.assign(
        {{m_level.running.daySkyAlpha, 0}, {m_level.running.sunsetSkyAlpha, 1}, {m_level.running.nightSkyAlpha, 2}});
    // An insertion sort keeps equal alphas in order without the buffer a stable sort would take.
    for (size_t i = 1; i < pairs.size(); ++i)
        for (size_t j = i; j > 0 && pairs[j].first < pairs[j - 1].first; --j)
            std::swap(pairs[j], pairs[j - 1]);
    Backgrounds* backgrounds = Backgrounds::Instance();
    backgrounds->SetScreenSize(screen);
    const vec2f position(camera.x, horizon - static_cast<float>(screen.y));
    backgrounds->DrawLayers(pairs, position, vec2i(0, clipHeight));
    backgrounds->DrawSkeletons(position);
    draw->ClearClipRect();
}

void World::DrawCornerPieces(int32_t layer, int32_t cellIndex, const vec2f& position, int32_t cornerMask,
                             const Color3i colours[4])
{
    if (m_grid.width <= 0)
        return;
    const int32_t x = cellIndex % m_grid.width;
    const int32_t y = cellIndex / m_grid.width;
    const int32_t up = GetFrontBlockIndex(x, y - 1), down = GetFrontBlockIndex(x, y + 1);
    const int32_t left = GetFrontBlockIndex(x - 1, y), right = GetFrontBlockIndex(x + 1, y);
    auto group = [this](int32_t index) {
        const BlockType* type = GetBlockType(index);
        return type ? type->cornerGroup : 0;
    };
    const BlockType* own = GetBlockType(GetFrontBlockIndex(x, y));
    const int32_t level = own ? own->drawLayer : BlockType::kDrawNormal;
    const float s = static_cast<float>(m_grid.cellSize);
    // Corner k: the mask bit, the two neighbours, its place on the cell and its colour.
    struct Corner
    {
        int32_t bit, a, b;
        float dx, dy;
        int32_t colour;
    };
    const Corner corners[4] = {{1, up, left, 0.0f, 0.0f, 0},
                               {2, up, right, s, 0.0f, 1},
                               {4, down, left, 0.0f, s, 3},
                               {8, down, right, s, s, 2}};
    for (int32_t k = 0; k < 4; ++k)
    {
        const Corner& corner = corners[k];
        if (!(cornerMask & corner.bit) || corner.a == -1 ||
            !(corner.a == corner.b || group(corner.a) == group(corner.b)))
            continue;
        const BlockType* type = GetBlockType(corner.a);
        if (type && type->GetBase() && type->GetCornerImageCount() == 0)
            type = type->GetBase();
        if (!type || type->GetCornerImageCount() < k + 1 || level >= type->drawLayer)
            continue;
        vec2f imageSize, uvOffset, uvScale;
        engImage* image = type->GetCornerImage(k, imageSize, uvOffset, uvScale);
        if (!image)
            continue;
        const vec2f size(imageSize.x / 100.0f * s, imageSize.y / 100.0f * s);
        const vec2f at(position.x + corner.dx - size.x / 2, position.y + corner.dy - size.y / 2);
        Render::Instance()->PushTextureRect(layer, at, size, image->GetHandle(), uvOffset, uvOffset + uvScale,
                                            colours[corner.colour], true);
    }
}

void World::DrawZoomedSquare(float x, float y, float size)
{
    const float z = Scale::GetZoom();
    const float left = x * z, top = y * z, right = x * z + size * z, bottom = y * z + size * z;
    engDraw* draw = engDraw::Instance();
    draw->DrawLine(left, top, right, top);
    draw->DrawLine(right, top, right, bottom);
    draw->DrawLine(right, bottom, left, bottom);
    draw->DrawLine(left, bottom, left, top);
}

void World::DrawOverlay()
{
    CellRange range;
    if ((m_draw.showGrid || m_draw.showCoordinates) && GetViewCellRange(range))
        DrawOverlayCells(range);
    // The rooms draw their marks always.
    if (Houses* houses = GetHouses())
    {
        houses->DrawEffects();
        if (m_draw.showHouses)
            DrawRoomsView(*houses);
    }
}

void World::DrawOverlayCells(const CellRange& range)
{
    const float s = static_cast<float>(m_grid.cellSize);
    const vec2f& c = m_view.cameraOffset;
    engDraw* draw = engDraw::Instance();
    const Color4i previous = draw->GetColor();
    for (int32_t x = range.x0; x <= range.x1; ++x)
        for (int32_t y = range.y0; y <= range.y1; ++y)
        {
            const vec2f q(c.x + static_cast<float>(x) * s, c.y + static_cast<float>(y) * s);
            if (m_draw.showGrid)
            {
                draw->SetColor(kGridColour);
                DrawZoomedSquare(q.x, q.y, s);
                if (CellPos{x, y} == m_level.startCell)
                {
                    draw->SetColor(kStartColour);
                    DrawZoomedSquare(q.x + 1.0f, q.y + 1.0f, s - 2.0f);
                    DrawZoomedSquare(q.x + 2.0f, q.y + 2.0f, s - 3.0f);
                }
            }
            if (m_draw.showCoordinates)
            {
                DrawCoordinatesView(x, y, range, q);
                draw->SetColor(kCoordinatesColour);
                DrawZoomedSquare(q.x, q.y, s);
            }
        }
    draw->SetColor(previous);
}

// The texts of the block-coordinates view for a visible cell at view position q: the water's
// direction and body number, the open-background mark, the column and row numbers and the
// row's water units.
void World::DrawCoordinatesView(int32_t x, int32_t y, const CellRange& range, const vec2f& q)
{
    const float s = static_cast<float>(m_grid.cellSize);
    const float z = Scale::GetZoom();
    engDraw::Instance()->SetColor(kTextColour);
    char text[48];
    const CellPos cell{x, y};
    if (IWorldEnvironment::Get().GetWaterLevel(*this, cell) > 0)
    {
        const vec2f centre(q.x + s / 2.0f, q.y + s / 2.0f);
        const int32_t counter = IWorldEnvironment::Get().GetUnitCounter(
            *this, IWorldEnvironment::Get().PointToUnit(*this, centre - m_view.cameraOffset));
        if (counter != 0)
            OverlayText(centre * z, counter >= 1 ? "+" : "-");
        std::snprintf(text, sizeof text, "%d", IWorldEnvironment::Get().GetWaterBodyAt(*this, cell));
        OverlayText(q * z, text);
    }
    const WorldCell* grid = GetCell(cell);
    if (const BackgroundCell* record = GetBackgroundCell(x, y); grid && grid->back < 0 && record && record->open)
        OverlayText(q * z, "t");
    if (y == range.y0 + 1)
    {
        std::snprintf(text, sizeof text, "x%d", x);
        OverlayText(vec2f(q.x * z, kColumnNumbersY), text);
    }
    if (x == range.x0)
    {
        std::snprintf(text, sizeof text, "%d", y);
        OverlayText(vec2f(kRowNumbersX, q.y * z), text);
        // The water units of the row's five fifths, top to bottom, beside the row number.
        for (int32_t k = 0; k < 5; ++k)
        {
            const float top = q.y + static_cast<float>(k) * s / 5.0f;
            const vec2i unit =
                IWorldEnvironment::Get().PointToUnit(*this, vec2f(q.x, top + 1.0f) - m_view.cameraOffset);
            std::snprintf(text, sizeof text, "%d", unit.y);
            OverlayText(vec2f(kRowNumbersX + 30.0f, top * z), text);
        }
    }
}

void World::DrawRoomsView(const Houses& houses)
{
    const float s = static_cast<float>(m_grid.cellSize);
    const float z = Scale::GetZoom();
    const vec2f& c = m_view.cameraOffset;
    engDraw* draw = engDraw::Instance();
    const Color4i previous = draw->GetColor();
    auto at = [&](const CellPos& cell) {
        return vec2f(c.x + static_cast<float>(cell.x) * s, c.y + static_cast<float>(cell.y) * s);
    };
    auto fill = [&](const CellPos& cell, const Color4i& colour) {
        draw->SetColor(colour);
        const vec2f q = at(cell);
        Render::DrawSquareNow(q.x, q.y, s, -1);
    };
    char text[16];
    for (const Ref<House>& room : houses.GetRooms())
    {
        for (const CellPos& cell : room->cells)
        {
            const int32_t inside = room->InteriorIndexOf(cell);
            if (room->built)
            {
                fill(cell, inside >= 0 ? kRoomInterior : kRoomCell);
                if (House::Holds(room->walls, cell))
                    fill(cell, kRoomWall);
            }
            else
                fill(cell, kRoomUnbuilt);
            if (inside >= 0)
            {
                draw->SetColor(kTextColour);
                std::snprintf(text, sizeof text, "%d", inside);
                OverlayText(at(cell) * z, text);
            }
        }
        fill(room->start, kRoomStart);
    }
    // The totems' areas: a circle of the configured radius round each totem's cell centre.
    const Config* config = Config::InstanceIfExists();
    const float radius = s * static_cast<float>(config ? config->housetotemradius : 0) * z;
    draw->SetColor(kTotemArea);
    for (const CellPos& cell : Houses::GetTotemCells())
        draw->DrawCircle(vec2f((c.x + (static_cast<float>(cell.x) + 0.5f) * s) * z,
                               (c.y + (static_cast<float>(cell.y) + 0.5f) * s) * z),
                         radius, -1);
    draw->SetColor(previous);
}
