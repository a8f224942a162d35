// The dialog base.
#include "Source/Game/hud/Dialog.h"

#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/IScreenStateHolder.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "framework/engDraw.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engLayoutButton.h"

#include <cmath>
#include <string>

namespace
{
// Results and button names share one form, the hash of a name, so Update can compare the hash of a
// released button's name directly with these constants and hand the same values back as answers.
const uint32_t kOk = HashString("ok").Hash();
const uint32_t kCancel = HashString("cancel").Hash();
const uint32_t kNew = HashString("new").Hash();
const uint32_t kYes = HashString("yes").Hash();
const uint32_t kClose = HashString("close").Hash();
const uint32_t kNo = HashString("no").Hash();
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr float kFadeTime = 0.2f;

// An empty layout stays without elements: nothing to draw and nothing to find.
bool HasElements(const std::shared_ptr<engLayout>& layout) { return layout && layout->GetChildCount() > 0; }

// A button released while the pointer is still over it.
bool IsButtonRelease(const engRequest& request)
{
    // The event text has to be read out of the request before it can be compared; a request of
    // another kind, without a sender or whose value gives no text stops the chain early and counts
    // as no release.
    std::string event;
    return request.id == engLayoutObject::kRequestEvent && request.sender && request.value.ToString(event) &&
           engLayoutObject::SameText(event, "unclick") && request.sender->IsHovered();
}
} // namespace

Dialog::Dialog(const String& layoutName, bool animate, bool cached)
    : m_layoutName(layoutName), m_cached(cached), m_animate(animate)
{
    const std::string name(layoutName.c_str());
    if (cached)
    {
        // The slot is held by reference, so filling it also fills the manager's cache. Later
        // cached dialogs of the same name then work on the very same layout object, including its
        // position, scale, alpha and waiting requests.
        std::shared_ptr<engLayout>& slot = DialogManager::Instance()->GetCachedLayout(name);
        if (!slot)
            slot = std::make_shared<engLayout>(name);
        m_layout = slot;
    }
    else
    {
        m_layout = std::make_shared<engLayout>(name);
    }
    Register();
}

Dialog::Dialog(const String& layoutName, bool animate, FromTemplate)
    : m_layoutName(layoutName),
      m_layout(DialogManager::Instance()->CopyLayout(std::string(layoutName.c_str()))),
      m_animate(animate)
{
    Register();
}

void Dialog::Register()
{
    DialogManager::Instance()->Register(this);
    // The listener is entered with this dialog as its owner, the key by which the destructor takes
    // it out again; without that removal the event would call into a deleted dialog.
    AddGlobalEventListener(HashString("CloseAllDialogs"),
                           GlobalEventListener{new Container<Dialog, void()>(this, &Dialog::Close), this});
}

Dialog::~Dialog()
{
    RemoveGlobalEventListeners(this);
    if (DialogManager* manager = DialogManager::InstanceIfExists())
        manager->Unregister(this);
    // Children and controls go while the layout they point into still exists.
    m_children.clear();
    m_controls.clear();
    m_behaviours.clear();
    // No tutorial hint outlives the layout it points into.
    if (Helper* helper = Helper::InstanceIfExists())
        helper->RemoveLayoutHints(m_layout.get());
}

engLayoutObject* Dialog::FindElement(std::string_view name) const
{
    return HasElements(m_layout) ? m_layout->FindObject(name) : nullptr;
}

void Dialog::SetElementTextKey(std::string_view name, const std::string& key, int32_t kindOffset)
{
    m_layout->ThrowRequest(engLayoutObject::kRequestCustom + kindOffset, name, engRequestParam(Localize(key)));
}

void Dialog::ReplaceLayout(std::shared_ptr<engLayout> layout)
{
    m_layout = layout ? std::move(layout) : std::make_shared<engLayout>();
    // The shade pointer leads into the old layout and would dangle. It stays null until a Show
    // that opens the hidden dialog looks the element up again.
    m_shade = nullptr;
}

void Dialog::SetShown(bool shown)
{
    // Hiding this way leaves the active flag as it was, and no screen state is given back as Hide
    // does.
    m_shown = shown;
    if (shown)
        m_active = true;
}

void Dialog::Centre()
{
    const vec2i screen = engGetScreenSize();
    const vec2f size = m_layout->GetSize();
    const vec2f scale = m_layout->GetScale();
    // Half the scaled size is rounded to a whole number so the layout lands on whole pixels: on a
    // screen 1920 wide, a layout of width 801 at scale 1 gives 960 - floor(401.0) = 559.
    const float x = static_cast<float>(screen.x / 2) - std::floor(size.x * scale.x * 0.5f + 0.5f);
    const float y = static_cast<float>(screen.y / 2) - std::floor(size.y * scale.y * 0.5f + 0.5f);
    m_layout->SetPosition(vec2f(x, y));
}

void Dialog::Show()
{
    // Only the pending result is dropped. One queued with SetResult before the opening survives
    // and is answered by the first update.
    m_pendingResult = 0;
    if (m_shown)
        return;
    m_shade = FindElement("shad");
    if (m_shade)
        m_shade->SetVisible(false);
    m_shown = true;
    m_active = true;
    // Centring has to come before the animation is built, because the slide takes the layout's
    // present position as its end point.
    Centre();
    if (m_animate)
    {
        engLayoutAnimation animation;
        m_layout->SetAlpha(0.0f);
        engLayoutAnimation::Value* fade = animation.AddTrack(engLayoutAnimation::kFade, "SineIn");
        fade->SetBegin(0.0f);
        fade->SetEnd(1.0f);
        fade->SetDelay(0.0f);
        fade->SetTime(kFadeTime);
        // The slide runs beside the fade and only when the dialog animates at all. The layout
        // grows from nothing to its present scale, of which only x is read, while it moves from
        // the slide start to the centred position.
        if (m_openMode == kOpenSlide)
        {
            engLayoutAnimation::Value* scale = animation.AddTrack(engLayoutAnimation::kScale, "SineOut");
            scale->SetBegin(0.0f);
            scale->SetEnd(m_layout->GetScale().x);
            scale->SetDelay(0.0f);
            scale->SetTime(m_slideTime);
            engLayoutAnimation::Value* move = animation.AddTrack(engLayoutAnimation::kPos, "SineOut");
            move->SetBegin(m_slideStart);
            move->SetEnd(m_layout->GetPosition());
            move->SetDelay(0.0f);
            move->SetTime(m_slideTime);
        }
        m_layout->AddAnimation(animation, false, static_cast<engLayoutObject*>(m_layout.get()));
    }
    if (m_preloadOnShow)
    {
        m_layout->LoadAll();
        m_layout->Update(0.0f);
    }
    // Requests left from before the opening, which a shared cached layout may well hold, must not
    // be answered as if they were new clicks. Clearing comes before OnShow, so what a behaviour
    // requests there is kept.
    m_layout->ClearRequests();
    for (const auto& behaviour : m_behaviours)
        behaviour->OnShow();
}

int32_t Dialog::Hide()
{
    m_shown = false;
    if (IScreenStateHolder* holder = IScreenStateHolder::Get())
        holder->SetScreenState(m_tag);
    return m_tag;
}

uint32_t Dialog::Answer(uint32_t result)
{
    OnResult(result);
    if (m_resultListener)
    {
        // A listener may release the dialog's last outside reference (by closing its window):
        // the dialog stays alive until the call returns.
        Ref<Dialog> keep(this);
        m_resultListener(this, result);
    }
    // The reference above is gone by now and the dialog may be deleted with it, so nothing after
    // that block may touch a member; the result is a parameter and stays valid.
    return result;
}

uint32_t Dialog::Update(float dt)
{
    if (!m_shown || !m_enabled)
        return 0;
    // Closing outranks a queued result and every waiting request. This answer goes straight to the
    // caller: neither OnResult nor the listener hears of it, and it repeats at each update until
    // the closed flag is cleared.
    if (m_closed)
        return kCancel;
    if (m_queuedResult != 0)
    {
        const uint32_t result = m_queuedResult;
        // Emptied before answering, so that a result set from within OnResult or the listener is
        // kept for the next update instead of being wiped.
        m_queuedResult = 0;
        return Answer(result);
    }
    m_layout->Update(dt);
    for (const auto& control : m_controls)
        control->Update(dt);
    for (const auto& behaviour : m_behaviours)
        behaviour->Update(dt);
    // The events are popped into the storage the last update kept, so that a steady stream of
    // them allocates nothing; a nested update of the same dialog simply starts without it.
    engRequest request;
    swap(request, m_popped);
    while (m_layout->PopRequest(request))
    {
        // Controls and behaviours see each request before the dialog does and cannot hold it back.
        for (const auto& control : m_controls)
            control->OnRequest(request);
        for (const auto& behaviour : m_behaviours)
            behaviour->OnRequest(request);
        uint32_t result = OnRequest(request);
        // The button names are a fallback: they count only when the dialog's own OnRequest gave no
        // result.
        if (result == 0 && IsButtonRelease(request))
        {
            const uint32_t name = HashString(request.sender->GetVar()).Hash();
            if (name == kOk || name == kYes || name == kClose)
                result = kOk;
            else if (name == kNew)
                result = kNew;
            else if (name == kCancel || name == kNo)
                Close();
        }
        if (result != 0)
        {
            // The storage goes back before answering, since the listener may release the dialog.
            // Requests still waiting stay in the layout for the next update, and the child panels
            // are not advanced this time.
            swap(request, m_popped);
            return Answer(result);
        }
    }
    swap(request, m_popped);
    // A child's update may close or add panels: walk by index over the panels present now.
    const size_t count = m_children.size();
    // The fixed count leaves panels added during the walk to the next update; the second test
    // covers a list that became shorter meanwhile.
    for (size_t i = 0; i < count && i < m_children.size(); ++i)
    {
        Ref<Dialog> child = m_children[i];
        // Any result closes the child panel, and it is not passed on as the parent's own.
        if (child->Update(dt) != 0)
            child->Close();
    }
    // Closed panels leave the list only here, after the walk, so closing one never shifts the
    // indices in use.
    std::erase_if(m_children, [](const Ref<Dialog>& child) { return child->IsClosed(); });
    // This result comes from OnKey, which has already told OnResult; it is therefore returned
    // without Answer, and the listener is not called for it.
    const uint32_t result = m_pendingResult;
    m_pendingResult = 0;
    return result;
}

bool Dialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    if (!m_enabled)
        return false;
    for (size_t i = 0; i < m_children.size(); ++i)
    {
        Ref<Dialog> child = m_children[i];
        if (child->OnPointer(kind, x, y))
            return true;
    }
    bool handled = false;
    for (const auto& behaviour : m_behaviours)
        handled = behaviour->OnPointer(kind, x, y) || handled;
    if (handled)
        return true;
    return m_layout->HandleInput(kind, vec2i(x, y));
}

bool Dialog::OnKey(int32_t key, bool pressed)
{
    if (!m_enabled)
        return false;
    // The layout gets presses and releases alike, and its answer does not keep Return or Escape
    // from giving a result.
    m_layout->HandleKey(key, pressed ? 1 : 0);
    if (!pressed)
        return false;
    if (key == kKeyReturn)
        m_pendingResult = kOk;
    else if (key == kKeyEscape)
        m_pendingResult = kCancel;
    if (m_pendingResult == 0)
        return false;
    OnResult(m_pendingResult);
    return true;
}

void Dialog::OnTextInput(int32_t character)
{
    if (m_enabled)
        m_layout->HandleChar(character);
}

void Dialog::Realign()
{
    const vec2i screen = engGetScreenSize();
    const vec2f scale = m_layout->GetScale();
    // The sizes below are divided by the scale, so a zero scale leaves the layout as it is.
    if (scale.x == 0.0f || scale.y == 0.0f)
        return;
    // Anchors are placed in layout units, not pixels: a 1920 by 1080 screen at scale 1.5 gives
    // 1280 by 720, and "down_align" goes to (640, 720).
    const vec2f size(static_cast<float>(screen.x) / scale.x, static_cast<float>(screen.y) / scale.y);
    m_layout->SetSize(size);
    m_layout->SetPosition(vec2f(0.0f, 0.0f));
    if (!HasElements(m_layout))
        return;
    const auto place = [this](std::string_view name, float x, float y) {
        if (engLayoutObject* anchor = m_layout->FindObject(name))
            anchor->SetPosition(vec2f(x, y));
    };
    place("down_align", size.x / 2, size.y);
    place("left_align", 0, size.y / 2);
    place("left_down_align", 0, size.y);
    place("right_down_align", size.x, size.y);
    place("right_align", size.x, size.y / 2);
    place("up_align", size.x / 2, 0);
    std::vector<engLayoutObject*> centres;
    // Several elements may bear this name and all are moved, while the other anchors move only the
    // one element the lookup returns; a missing anchor is skipped.
    m_layout->FindAllByVar("center_align", centres);
    for (engLayoutObject* centre : centres)
        centre->SetPosition(vec2f(size.x / 2, size.y / 2));
    place("right_up", size.x, 0);
    place("right_up_align", size.x, 0);
}

void Dialog::RefreshLayout()
{
    if (HasElements(m_layout))
        m_layout->RefreshTexts();
}

void Dialog::Draw()
{
    if (!m_shown || !HasElements(m_layout))
        return;
    // The shade is drawn with the dialog but never seen by hit tests and input.
    if (m_shade)
        m_shade->SetVisible(true);
    m_layout->Draw();
    if (m_shade)
        m_shade->SetVisible(false);
    // Panels come after the dialog's own layout and so lie over it, later ones over earlier ones.
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->Draw();
}

Dialog* Dialog::AddChild(Dialog* child)
{
    if (!child)
        return nullptr;
    m_children.emplace_back(child);
    child->Show();
    return child;
}

void Dialog::CloseChildren()
{
    // This only marks the panels; they stay in the list until an update of this dialog reaches its
    // clean-up.
    for (const Ref<Dialog>& child : m_children)
        child->Close();
}

IUIElement* Dialog::AddUIElement(IUIElement* element)
{
    if (element)
        m_controls.emplace_back(element);
    return element;
}

void Dialog::RemoveUIElement(std::string_view name)
{
    for (auto it = m_controls.begin(); it != m_controls.end(); ++it)
        if ((*it)->HasName(name))
        {
            // Erasing deletes the control and invalidates the iterator, hence the return; pointers
            // to it kept elsewhere dangle from here on.
            m_controls.erase(it);
            return;
        }
}

int32_t Dialog::GetUIElementValue(std::string_view name) const
{
    for (const auto& control : m_controls)
        if (control->HasName(name))
            return control->GetValue();
    return 0;
}

void Dialog::SetUIElementValue(std::string_view name, int32_t value)
{
    for (const auto& control : m_controls)
        if (control->HasName(name))
        {
            control->SetValue(value);
            return;
        }
}

IDialogBehaviour* Dialog::AddBehaviour(IDialogBehaviour* behaviour)
{
    if (behaviour)
        m_behaviours.emplace_back(behaviour);
    return behaviour;
}

void Dialog::SetScale(float scale)
{
    m_layout->SetScale(vec2f(scale, scale));
    // The scaled size decides where the middle lies, so the layout is centred anew, which discards
    // a position set before.
    Centre();
}

namespace
{
bool FindHitNamed(engLayoutObject* root, const vec2i& point, std::string_view name)
{
    for (int i = 0; i < root->GetChildCount(); ++i)
    {
        engLayoutObject* child = root->GetChild(i);
        // A hit alone is not enough, the name must match too. The search goes down into children
        // that were not hit as well, since an element may reach beyond its parent; the root itself
        // is not tested.
        if (child->HitTest(point) && child->GetVar() == name)
            return true;
        if (FindHitNamed(child, point, name))
            return true;
    }
    return false;
}
} // namespace

bool Dialog::IsPointOnElement(const vec2i& point, std::string_view name, engLayoutObject* root) const
{
    return FindHitNamed(root ? root : m_layout.get(), point, name);
}

void Dialog::CheckRadioButton(engLayoutButton* button)
{
    if (!button || !button->GetParent())
        return;
    engLayoutObject* parent = button->GetParent();
    for (int i = 0; i < parent->GetChildCount(); ++i)
        if (auto* other = dynamic_cast<engLayoutButton*>(parent->GetChild(i)))
            other->SetChecked(other == button);
    // This empties the layout's whole queue: events raised by the check changes go, and so does
    // any other request still waiting.
    m_layout->ClearRequests();
}

void Dialog::UncheckOtherButtons(engLayoutObject* group, engLayoutButton* spared)
{
    // Without a group nothing happens, and the waiting requests are kept too; a group name that is
    // not found ends here as well.
    if (!group)
        return;
    for (int i = 0; i < group->GetChildCount(); ++i)
        if (auto* other = dynamic_cast<engLayoutButton*>(group->GetChild(i)); other && other != spared)
            other->SetChecked(false);
    m_layout->ClearRequests();
}

void Dialog::UncheckOtherButtons(std::string_view group, engLayoutButton* spared)
{
    UncheckOtherButtons(FindElement(group), spared);
}
