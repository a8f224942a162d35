// The job-priority equaliser: presets, sliders, dwarf icons, saving and restoring.
#include "Source/Game/hud/TaskPriorityPanel.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/TaskPresets.h"
#include "core/HashString.h"
#include "framework/engCallMethodTimer.h"
#include "framework/engTimerManager.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engLayoutSlider.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <string>

namespace
{
// The job system's presets; null while there is none.
TaskPresets* PanelPresets()
{
    AIManager* jobs = AIManager::InstanceIfExists();
    return jobs ? &jobs->GetPresets() : nullptr;
}

// Notes the layout's queue length and, when it ends, drops the requests queued meanwhile, so that
// the panel never hears its own changes as the player's input.
class PanelQuietRefresh
{
public:
    explicit PanelQuietRefresh(engLayout* layout) : m_layout(layout), m_before(layout ? layout->GetRequestCount() : 0)
    {
    }
    ~PanelQuietRefresh()
    {
        if (!m_layout)
            return;
        // Trims from the tail, so requests queued before the refresh keep their places: with 3
        // before and 5 now, indices 4 and 3 go. If the queue has not grown, nothing is removed.
        while (m_layout->GetRequestCount() > m_before)
            m_layout->RemoveRequest(m_layout->GetRequestCount() - 1);
    }
    PanelQuietRefresh(const PanelQuietRefresh&) = delete;
    PanelQuietRefresh& operator=(const PanelQuietRefresh&) = delete;

private:
    engLayout* m_layout;
    int m_before;
};

// Whether user preset i has the working preset's name.
bool IsWorkingPreset(const TaskPresets& presets, size_t i)
{
    // The working preset is a copy, so the name is what ties it to its user preset; changed
    // weights do not break the match.
    return i < presets.GetUser().size() && presets.GetUser()[i].name == presets.GetCurrent().name;
}

// A request about the named element: by the name it was raised under (a checkable button raises
// its value's name) or by its sender's name, without regard to case.
bool IsAbout(const engRequest& request, const char* name)
{
    return request.name == HashString(name) ||
           (request.sender && engLayoutObject::SameText(request.sender->GetVar(), name));
}

int32_t UserPresetCount(const TaskPresets* presets)
{
    return presets ? static_cast<int32_t>(presets->GetUser().size()) : 0;
}
} // namespace

TaskPriorityPanel::TaskPriorityPanel(engLayout* layout) : m_layout(layout)
{
    // The timer holds a plain pointer to this panel, which is why the destructor has to remove it
    // under the same name.
    auto* timer =
        new engCallMethodTimer<TaskPriorityPanel>(HashString(kTimerName), this, &TaskPriorityPanel::UpdateDwarfList);
    engTimerManager::Instance()->StartTimer(timer, kTimerPeriod, 0, true);
}

TaskPriorityPanel::~TaskPriorityPanel()
{
    engTimerManager::Instance()->Remove(HashString(kTimerName));
    m_onEqualizerShown = nullptr;
}

engLayoutObject* TaskPriorityPanel::Find(const char* name) const
{
    return m_layout ? m_layout->FindObject(name) : nullptr;
}

void TaskPriorityPanel::SetVisible(const char* name, bool visible)
{
    if (m_layout)
        m_layout->ThrowRequest(engLayoutObject::kRequestVisible, name, engRequestParam(visible));
}

void TaskPriorityPanel::SetEnabled(const char* name, bool enabled)
{
    if (m_layout)
        m_layout->ThrowRequest(engLayoutObject::kRequestEnabled, name, engRequestParam(enabled));
}

void TaskPriorityPanel::Init()
{
    UpdateMainButtons();
    UpdatePresets();
    UpdateSliders();
}

void TaskPriorityPanel::UpdateMainButtons()
{
    // Declared before the first change so that its destructor runs on every return below,
    // including the early ones.
    PanelQuietRefresh quiet(m_layout);
    SetVisible("eq_main_button", !m_open);
    SetVisible("eq_hitbox", m_open);
    const TaskPresets* presets = PanelPresets();
    engLayoutObject* group = Find("eq_main_button");
    if (!group || !presets)
        return;
    // Buttons and user presets pair up by index, and the shorter list sets the limit: with 5
    // buttons and 3 presets only buttons 0 to 2 are touched.
    const int32_t count = std::min(group->GetChildCount(), UserPresetCount(presets));
    for (int32_t i = 0; i < count; ++i)
        if (auto* button = dynamic_cast<engLayoutButton*>(group->GetChild(i)))
        {
            button->SetVisible(IsWorkingPreset(*presets, static_cast<size_t>(i)));
            button->SetChecked(m_open);
        }
}

void TaskPriorityPanel::UpdatePresets()
{
    PanelQuietRefresh quiet(m_layout);
    SetVisible("eq_presets_panel", m_open);
    // A closed panel needs no check marks; SetOpen sets m_open before calling this, so they are
    // brought up to date on opening.
    if (!m_open)
        return;
    if (m_layout)
        m_layout->ThrowRequest(engLayoutObject::kRequestCustom, "eq_show_equalizer", engRequestParam(m_equalizerShown));
    const TaskPresets* presets = PanelPresets();
    engLayoutObject* group = Find("eq_presets");
    if (!group || !presets)
        return;
    const int32_t count = std::min(group->GetChildCount(), UserPresetCount(presets));
    for (int32_t i = 0; i < count; ++i)
        if (auto* button = dynamic_cast<engLayoutButton*>(group->GetChild(i)))
            button->SetChecked(IsWorkingPreset(*presets, static_cast<size_t>(i)));
}

void TaskPriorityPanel::SetBarImage(engLayoutObject* object, int32_t index, float weight)
{
    auto* slider = dynamic_cast<engLayoutSlider*>(object);
    if (!slider)
        return;
    // Zero is tested first, so the last slider too shows "red_full_bar" at weight 0 and "red_bar"
    // only above it.
    const char* bar = weight == 0.0f ? "red_full_bar" : (index == kSliderCount - 1 ? "red_bar" : "bar");
    // The file name replaces the last part of the path; its folder and extension stay.
    std::string path = slider->GetTrackImage();
    const size_t slash = path.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    // The search starts after the last slash so that a dot in a folder name is not taken for the
    // extension. For "hud/eq/bar.png" start is 7 and dot is 10; at weight 0 the path becomes
    // "hud/eq/red_full_bar.png".
    const size_t dot = path.find('.', start);
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    path = path.substr(0, start) + bar + extension;
    if (path != slider->GetTrackImage())
        slider->SetTrackImage(path);
}

void TaskPriorityPanel::UpdateSliders()
{
    {
        // The inner block ends this guard before UpdateButtons starts its own. The return inside
        // the block leaves the whole method, so the buttons are refreshed only after the sliders
        // were.
        PanelQuietRefresh quiet(m_layout);
        SetVisible("eq_equalizer", IsEqualizerOpen());
        const TaskPresets* presets = PanelPresets();
        engLayoutObject* group = Find("eq_sliders");
        if (!IsEqualizerOpen() || !group || !presets)
            return;
        // Counts sliders rather than children, so a child of another kind is passed over without
        // using up a weight.
        int32_t index = 0;
        for (int32_t i = 0; i < group->GetChildCount() && index < kSliderCount; ++i)
        {
            auto* slider = dynamic_cast<engLayoutSlider*>(group->GetChild(i));
            if (!slider)
                continue;
            const float weight = presets->GetCurrent().weights[static_cast<size_t>(index)];
            slider->SetValue(weight);
            SetBarImage(slider, index, weight);
            ++index;
        }
    }
    UpdateButtons();
}

void TaskPriorityPanel::UpdateButtons()
{
    if (!IsEqualizerOpen())
        return;
    PanelQuietRefresh quiet(m_layout);
    const TaskPresets* presets = PanelPresets();
    // Without presets both conditions are false, so both buttons are disabled.
    SetEnabled("eq_restore", presets && presets->GetCurrent().modified != 0);
    SetEnabled("eq_save", presets && presets->GetCurrent().unsaved != 0);
}

void TaskPriorityPanel::UpdateDwarfList()
{
    if (!IsEqualizerOpen())
        return;
    engLayoutObject* groups = Find("eq_dwarfs");
    if (!groups)
        return;
    PanelQuietRefresh quiet(m_layout);
    const AIManager* jobs = AIManager::InstanceIfExists();
    for (int32_t b = 0; b < kSliderCount && b < groups->GetChildCount(); ++b)
    {
        engLayoutObject* group = groups->GetChild(b);
        // Child 0 is the template: it stays hidden and is cloned for each icon shown, so the
        // number of icons is always the child count minus one.
        engLayoutObject* icon = group ? group->GetChild(0) : nullptr;
        if (!icon)
            continue;
        icon->SetVisible(false);
        const int32_t busy = m_dwarfCounter ? m_dwarfCounter(b) : (jobs ? jobs->CountWorkersInCategory(b) : 0);
        // Keeps the count between none and the icon limit: 11 busy dwarves give 8 icons, a
        // negative count gives 0.
        const int32_t wanted = std::clamp(busy, 0, kMaxIcons);
        bool changed = false;
        // Only the difference is added or removed. With 4 children (3 icons) and 5 wanted, two
        // clones are added and the second loop does nothing.
        while (group->GetChildCount() - 1 < wanted)
        {
            engLayoutObject* copy = icon->Clone();
            // Without a copy the child count would never reach the wanted number, so the loop has
            // to end here.
            if (!copy)
                break;
            group->AddChild(copy, false, false);
            copy->SetVisible(true);
            changed = true;
        }
        while (group->GetChildCount() - 1 > wanted)
        {
            // Taking the last child spares the template: wanted is at least 0, so the loop runs
            // only while there are two or more children.
            engLayoutObject* last = group->GetChild(group->GetChildCount() - 1);
            group->RemoveChild(last, false);
            delete last;
            changed = true;
        }
        if (!changed)
            continue;
        // Starts at 1 to skip the template: the first icon stands at 0, the second at 16, the
        // eighth at 112.
        for (int32_t k = 1; k < group->GetChildCount(); ++k)
            group->GetChild(k)->SetPosition(static_cast<float>(k - 1) * kIconStep, 0.0f);
    }
}

void TaskPriorityPanel::TellEqualizer()
{
    if (m_onEqualizerShown)
        m_onEqualizerShown(IsEqualizerOpen());
}

void TaskPriorityPanel::SetOpen(bool open)
{
    if (open == m_open)
        return;
    // Set before the refreshes because each of them reads it, directly or through IsEqualizerOpen.
    m_open = open;
    UpdateMainButtons();
    UpdatePresets();
    UpdateSliders();
    UpdateDwarfList();
    TellEqualizer();
}

bool TaskPriorityPanel::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    if (kind != engLayoutObject::kLeftDown || !m_open || m_equalizerShown)
        return false;
    // If the layout has no hitbox element, the press cannot be judged to be outside and the panel
    // stays open.
    if (engLayoutObject* hitbox = Find("eq_hitbox"); hitbox && !hitbox->ContainsPoint(vec2i(x, y)))
        SetOpen(false);
    return false;
}

void TaskPriorityPanel::Ask(Answer answer)
{
    if (m_question)
        m_question(std::move(answer));
    else
        answer(false);
}

void TaskPriorityPanel::ChoosePreset(int32_t index)
{
    // Presets and index are checked again here, because the answer to a question may arrive after
    // OnRequest has returned and the list may have changed.
    TaskPresets* presets = PanelPresets();
    if (!presets || index < 0 || index >= UserPresetCount(presets))
        return;
    // Overwrites the working preset, name included, so later slider moves change this copy and not
    // the user's entry. The refreshes follow because they read the new weights and name.
    presets->GetCurrent() = presets->GetUser()[static_cast<size_t>(index)];
    UpdateSliders();
    UpdateMainButtons();
}

bool TaskPriorityPanel::OnRequest(const engRequest& request)
{
    // Everything below uses the sender, so a request without one is dropped first.
    if (!request.sender)
        return false;
    TaskPresets* presets = PanelPresets();
    if (request.id == engLayoutObject::kRequestCustom)
    {
        bool flag = false;
        if (IsAbout(request, "eq_show_equalizer") && request.value.ToBool(flag))
        {
            // UpdatePresets sends this same element the current value; a request that repeats it
            // changes nothing and calls no callback.
            if (flag != m_equalizerShown)
            {
                m_equalizerShown = flag;
                UpdateSliders();
                UpdateDwarfList();
                if (m_onEqualizerShown)
                    m_onEqualizerShown(flag);
            }
            return false;
        }
        if (IsAbout(request, "eq_preset") && request.value.ToBool(flag))
        {
            // Only the button being chosen: a group that unchecks its other buttons raises false
            // for them, and a press on the chosen one unchecks it; the selection is shown again.
            if (!flag)
            {
                UpdatePresets();
                return false;
            }
            const int32_t index = request.sender->GetIndexInParent();
            if (!presets || index < 0 || index >= UserPresetCount(presets))
                return false;
            // Only unsaved changes lead to a question. The answer captures the index and the
            // panel, not the request, so the panel must still exist when it is called. A no
            // restores the check marks, since the press has already altered them.
            if (presets->GetCurrent().unsaved)
                Ask([this, index](bool yes) {
                    if (yes)
                        ChoosePreset(index);
                    else
                        UpdatePresets();
                });
            else
                ChoosePreset(index);
            return false;
        }
        float value = 0.0f;
        if (IsAbout(request, "eq_slider") && request.value.ToFloat(value) && presets)
        {
            const int32_t index = request.sender->GetIndexInParent();
            if (index < 0 || index >= kSliderCount)
                return false;
            float& weight = presets->GetCurrent().weights[static_cast<size_t>(index)];
            // A value equal to the stored weight must not mark the preset as unsaved.
            if (value == weight)
                return false;
            const float old = weight;
            weight = value;
            // The marks and buttons need setting only on the first change; further moves of a
            // slider find unsaved already set and just store the weight.
            if (!presets->GetCurrent().unsaved)
            {
                presets->GetCurrent().unsaved = 1;
                presets->GetCurrent().modified = 1;
                UpdateButtons();
            }
            // For a given slider the picture depends only on whether the weight is zero. Going
            // from 0.4 to 0.7 leaves it alone, while 0.4 to 0 or 0 to 0.4 swaps it.
            if (old == 0.0f || value == 0.0f)
                SetBarImage(request.sender, index, value);
            return false;
        }
        return false;
    }
    // The sender must still be under the pointer, so letting go away from the button triggers
    // nothing.
    if (request.id != engLayoutObject::kRequestEvent || !request.sender->IsHovered())
        return false;
    std::string event;
    if (!request.value.ToString(event) || !engLayoutObject::SameText(event, "unclick"))
        return false;
    if (IsAbout(request, "eq_open"))
        SetOpen(true);
    else if (IsAbout(request, "eq_close"))
        SetOpen(false);
    else if (IsAbout(request, "eq_save") && presets)
    {
        presets->StoreCurrent();
        presets->Save();
        UpdateButtons();
    }
    else if (IsAbout(request, "eq_restore") && presets)
    {
        // Fetches the presets anew instead of capturing the pointer, because it may run later from
        // the answer, when the job system may be gone.
        const auto reset = [this]() {
            if (TaskPresets* now = PanelPresets())
            {
                now->ResetCurrent();
                now->Save();
            }
            UpdateSliders();
        };
        // Resetting loses saved differences from the default as well as unsaved ones, so either
        // mark leads to the question. A no needs no refresh here, as nothing has been changed yet.
        if (presets->GetCurrent().unsaved || presets->GetCurrent().modified)
            Ask([reset](bool yes) {
                if (yes)
                    reset();
            });
        else
            reset();
    }
    return false;
}
