// The quest-complete window.
#include "Source/Game/menus/TaskCompleteDialog.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/MaskSprite.h"
#include "Source/Game/render/Sounds.h"
#include "Tarnex/portable/Portable.h"
#include "core/HashString.h"
#include "framework/engImage.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace
{
// The award slots the window shows; further resources are still handed out.
constexpr int32_t kAwardSlots = 2;

// An object that is missing, or is no engLayoutText, makes the cast null and is passed over, so
// callers can hand in a lookup's result unchecked.
void SetText(engLayoutObject* object, const std::u16string& text)
{
    if (auto* shown = dynamic_cast<engLayoutText*>(object))
        shown->SetText(text);
}

void SetVisible(engLayoutObject* object, bool visible)
{
    if (object)
        object->SetVisible(visible);
}

std::u16string Number(int32_t value) { return Utf8ToWideString(std::to_string(value)); }

// The slot's own child of the name; the layout numbers a name met before ("c", "c1" ...), so the
// second slot's children carry their names followed by digits.
engLayoutObject* SlotChild(const engLayoutObject& slot, std::string_view name)
{
    // The first child that fits wins. For "c", both "c" and "c12" fit, while "cost" fails at its
    // first letter after the prefix.
    for (int i = 0; i < slot.GetChildCount(); ++i)
    {
        engLayoutObject* child = slot.GetChild(i);
        const std::string_view own = child->GetName();
        if (own.size() >= name.size() && engLayoutObject::SameText(own.substr(0, name.size()), name) &&
            own.find_first_not_of("0123456789", name.size()) == std::string_view::npos)
            return child;
    }
    return nullptr;
}
} // namespace

// The hint is built on GetLayout(), which works here because the base, with its layout, is
// constructed before the members.
TaskCompleteDialog::TaskCompleteDialog(QuestInstance* task)
    : TaskCompleteSimpleDialog(task, String("mess_task")),
      m_hint(std::make_shared<engLayoutHint>(GetLayout(), std::string(), 0.0f, engLayoutHint::kShowPlain,
                                             engLayoutHint::kAtPointer, 0))
{
}

TaskCompleteDialog::~TaskCompleteDialog() { m_hint.reset(); }

// Only shrinks: 100 x 40 gives 50 / 100 = 0.5, while 30 x 20 stays at 1. A size of 0 x 0 also
// gives 1, so the division never meets a zero side.
float TaskCompleteDialog::IconScale(int32_t width, int32_t height)
{
    const float side = static_cast<float>(std::max(width, height));
    return side > kIconSide ? kIconSide / side : 1.0f;
}

void TaskCompleteDialog::Show()
{
    if (!m_task)
        return;
    // Texts and icons go in before the base shows the window; the base adds the title and the
    // task's shown mark.
    Fill();
    TaskCompleteSimpleDialog::Show();
    GetLayout()->Update(0.0f);
}

void TaskCompleteDialog::SetShown(bool shown)
{
    // Read before Dialog::SetShown changes it. Filling only on the step from hidden to shown keeps
    // a repeated SetShown(true) from playing the sound again.
    const bool wasShown = IsShown();
    if (shown && !wasShown && m_task)
    {
        Fill();
        FillTitle();
    }
    Dialog::SetShown(shown);
    if (shown && m_task)
        m_task->SetShown(true);
    // A window that was never shown hands out nothing when hidden this way, unlike Hide, which
    // pays in either case.
    if (!shown && wasShown)
        Pay();
}

int32_t TaskCompleteDialog::Hide()
{
    Pay();
    return Dialog::Hide();
}

void TaskCompleteDialog::Pay()
{
    if (!m_task || m_paid)
        return;
    // Set before Give, so a call that comes back here while the award is being handed out finds it
    // paid. Nothing resets the flag: one window pays at most once.
    m_paid = true;
    m_task->GetAward().Give();
}

uint32_t TaskCompleteDialog::OnRequest(const engRequest& request)
{
    // ToString fills the event text and so has to stand before the comparison that reads it. Any
    // other request is answered with 0.
    std::string event;
    if (request.id == engLayoutObject::kRequestEvent && request.sender && request.sender->GetLayout() &&
        request.value.ToString(event) && engLayoutObject::SameText(event, "unclick") &&
        engLayoutObject::SameText(request.sender->GetName(), "voduv_tree"))
        return HashString("voduv_tree").Hash();
    return 0;
}

uint32_t TaskCompleteDialog::Update(float dt)
{
    if (m_hint)
        m_hint->Update(dt);
    return Dialog::Update(dt);
}

bool TaskCompleteDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    if (m_hint)
        m_hint->HandleInput(kind, x, y);
    return Dialog::OnPointer(kind, x, y);
}

// Reads m_task unchecked: Show and SetShown test it before they call.
void TaskCompleteDialog::Fill()
{
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("quest_completed"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
    engLayout* layout = GetLayout();
    const Award& award = m_task->GetAward();
    if (engLayoutObject* awards = layout->FindObject("awards"))
    {
        awards->SetVisible(true);
        SetText(awards->FindByName("exp"), Number(award.GetExperience()));
        for (int32_t n = 1; n <= kAwardSlots; ++n)
        {
            engLayoutObject* slot = awards->FindByName("a" + std::to_string(n));
            if (!slot)
                continue;
            // With one resource "a1" is shown and "a2" hidden. The test also keeps the index n - 1
            // below within the list.
            const bool listed = static_cast<int32_t>(award.GetResources().size()) >= n;
            slot->SetVisible(listed);
            if (!listed)
                continue;
            const auto& [index, count] = award.GetResources()[static_cast<size_t>(n - 1)];
            const VoduvResource* resource = VoduvResource::Get(index);
            auto* icon = dynamic_cast<engLayoutImageHolder*>(SlotChild(*slot, "ico"));
            if (icon && resource)
            {
                icon->SetImage(std::string(resource->imagePath.c_str()), 0);
                // The size comes from the resource's own icon, not from the holder; without an
                // icon it is 0 x 0 and the scale stays 1.
                const vec2i size = resource->icon ? resource->icon->GetSize() : vec2i(0, 0);
                icon->SetScale(IconScale(size.x, size.y));
                m_hint->SetText(slot, Utf8ToWideString(std::string(resource->title.c_str())));
            }
            // Written even when the resource or the icon holder was not found.
            SetText(SlotChild(*slot, "c"), Number(count));
        }
    }
    if (auto* picture = dynamic_cast<engLayoutImageHolder*>(layout->FindObject("quest_ico")))
    {
        picture->SetImage(m_task->GetFile(), 0);
        picture->Update(0.0f);
        if (engImage* image = picture->GetImage(0))
            picture->SetScale(IconScale(image->GetSize().x, image->GetSize().y));
    }
    SetText(layout->FindObject("desc"), Utf8ToWideString(m_task->GetDisplayDesc()));
    // The mode is read as bits: 1 shows only "close", 2 only "voduv_tree", 3 both and 0 neither.
    SetVisible(layout->FindObject("close"), (m_displayVariant & 1) != 0);
    SetVisible(layout->FindObject("voduv_tree"), (m_displayVariant & 2) != 0);
}
