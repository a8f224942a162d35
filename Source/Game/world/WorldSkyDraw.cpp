// The world's drawing around the grid: the sky above the horizon, the corner pieces that blocks
// draw into their neighbours, and the overlay drawn on top of everything.
#include "Source/Game/world/World.h"

#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldVisuals.h"
#include "core/Color4i.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// The sky picture of each sky kind of the day and night cycle: day, sunset, night.
constexpr std::array<size_t, 3> kSkyImageOfKind = {0, 2, 3};
const Color4i kGridColour(200, 200, 200, 255);
const Color4i kStartColour(0, 0, 200, 255);
const Color4i kCoordinatesColour(255, 255, 255, 50);
} // namespace

void World::DrawSky()
{
    if (IsResetPending())
        return;
    const float screenWidth = static_cast<float>(m_view.screenWidth);
    const float screenHeight = static_cast<float>(m_view.screenHeight);
    // The screen row of the horizon line, from the values of the last view refresh.
    const float horizon = static_cast<float>(m_level.horizonRow + 1) * m_view.cellSizeZoomed + m_view.cameraOffsetZoomed.y;
    if (horizon < 0.0f)
        return;
    const int32_t clipHeight = std::clamp(static_cast<int32_t>(std::ceil(horizon)), 0, m_view.screenHeight);
    engDraw* draw = engDraw::Instance();
    draw->SetClipRect(0, 0, m_view.screenWidth, clipHeight);
    // The three skies by alpha, weakest first (equal alphas keep the order day, sunset, night).
    std::array<std::pair<int32_t, int32_t>, 3> pairs = {{{m_level.running.daySkyAlpha, 0},
                                                         {m_level.running.sunsetSkyAlpha, 1},
                                                         {m_level.running.nightSkyAlpha, 2}}};
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Stand-in for the background layers: each sky picture stretched over the screen above the
    // horizon at its alpha. Their layered scenery and second pass come with the backgrounds.
    const Color4i previous = draw->GetColor();
    for (const auto& [alpha, kind] : pairs)
    {
        const int32_t image = m_visuals->skyImages[kSkyImageOfKind[static_cast<size_t>(kind)]];
        if (alpha <= 0 || image < 0)
            continue;
        draw->SetColor(Color4i(255, 255, 255, std::clamp(alpha, 0, 255)));
        Render::DrawQuadNow(0.0f, horizon - screenHeight, screenWidth, screenHeight, false, image, false, 0.0f);
    }
    draw->SetColor(previous);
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
        if (!(cornerMask & corner.bit) || corner.a == -1 || !(corner.a == corner.b || group(corner.a) == group(corner.b)))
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
    if (!(m_draw.showGrid || m_draw.showCoordinates) || !GetViewCellRange(range))
        return;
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
                draw->SetColor(kCoordinatesColour);
                DrawZoomedSquare(q.x, q.y, s);
            }
        }
    draw->SetColor(previous);
}
