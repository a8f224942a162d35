// The skeleton preview's pieces that need no world editor: its draw-list callback, the grid and
// belt geometry, and the aging of the event log.
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/tools/CollectionEditor.h"
#include "framework/engDraw.h"

#include <imgui.h>

#include <chrono>
#include <cmath>

namespace CollectionPreview
{
// The preview area in pixels, and the ground point measured from its top-left corner: half way
// across and 350 down. Zoom changes the spacing of the lines but not these values.
constexpr float kWidth = 360.0f;
constexpr float kHeight = 500.0f;
constexpr float kGroundX = 180.0f;
constexpr float kGroundY = 350.0f;
constexpr float kCell = 60.0f;

// The system clock can be set back, which makes an event look newer than now; AgeEventLog takes
// such an age as 0.
int64_t SystemMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
} // namespace CollectionPreview

// Static, so a pointer to it is still valid when the callback runs, which is while the draw lists
// are rendered, after the window was built.
CollectionEditor::PreviewDraw& CollectionEditor::PreviewDrawState()
{
    static PreviewDraw state;
    return state;
}

void CollectionEditor::DrawPreviewCallback(const ImDrawList*, const ImDrawCmd* command)
{
    const auto* draw = command ? static_cast<const PreviewDraw*>(command->UserCallbackData) : nullptr;
    // The editor's destructor resets the state to a null entity, and a callback that comes after
    // it then draws nothing.
    if (!draw || !draw->entity)
        return;
    engDraw::Instance()->SetColorRGBA(255, 255, 255, 255);
    // The offset is set on the entity's resource and the scale on the entity, both before Draw.
    if (SpineAnimation* resource = draw->entity->GetResource())
        resource->offset = draw->offset;
    draw->entity->SetScale(draw->scale);
    draw->entity->Draw(draw->position, draw->mirror, 0.0f);
}

std::vector<float> CollectionEditor::GridColumns(float x0, float zoom)
{
    using namespace CollectionPreview;
    const float cell = zoom * kCell;
    std::vector<float> xs;
    // A step of zero or less would not bring the loop to the right edge.
    if (cell <= 0.0f)
        return xs;
    // Puts the ground point midway between two lines. At zoom 1 the cell is 60 and fmod(180, 60)
    // is 0, so the lines run from x0 - 30 to x0 + 330, and x0 + 180 lies between those at 150 and
    // 210.
    for (float x = x0 - cell / 2.0f + std::fmod(kGroundX, cell); x < x0 + kWidth; x += cell)
        xs.push_back(x);
    return xs;
}

std::vector<float> CollectionEditor::GridRows(float y0, float zoom)
{
    using namespace CollectionPreview;
    const float cell = zoom * kCell;
    std::vector<float> ys;
    if (cell <= 0.0f)
        return ys;
    // Here one line falls on the ground itself: at zoom 1 fmod(350, 60) is 50, and the sixth line
    // is at y0 + 350.
    for (float y = y0 + std::fmod(kGroundY, cell); y < y0 + kHeight; y += cell)
        ys.push_back(y);
    return ys;
}

std::vector<float> CollectionEditor::BeltTicks(float x0, float beltOffset, float zoom)
{
    using namespace CollectionPreview;
    const float spacing = zoom * 10.0f;
    std::vector<float> xs;
    if (spacing <= 0.0f)
        return xs;
    const float scaled = beltOffset * zoom;
    // Keeps the remainder of the offset within one spacing, so the ticks move on and repeat. At
    // zoom 1 an offset of 25 gives 25 - 10 * 2 = 5, and the 36 ticks run from x0 + 5 to x0 + 355.
    const float first = scaled - spacing * std::trunc(scaled / spacing);
    const int count = static_cast<int>(std::trunc(kWidth / spacing));
    for (int i = 0; i < count; ++i)
        xs.push_back(x0 + first + static_cast<float>(i) * spacing);
    return xs;
}

std::vector<std::pair<std::string, float>>
CollectionEditor::AgeEventLog(std::vector<std::pair<int64_t, std::string>>& log, int64_t now)
{
    std::vector<std::pair<std::string, float>> live;
    for (size_t i = 0; i < log.size();)
    {
        // With now at 5000, an event at 4250 has the age 0.75 and stays; one at 3900 is cut from
        // 1.1 to 1 and removed.
        const float age = std::clamp(static_cast<float>(now - log[i].first) / 1000.0f, 0.0f, 1.0f);
        if (age >= 1.0f)
        {
            log.erase(log.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        live.emplace_back(log[i].second, age);
        ++i;
    }
    return live;
}

// Returns a reference to the stored pointer, so assigning to the result replaces the clock for
// every later caller.
int64_t (*&CollectionEditor::EventClock())()
{
    static int64_t (*clock)() = &CollectionPreview::SystemMilliseconds;
    return clock;
}
