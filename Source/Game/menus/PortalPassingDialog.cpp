// The portal passage: the sky's fade, the time limit and the press that ends it.
#include "Source/Game/menus/PortalPassingDialog.h"

#include "Source/Game/hud/LayoutTracks.h"
#include "core/HashString.h"
#include "framework/engDraw.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"

#include <cmath>

namespace
{
const uint32_t kCancel = HashString("cancel").Hash();
} // namespace

PortalPassingDialog::PortalPassingDialog() : Dialog(String(kLayoutName), true, false) {}

void PortalPassingDialog::Show()
{
    engLayout* layout = GetLayout();
    const vec2i screen = engGetScreenSize();
    const vec2f size = layout->GetSize();
    // The integer halves and the floor keep the corner on whole pixels: a 1280 wide screen and a
    // 401 wide layout give 640 - 201 = 439.
    layout->SetPosition(vec2f(static_cast<float>(screen.x / 2) - std::floor(size.x * 0.5f + 0.5f),
                              static_cast<float>(screen.y / 2) - std::floor(size.y * 0.5f + 0.5f)));
    engLayoutObject* sky = FindElement("sky");
    if (sky)
    {
        sky->SetSize(static_cast<float>(screen.x), static_cast<float>(screen.y));
        // Transparent from the start, so the sky does not flash up before the fade track first
        // runs.
        sky->SetAlpha(0.0f);
    }
    m_effect = FindElement("eff");
    engLayoutAnimation fade;
    AddLayoutTrack(fade, engLayoutAnimation::kFade, "SineIn", 0.0f, 1.0f, 0.0f, kSkyFadeTime);
    if (sky)
        layout->AddAnimation(fade, false, sky);
    layout->LoadAll();
    layout->Update(0.0f);
    // Requests raised by the first zero-time update are thrown away, so the second one begins
    // without them.
    layout->ClearRequests();
    layout->Update(0.0f);
}

uint32_t PortalPassingDialog::Update(float dt)
{
    // The base's show is not called, so the shown state is set from here.
    SetShown(true);
    m_elapsed += dt;
    if (m_elapsed >= kTimeLimit)
        return kCancel;
    return Dialog::Update(dt);
}

bool PortalPassingDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    // The base still receives the press after Close().
    if (kind == engLayoutObject::kLeftDown)
        Close();
    return Dialog::OnPointer(kind, x, y);
}
