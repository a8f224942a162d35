// The skeletal-animation viewer.
#include "Source/Game/tools/SpineAniView.h"

#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "Tarnex/libs/skeleton/Bone.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "core/Color4i.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/engInput.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>

namespace
{
// The kinds of mouse event that OnMouse tells apart; every other kind ends a drag.
constexpr int32_t kWheel = 11;
constexpr int32_t kDrag = 12;
// The two steps are near reciprocals (1.1111112 * 0.9 is about 1), so one step in and one step out
// return to the same zoom unless a limit was hit.
constexpr float kZoomInStep = 1.1111112f;
constexpr float kZoomOutStep = 0.9f;
// One world cell in view units at unit 1, the unit per zoom step, and the tick spacing.
constexpr float kCellUnits = 60.0f;
constexpr float kUnitPerZoom = 7.0f;
constexpr float kTickSpacing = 10.0f;
constexpr float kTickHeight = 3.0f;
constexpr int32_t kEventLineHeight = 15;

void Colour(engDraw* draw, int32_t r, int32_t g, int32_t b) { draw->SetColorRGBA(r, g, b, 255); }

// A square of side s centred on c (or standing on c when standing is set), outlined.
void Square(engDraw* draw, const vec2f& c, float s, bool standing)
{
    draw->DrawRect(c.x - s / 2.0f, standing ? c.y - s : c.y - s / 2.0f, s, s, false);
}

// std::to_string writes six decimals: 0.5 gives "0.500000" and ends as "0.5", 100 gives
// "100.000000", loses its zeros up to the point and then the point itself. The point stops the
// loop, so zeros of the whole part stay.
std::string Text(float value)
{
    std::string text = std::to_string(value);
    while (text.size() > 1 && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// The chosen index of a list shown in a window; -1 when none was chosen this frame.
int32_t ListWindow(const char* title, const vec2f& position, const vec2f& size, const std::vector<std::string>& names)
{
    // Place and size are set once only, so the user can move and resize the window afterwards.
    ImGui::SetNextWindowPos(ImVec2(position.x, position.y), ImGuiCond_Once);
    ImGui::SetNextWindowSize(ImVec2(size.x, size.y), ImGuiCond_Once);
    int32_t chosen = -1;
    if (ImGui::Begin(title))
        for (size_t i = 0; i < names.size(); ++i)
        {
            // The index as identifier keeps entries with equal names apart.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(names[i].c_str()))
                chosen = static_cast<int32_t>(i);
            ImGui::PopID();
        }
    // Begin needs its End even when it returns false for a collapsed window.
    ImGui::End();
    return chosen;
}
} // namespace

SpineAniView::SpineAniView()
{
    // A catalogue of its own, read afresh: the viewer shows what the data holds now.
    SpineAnimator* catalogue = new SpineAnimator();
    for (const Ref<SpineAnimation>& resource : catalogue->GetResources())
    {
        // The viewer advances its instances itself, so the catalogue does not.
        Entry entry;
        entry.path = String(resource->GetSkeletonPath());
        // The instance can be null; its entry is kept all the same, so every user of an entry has
        // to check it.
        entry.instance = catalogue->CreateEntityFromResource(resource.Get(), 1);
        m_entries.push_back(std::move(entry));
    }
    Start();
}

SpineAniView::~SpineAniView()
{
    // The image handle belongs to the engine and is not released by itself; nothing is done when
    // none was created or the engine is already gone.
    if (m_background >= 0)
        if (IEngine* engine = engGetEngine())
            engine->ReleaseImage(m_background);
}

void SpineAniView::Start()
{
    if (IEngine* engine = engGetEngine())
        m_background = engine->CreateImage(Utf8ToWideString(kBackgroundImage).c_str(), 0);
    for (Entry& entry : m_entries)
    {
        SpineAnimationEntity* instance = entry.instance.Get();
        if (!instance)
            continue;
        // Pure green until RandomLook gives the slot another colour.
        instance->SetSlotColor(HashString("hair_c"), 0, 255, 0);
        {
            const std::vector<std::string> animations = instance->GetAnimationNames();
            // The first animation matches the index 0 that SelectInstance sets for a newly chosen
            // entry.
            if (!animations.empty())
                instance->SetAnimationByName(String(animations.front()), true);
        }
    }
    // Comes last because it reads the names from the current instance and sets its skin.
    RefreshNames();
}

// The entry at m_current, or null when the index is outside the list, as it is for an empty
// catalogue. The pointer goes into m_entries, which only the constructor fills.
SpineAniView::Entry* SpineAniView::Current()
{
    if (m_current < 0 || m_current >= static_cast<int32_t>(m_entries.size()))
        return nullptr;
    return &m_entries[static_cast<size_t>(m_current)];
}

// Rebuilds the cached name lists for the current entry. m_animation and m_skin are indices into
// these lists, so this must run whenever m_current changes.
void SpineAniView::RefreshNames()
{
    m_skinNames.clear();
    m_animationNames.clear();
    Entry* entry = Current();
    if (entry && entry->instance)
    {
        m_skinNames = entry->instance->GetSkinNames();
        m_animationNames = entry->instance->GetAnimationNames();
    }
    // The second skin is preferred when there are at least two, otherwise the first. With no skins
    // the index is 0, which the check below rejects, so no skin is set.
    m_skin = m_skinNames.size() >= 2 ? 1 : 0;
    if (entry && entry->instance && m_skin < static_cast<int32_t>(m_skinNames.size()))
        entry->instance->SetSkinByName(m_skinNames[static_cast<size_t>(m_skin)]);
}

void SpineAniView::SelectInstance(int32_t index)
{
    // Choosing the current entry again is ignored, so its skin and animation choice are not reset.
    if (index < 0 || index >= static_cast<int32_t>(m_entries.size()) || index == m_current)
        return;
    m_current = index;
    m_animation = 0;
    RefreshNames();
}

void SpineAniView::PlayAnimation(int32_t index)
{
    Entry* entry = Current();
    // The range check lets callers pass a computed index unchecked: with no animations the End key
    // passes -1, which ends here.
    if (!entry || !entry->instance || index < 0 || index >= static_cast<int32_t>(m_animationNames.size()))
        return;
    m_animation = index;
    entry->instance->SetAnimationByName(String(m_animationNames[static_cast<size_t>(index)]), true);
}

void SpineAniView::SelectSkin(int32_t index)
{
    Entry* entry = Current();
    if (!entry || !entry->instance || index < 0 || index >= static_cast<int32_t>(m_skinNames.size()))
        return;
    m_skin = index;
    entry->instance->SetSkinByName(m_skinNames[static_cast<size_t>(index)]);
}

void SpineAniView::SetFilter(const char* text)
{
    // Zeroing the buffer and copying at most one character less than its size keeps the text
    // terminated; longer text is cut and null clears the filter.
    m_filter.fill(0);
    if (text)
        std::strncpy(m_filter.data(), text, m_filter.size() - 1);
}

// Returns indices into m_entries rather than positions in the shown list, so they can go straight
// to SelectInstance. The match is a case-sensitive substring of the path; an empty filter shows
// everything.
std::vector<int32_t> SpineAniView::FilteredEntries() const
{
    std::vector<int32_t> shown;
    const std::string_view filter(m_filter.data());
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (filter.empty() || std::string_view(m_entries[i].path).find(filter) != std::string_view::npos)
            shown.push_back(static_cast<int32_t>(i));
    return shown;
}

void SpineAniView::Update(float dt)
{
    Entry* entry = Current();
    if (entry && entry->instance)
        entry->instance->Update(dt, true);
    const SpineAnimation* resource = entry ? entry->Resource() : nullptr;
    // The offset is in view units and falls for a positive speed, so the ticks run left: speed 10
    // over 0.1 seconds at time scale 1 moves them by -1. The resource's time scale keeps the
    // ground in step with the animation.
    m_groundOffset -= static_cast<float>(m_groundSpeed) * dt * (resource ? resource->timeScale : 1.0f);
    // The windows are GUI calls, so a GUI frame must already be started when Update runs.
    if (ImmediateGui::IsReady())
        Windows();
}

void SpineAniView::Windows()
{
    ImGui::SetNextWindowPos(ImVec2(15.0f, 100.0f), ImGuiCond_Once);
    ImGui::SetNextWindowSize(ImVec2(280.0f, 400.0f), ImGuiCond_Once);
    if (ImGui::Begin("Files"))
    {
        // Edits m_filter in place, so the list below already follows what was typed this frame.
        ImGui::InputText("filter", m_filter.data(), m_filter.size());
        // Unlike a window, a list box is ended only when its begin returned true.
        if (ImGui::BeginListBox("##files", ImVec2(ImGui::GetContentRegionAvail().x * 0.9f, 0.0f)))
        {
            // The loop runs over a copy of the indices, and SelectInstance leaves m_entries alone,
            // so selecting inside it is fine.
            for (const int32_t index : FilteredEntries())
            {
                // The entry's own index serves as identifier, so a row keeps its identity while
                // the filter changes its position.
                ImGui::PushID(index);
                if (ImGui::Selectable(m_entries[static_cast<size_t>(index)].path.c_str(), index == m_current))
                    SelectInstance(index);
                ImGui::PopID();
            }
            ImGui::EndListBox();
        }
    }
    ImGui::End();
    // By now the name lists belong to an entry clicked above, so the chosen index fits the
    // instance it is applied to.
    if (const int32_t chosen = ListWindow("Animations", vec2f(15.0f, 520.0f), vec2f(280.0f, 370.0f), m_animationNames);
        chosen >= 0)
        PlayAnimation(chosen);
    // Fetched only after the file list, which may have changed the current entry.
    Entry* entry = Current();
    const std::vector<std::string> slots =
        entry && entry->instance ? entry->instance->GetSlotNames() : std::vector<std::string>();
    // The slots are shown for reading only; a click on one has no effect.
    ListWindow("Slots", vec2f(1200.0f, 10.0f), vec2f(160.0f, 350.0f), slots);
    if (const int32_t chosen = ListWindow("Skins", vec2f(1370.0f, 10.0f), vec2f(220.0f, 850.0f), m_skinNames);
        chosen >= 0)
        SelectSkin(chosen);
    const std::vector<std::string> bones =
        entry && entry->instance ? entry->instance->GetBoneNames() : std::vector<std::string>();
    // The bone is remembered by name, not by index, so the choice carries over to another
    // instance, which may not have such a bone; Draw handles that case.
    if (const int32_t chosen = ListWindow("Bones", vec2f(1050.0f, 10.0f), vec2f(140.0f, 250.0f), bones); chosen >= 0)
        m_selectedBone = String(bones[static_cast<size_t>(chosen)]);
}

void SpineAniView::Draw()
{
    engDraw* draw = engDraw::Instance();
    const vec2i screen = engGetScreenSize();
    // Pixels per view unit: at zoom 1 it is 7.
    const float u = Scale::GetZoom() * kUnitPerZoom;
    // The view's origin on the screen: the middle plus the pan, rounded to whole pixels. On a
    // screen 1600 wide a pan of 10.4 gives 800 + 10 = 810.
    const vec2f o(std::floor(m_pan.x + 0.5f) + static_cast<float>(screen.x / 2),
                  std::floor(m_pan.y + 0.5f) + static_cast<float>(screen.y / 2));
    Colour(draw, 0, 0, 0);
    draw->FillScreen();
    Colour(draw, 0, 0, 255);
    draw->DrawLine(o.x, 0.0f, o.x, static_cast<float>(screen.y));
    draw->DrawLine(0.0f, o.y, static_cast<float>(screen.x), o.y);
    const float spacing = kTickSpacing * u;
    // A spacing of zero would make the remainder undefined and the loop below endless.
    if (m_groundTicks && spacing > 0.0f)
    {
        Colour(draw, 255, 255, 255);
        // std::fmod keeps the sign of its first operand, so a negative remainder is moved up by
        // one spacing. At zoom 1 the spacing is 70; an offset of -1 without pan gives -7 and the
        // first tick stands at 63.
        float x = std::fmod(m_groundOffset * u + m_pan.x, spacing);
        if (x < 0.0f)
            x += spacing;
        for (; x < static_cast<float>(screen.x); x += spacing)
            draw->DrawLine(x, o.y, x, o.y - kTickHeight * u);
    }
    // At zoom 1 a cell is 60 * 7 = 420 pixels wide. The larger outlines are 2, 4 and 6 cells wide,
    // all centred on the origin.
    const float s = kCellUnits * u;
    Colour(draw, 0, 0, 255);
    Square(draw, o, s, false);
    Square(draw, o, s, true);
    Square(draw, o, 2.0f * s, false);
    Colour(draw, 0, 255, 0);
    Square(draw, o, 4.0f * s, false);
    Colour(draw, 255, 0, 0);
    Square(draw, o, 6.0f * s, false);

    Entry* entry = Current();
    SpineAnimationEntity* instance = entry ? entry->instance.Get() : nullptr;
    Colour(draw, 255, 255, 255);
    if (instance)
    {
        // Set on every draw because the wheel can change the zoom between frames.
        instance->SetScale(u);
        instance->Draw(o, false, 0.0f);
        const Skel::Bone* bone = m_selectedBone.empty() ? nullptr : instance->FindBone(m_selectedBone);
        const bool found = bone != nullptr;
        if (!m_selectedBone.empty())
        {
            // Without the bone its position is the origin's.
            const vec2f at = instance->GetBonePosition(m_selectedBone, 1, u);
            const vec2f p(at.x + o.x, at.y + o.y);
            // The cross is 20 pixels across at every zoom; only its place follows the scale.
            Colour(draw, 255, 0, 0);
            draw->DrawLine(p.x - 10.0f, p.y, p.x + 10.0f, p.y);
            draw->DrawLine(p.x, p.y - 10.0f, p.x, p.y + 10.0f);
            if (found)
            {
                // The rotation is in degrees and is negated because screen y grows downwards: 90
                // degrees becomes -pi/2, whose sine is -1, so the line points up by 100 pixels.
                const float a = bone->worldRotation * -std::numbers::pi_v<float> / 180.0f;
                Colour(draw, 0, 255, 0);
                draw->DrawLine(p.x, p.y, p.x + std::cos(a) * 100.0f, p.y + std::sin(a) * 100.0f);
            }
        }
    }

    engFont* font = engFontManager::Instance()->GetFont(0);
    if (!font)
        return;
    Colour(draw, 255, 255, 255);
    const vec2f unit(1.0f, 1.0f);
    // The index can be 0 while the list is empty, so the bound is checked and the name is then
    // left blank.
    const std::string animation = m_animation < static_cast<int32_t>(m_animationNames.size())
                                      ? std::string(m_animationNames[static_cast<size_t>(m_animation)])
                                      : std::string();
    const std::string skin = m_skin < static_cast<int32_t>(m_skinNames.size())
                                 ? std::string(m_skinNames[static_cast<size_t>(m_skin)])
                                 : std::string();
    const std::string line = "AnimationFile: '" + (entry ? std::string(entry->path) : std::string()) +
                             "', animation: " + animation +
                             ", frame: " + std::to_string(instance ? instance->GetFrame() : 0) + "/" +
                             std::to_string(instance ? instance->GetFrameCount() : 0) + ", skin: " + skin +
                             ", speed: " + std::to_string(m_groundSpeed);
    font->DrawText(vec2f(20.0f, 30.0f), line, 0.0f, unit);
    const SpineAnimation* resource = entry ? entry->Resource() : nullptr;
    font->DrawText(vec2f(20.0f, 65.0f), "scale: " + Text(resource ? resource->scale : 0.0f), 0.0f, unit);
    font->DrawText(vec2f(20.0f, 80.0f), "time scale: " + Text(resource ? resource->timeScale : 0.0f), 0.0f, unit);
    font->DrawText(vec2f(340.0f, 100.0f), "Events:", 0.0f, unit);
    if (!instance)
        return;
    const std::vector<std::string> events = instance->GetEventNames();
    float y = 100.0f;
    // Scrolling skips whole events, and a value past the last one shows none. The first shown line
    // is at y 115, below the heading.
    for (size_t i = static_cast<size_t>(std::max(m_eventsScroll, 0)); i < events.size(); ++i)
    {
        y += static_cast<float>(kEventLineHeight);
        // The event the instance reports as current is drawn red; the colour is set for each line
        // because the previous one may have changed it.
        if (events[i] == std::string_view(instance->GetCurrentEvent()))
            Colour(draw, 255, 0, 0);
        else
            Colour(draw, 255, 255, 255);
        // The number is the place in the full list, so with a scroll of 3 the first line starts
        // with "4.".
        font->DrawText(vec2f(340.0f, y), std::to_string(i + 1) + ". " + events[i], 0.0f, unit);
    }
}

void SpineAniView::OnMouse(int32_t kind, int32_t x, int32_t y)
{
    if (kind == kWheel)
    {
        Scale* scale = Scale::Instance();
        float zoom = scale->GetZoomEntry(Scale::kLiveZoomIndex);
        // For the wheel, y holds the steps and its sign the direction: 2 multiplies the zoom by
        // about 1.235, -1 by 0.9. The clamp below keeps the result within the viewer's limits.
        zoom *= std::pow(y > 0 ? kZoomInStep : kZoomOutStep, static_cast<float>(std::abs(y)));
        scale->SetZoomEntry(Scale::kLiveZoomIndex, std::clamp(zoom, kMinZoom, kMaxZoom));
        scale->SetIndex(Scale::kLiveZoomIndex);
        // Forgets the drag point, so the next drag event only records a start and does not make
        // the view jump.
        m_lastDrag = vec2i(0, 0);
        return;
    }
    if (kind == kDrag)
    {
        // A last point of (0, 0) stands for no drag yet, so the first event only stores its
        // position. From (100, 50) to (110, 45) the pan changes by +10 and -5.
        if (m_lastDrag.x != 0 || m_lastDrag.y != 0)
            m_pan =
                vec2f(m_pan.x + static_cast<float>(x - m_lastDrag.x), m_pan.y + static_cast<float>(y - m_lastDrag.y));
        m_lastDrag = vec2i(x, y);
        return;
    }
    m_lastDrag = vec2i(0, 0);
}

void SpineAniView::OnCharacter(int32_t character) { ImmediateGui::AddCharacter(character); }

// Picks a random head, hair and hair colour for the current instance; a slot without attachments
// is skipped and keeps its look.
void SpineAniView::RandomLook()
{
    SpineAnimationEntity* instance = Current() ? Current()->instance.Get() : nullptr;
    if (!instance)
        return;
    const std::vector<std::string> heads = instance->GetSlotAttachmentNames("head");
    if (!heads.empty())
        instance->SetAttachment("head", heads[static_cast<size_t>(std::rand()) % heads.size()]);
    const std::vector<std::string> hair = instance->GetSlotAttachmentNames("hair_s");
    const std::vector<std::string> hairColour = instance->GetSlotAttachmentNames("hair_c");
    if (!hair.empty())
    {
        const size_t i = static_cast<size_t>(std::rand()) % hair.size();
        // One index serves both slots, so their attachment lists have to run in parallel. When the
        // second list is too short for the index, neither slot is changed.
        if (i < hairColour.size())
        {
            instance->SetAttachment("hair_s", hair[i]);
            instance->SetAttachment("hair_c", hairColour[i]);
        }
    }
    const int32_t r = std::rand() % 256, g = std::rand() % 256, b = std::rand() % 256;
    instance->SetSlotColor(HashString("hair_c"), r, g, b);
}

void SpineAniView::OnKey(int32_t key, bool down)
{
    // Only presses count, and none while the GUI holds the keyboard, so typing in the filter does
    // not trigger the shortcuts. Without a GUI the keys work directly.
    if ((ImmediateGui::IsReady() && ImmediateGui::WantsKeyboard()) || !down)
        return;
    Entry* entry = Current();
    SpineAnimationEntity* instance = entry ? entry->instance.Get() : nullptr;
    const int32_t animations = static_cast<int32_t>(m_animationNames.size());
    switch (key)
    {
    case kKeySpace:
        if (instance)
            instance->SetPaused(!instance->IsPaused());
        return;
    case kKeyPageUp:
    // There is no wrap-around: a step before the first or past the last entry is rejected by
    // SelectInstance.
    case kKeyPageDown: SelectInstance(m_current + (key == kKeyPageUp ? -1 : 1)); return;
    // At the first animation the index stays 0 and that animation is set again; End does the same
    // at the last one.
    case kKeyHome: PlayAnimation(std::max(m_animation - 1, 0)); return;
    case kKeyEnd: PlayAnimation(std::min(m_animation + 1, animations - 1)); return;
    // The speed has no limits and may go below zero, which makes the ticks run to the right.
    case kKeyLeft: --m_groundSpeed; return;
    case kKeyRight: ++m_groundSpeed; return;
    case kKeyUp: m_eventsScroll = std::max(m_eventsScroll - 1, 0); return;
    case kKeyDown: ++m_eventsScroll; return;
    // Both bracket keys stop at the ends of the list; without skins the closing one passes -1,
    // which SelectSkin rejects.
    case kKeyOpenBracket: SelectSkin(std::max(m_skin - 1, 0)); return;
    case kKeyCloseBracket: SelectSkin(std::min(m_skin + 1, static_cast<int32_t>(m_skinNames.size()) - 1)); return;
    case kKeyR: RandomLook(); return;
    case kKeyS: m_groundTicks = m_groundTicks ? 0 : 1; return;
    case kKeyAdd:
    case kKeySubtract:
        // Changes the resource rather than the instance: with Ctrl the time scale in steps of 0.1,
        // which also alters the ground's speed in Update, otherwise the scale in steps of 0.01.
        if (SpineAnimation* resource = entry ? entry->Resource() : nullptr)
        {
            const float sign = key == kKeyAdd ? 1.0f : -1.0f;
            if (engInput::Instance()->IsCtrlDown())
                resource->timeScale += sign * 0.1f;
            else
                resource->scale += sign * 0.01f;
        }
        return;
    default:
        // The digits count from 1 and the list from 0, so '3' plays index 2; a digit beyond the
        // list does nothing.
        if (key >= '1' && key <= '9')
            PlayAnimation(key - '1');
        return;
    }
}
