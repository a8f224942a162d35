// Layout objects: lifecycle, transforms, drawing, pointer input, the tree and requests (their
// layout-file form and the copying of a tree are in engLayoutObjectFile.cpp).
#include "framework/layout/engLayoutObject.h"

#include "framework/engDraw.h"
#include "framework/engInput.h"
#include "framework/engLog.h"
#include "framework/engStringTable.h"
#include "framework/layout/engLayout.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

// Runs a tree of layout objects in which each parent owns its children. Init and Release bracket
// the life of an object, and Precache, called from Update, loads resources on demand. Setters
// change the local transform and mark it dirty; the next Update composes the world transform from
// the parent's, and GetBounds places the hit box from that. Draw and HandleInput walk the same
// tree, with hover state kept per object. Requests travel two ways: ThrowRequest and
// DeliverRequest apply one at once, while Notify queues one on the layout.
ENG_LAYOUT_CLASS(engLayoutObject, "object");

namespace
{
// Adds one to a decimal number written without leading zeros.
void Increment(std::string& digits)
{
    for (size_t i = digits.size(); i-- > 0;)
    {
        if (digits[i] != '9')
        {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

int32_t ModulatedComponent(int32_t component, float alpha)
{
    float f = std::clamp(static_cast<float>(component) / 255.0f, 0.0f, 1.0f) * alpha;
    // A NaN alpha draws nothing rather than reaching the integer conversion.
    if (!(f >= 0.0f))
        f = 0.0f;
    f = std::min(f, 1.0f);
    return std::clamp(static_cast<int32_t>(f * 255.0f), 0, 255);
}
} // namespace

// The box takes the default size here because SetSize returns early for an unchanged size and
// would never hand it over.
engLayoutObject::engLayoutObject() : engAbstractResource(kResourceType) { m_bounds.SetSize(m_size); }

engLayoutObject::~engLayoutObject()
{
    // A layout is itself an object and may be its own m_layout. Its derived part is already
    // destroyed when this destructor runs, so it must not be called then.
    if (m_layout && m_layout != this)
        m_layout->ForgetObject(this, false);
    DestroyChildren();
}

void engLayoutObject::DestroyChildren()
{
    // Taken out first, so that a child's release hooks never see a half-emptied array.
    std::vector<std::unique_ptr<engLayoutObject>> children = std::move(m_children);
    m_children.clear();
    for (std::unique_ptr<engLayoutObject>& child : children)
    {
        // Release comes before the deletion because its hooks are virtual: once the child's
        // destructor has reached this base class, overrides of derived classes can no longer run.
        child->Release();
        child.reset();
    }
}

void engLayoutObject::Init()
{
    // The children are initialised even when OnInit fails. Since each child finishes its own Init
    // inside the loop, "init" announcements go out from the leaves upwards, this object's after
    // those of its children.
    m_loaded = OnInit() ? 1 : 0;
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->Init();
    Notify(kRequestEvent, engRequestParam::FromTextC("init"));
    // Unlike the queued Notify above, this reaches the parent immediately, with the object's var
    // as the request name. An object without a var announces itself in neither way.
    if (m_parent && !m_var.empty())
        m_parent->ReceiveRequest(this, kRequestEvent, m_var, engRequestParam::FromTextC("init"));
}

void engLayoutObject::Release()
{
    // Makes a second Release harmless, and also means that an object whose OnInit failed gets
    // neither Unload nor OnRelease.
    if (!m_loaded)
        return;
    // Resources go first, then the children, and OnRelease last, so that hook already finds the
    // object without children.
    Unload();
    DestroyChildren();
    OnRelease();
    m_loaded = 0;
}

// Loads at most once while it succeeds. A failed load leaves m_precached at 0, so the next call,
// normally from the next Update, tries again. Before a successful Init nothing is loaded.
bool engLayoutObject::Precache()
{
    if (!m_loaded)
        return false;
    if (m_precached)
        return true;
    m_precached = OnLoadResources() ? 1 : 0;
    return m_precached != 0;
}

void engLayoutObject::Unload()
{
    // When OnUnloadResources refuses, the object still counts as precached, and it goes on drawing
    // without a new load.
    if (m_precached && OnUnloadResources())
        m_precached = 0;
}

void engLayoutObject::Update(float dt)
{
    // Done before the pause check, so a paused object that was moved still gets its new world
    // transform. The flag is cleared first, which lets OnTransformChanged mark the object dirty
    // again for the next Update.
    if (m_transformDirty)
    {
        m_transformDirty = 0;
        UpdateTransform();
    }
    if (GetFlag(kFlagPaused))
        return;
    // Precache stands first in the condition so that an object that is not updatable still loads
    // its resources here.
    if (Precache() && GetFlag(kFlagUpdatable))
        OnUpdate(dt);
    // By index: a hook may add or remove children while the walk runs.
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->Update(dt);
}

void engLayoutObject::UpdateTransform()
{
    if (!m_parent)
    {
        m_world = m_local;
    }
    else
    {
        const engTransform& parent = m_parent->m_world;
        const vec2f& ps = parent.GetScale();
        const vec2f& ls = m_local.GetScale();
        const vec2f& lp = m_local.GetPosition();
        m_world.SetAngle(parent.GetAngle() + m_local.GetAngle());
        m_world.SetScale(vec2f(ps.x * ls.x, ps.y * ls.y));
        // The local position is stretched by the parent's scale, then turned by its angle, then
        // shifted. With a parent at (100, 50), scale (2, 2) and angle 0, a child at (10, 5) lands
        // at (120, 60).
        m_world.SetPosition(parent.GetPosition() +
                            parent.GetRotationMatrix().TransformPoint(vec2f(lp.x * ps.x, lp.y * ps.y)));
    }
    m_boundsDirty = 1;
    OnTransformChanged();
    // Children are only marked. Update visits them after their parent, so each composes with a
    // finished parent transform and one pass settles the whole subtree.
    for (const std::unique_ptr<engLayoutObject>& child : m_children)
        child->m_transformDirty = 1;
}

void engLayoutObject::Draw()
{
    engLayout::Listener* listener = m_layout ? m_layout->GetListener() : nullptr;
    // A listener's answer replaces the visibility test altogether, so it can show a hidden object
    // or suppress a visible one. It is called again with false afterwards, whether or not anything
    // was drawn.
    const bool draw = listener ? listener->OnDrawObject(this, true) : IsVisible();
    if (draw)
    {
        DrawChildrenBefore();
        DrawSelf();
        DrawChildrenAfter();
    }
    if (listener)
        listener->OnDrawObject(this, false);
}

void engLayoutObject::DrawSelf()
{
    // Only this object's own picture depends on these conditions; its children are drawn by Draw
    // regardless of them.
    if (IsPrecached() && GetFlag(kFlagDrawable) && m_color.a > 0 && m_alpha > 0.0f)
        OnDraw();
}

void engLayoutObject::DrawChildrenBefore()
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i]->m_before)
            m_children[i]->Draw();
}

void engLayoutObject::DrawChildrenAfter()
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (!m_children[i]->m_before)
            m_children[i]->Draw();
}

bool engLayoutObject::HandleInput(int32_t kind, const vec2i& point)
{
    // Leaving here cuts off the whole subtree, since the children get their input from the loop at
    // the end.
    if (!IsVisible() || !IsEnabled())
        return false;
    bool result = false;
    if (GetFlag(kFlagPointerAware))
    {
        // The raw event reaches a pointer-aware object wherever the pointer is; the hooks for
        // moves and buttons below need the pointer inside or the object hovered.
        OnPointer(kind, point.x, point.y);
        if (kind != kWheel)
        {
            const bool inside = ContainsPoint(point);
            if (inside == (m_hovered != 0))
            {
                if (inside)
                    OnPointerMove(point.x, point.y);
            }
            else
            {
                // m_hovered changes only after the hook and the listener have run, so both still
                // see the previous state in it.
                OnHoverChanged(inside);
                if (engLayout::Listener* listener = m_layout ? m_layout->GetListener() : nullptr)
                {
                    if (inside)
                        listener->OnHoverEnter(this);
                    else
                        listener->OnHoverLeave(this);
                }
                m_hovered = inside ? 1 : 0;
            }
        }
        if (m_hovered)
        {
            switch (kind)
            {
            case kLeftUp:
            case kRightUp:
            // The subtraction makes the left button 0. The up kinds and the down kinds must keep
            // the same order and spacing, or a press and its release would carry different button
            // numbers.
            case kMiddleUp: OnPointerButton(kind - kLeftUp, false); break;
            case kLeftDown:
            case kRightDown:
            case kMiddleDown:
                OnPointerButton(kind - kLeftDown, true);
                result = GetFlag(kFlagConsumesPresses);
                break;
            case kMove:
            case kDrag: OnPointerMove(point.x, point.y); break;
            default: break;
            }
        }
    }
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->HandleInput(kind, point);
    // Tells whether this object consumed a press. The answers of the children are not passed on,
    // and a consumed press still reaches them.
    return result;
}

bool engLayoutObject::HandleKey(int32_t key, int32_t state)
{
    OnKeyEvent(key, state);
    return false;
}

bool engLayoutObject::HandleChar(int32_t character)
{
    OnCharEvent(character);
    return false;
}

void engLayoutObject::LoadAll()
{
    Precache();
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->LoadAll();
}

// The effect lasts only until the next Update that reaches an object: its Precache loads the
// resources again unless it is paused.
void engLayoutObject::UnloadAll()
{
    Unload();
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->UnloadAll();
}

bool engLayoutObject::HitTest(const vec2i& point)
{
    if (GetFlag(kFlagDrawable) && IsVisible() && ContainsPoint(point))
        return true;
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i]->HitTest(point))
            return true;
    return false;
}

// Searches from this object downwards and serves only the first match, at once and without a
// sender. A missing target is logged and reported as false.
bool engLayoutObject::ThrowRequest(int32_t id, std::string_view var, const engRequestParam& value)
{
    engLayoutObject* target = FindByVar(var);
    if (!target)
    {
        engLog::Instance()->Write(engLogMessage(engLogDebug, "engLayoutObject::ThrowRequest() Can't find '" +
                                                                 std::string(var) + "' object in layout '" + GetName() +
                                                                 "'"));
        return false;
    }
    target->DeliverRequest(nullptr, id, value);
    return true;
}

void engLayoutObject::SetPosition(const vec2f& position)
{
    // The transform reports whether the value really changed. Stopping here keeps hooks from
    // running for nothing, and ends the recursion when a hook sets the same position again.
    if (!m_local.SetPosition(position))
        return;
    m_transformDirty = 1;
    OnPositionChanged();
    if (m_parent)
        m_parent->OnChildChanged(this);
    // Hover states follow moved objects.
    HandleInput(kMove, CursorPosition());
}

void engLayoutObject::SetSize(const vec2f& size)
{
    if (size == m_size)
        return;
    m_size = size;
    m_bounds.SetSize(size);
    // The box lost its placement with the new size; it is placed again at the next query.
    m_boundsDirty = 1;
    m_transformDirty = 1;
    OnSizeChanged();
    // The object's own hook has run by now, so children that arrange themselves by the parent see
    // its new size; the parent hears last.
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->OnParentSizeChanged();
    if (m_parent)
        m_parent->OnChildChanged(this);
}

void engLayoutObject::SetScale(const vec2f& scale)
{
    if (!m_local.SetScale(scale))
        return;
    m_transformDirty = 1;
    OnScaleChanged();
    if (m_parent)
        m_parent->OnChildChanged(this);
}

void engLayoutObject::SetAngle(float degrees)
{
    if (!m_local.SetAngle(degrees))
        return;
    m_transformDirty = 1;
    OnAngleChanged();
    if (m_parent)
        m_parent->OnChildChanged(this);
}

void engLayoutObject::SetWorldPosition(const vec2f& point)
{
    if (!m_parent)
    {
        SetPosition(point);
        return;
    }
    // The inverse of the parent's world matrix turns the point into the parent's space, which is
    // where local positions are measured. Without a parent the two spaces are the same.
    SetPosition(engMatrix::Inverse(m_parent->GetWorldMatrix()).TransformPoint(point));
}

void engLayoutObject::SetVar(const std::string& var)
{
    if (var != m_var)
        m_var = var;
}

void engLayoutObject::SetAlpha(float alpha)
{
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    // At exactly 1 the modulation is switched off, and ModulateColor then copies colours without
    // any arithmetic.
    m_alphaModulation = alpha != 1.0f ? 1 : 0;
    OnAlphaChanged();
    // Alpha is overwritten down the tree, not multiplied: a child's own value is lost. A child
    // that already has this alpha returns early, and its descendants keep theirs.
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->SetAlpha(alpha);
}

void engLayoutObject::SetHintText(const std::u16string& text)
{
    if (m_hint >= 0)
        engStringTable::Instance()->SetText(m_hint, text);
}

std::u16string engLayoutObject::GetHintText() const
{
    if (m_hint < 0)
        return std::u16string();
    return engStringTable::Instance()->GetText(m_hint);
}

void engLayoutObject::SetFlag(int32_t bit, bool on)
{
    // Shifting a 32-bit value by a count outside 0..31 is undefined, so such bits are refused. An
    // unchanged flag stops here too, without touching the hover state.
    if (bit < 0 || bit > 31 || GetFlag(bit) == on)
        return;
    const uint32_t mask = 1u << bit;
    m_flags = on ? (m_flags | mask) : (m_flags & ~mask);
    if (bit == kFlagVisible && m_hovered)
    {
        if (!on)
        {
            // HandleInput turns back at once on a hidden object and could not end the hover later,
            // so it is ended here.
            m_hovered = 0;
            OnHoverChanged(false);
        }
        else
        {
            HandleInput(kMove, CursorPosition());
        }
    }
    else if (bit == kFlagEnabled && on)
    {
        // Tests the resting cursor again, so an object enabled under it becomes hovered without
        // waiting for the mouse to move.
        HandleInput(kMove, CursorPosition());
    }
}

bool engLayoutObject::GetFlag(int32_t bit) const
{
    if (bit < 0 || bit > 31)
        return false;
    return (m_flags & (1u << bit)) != 0;
}

void engLayoutObject::ApplyCustomRequest(const engRequestParam& value, int32_t code)
{
    DeliverRequest(nullptr, kRequestCustom + code, value);
}

void engLayoutObject::AddChild(engLayoutObject* child, bool keepWorld, bool uniqueName)
{
    InsertChild(GetChildCount(), child, keepWorld, uniqueName);
}

// Takes ownership of the child. A null child, this object itself or one of its ancestors is
// refused, and ownership then stays where it was. An index out of range appends.
void engLayoutObject::InsertChild(int index, engLayoutObject* child, bool keepWorld, bool uniqueName)
{
    if (!child)
        return;
    // An object cannot become its own descendant.
    for (const engLayoutObject* p = this; p; p = p->m_parent)
        if (p == child)
            return;
    // An object has one owner: a child of another object moves here.
    if (child->m_parent)
        child->m_parent->RemoveChild(child, false);

    if (uniqueName)
    {
        const engLayoutObject* context = m_layout;
        if (!context)
        {
            context = this;
            while (context->m_parent)
                context = context->m_parent;
        }
        // Must come before the child joins m_children: the search walks those arrays and would
        // otherwise find the child's own name as taken.
        MakeUniqueName(child, context);
    }
    child->m_parent = this;
    child->SetLayout(m_layout);
    if (keepWorld)
        child->SetPosition(child->GetPosition() - RoundedChainOffset());
    child->m_transformDirty = 1;
    std::unique_ptr<engLayoutObject> owned(child);
    if (index < 0 || index >= GetChildCount())
        m_children.push_back(std::move(owned));
    else
        m_children.insert(m_children.begin() + index, std::move(owned));
    OnChildAdded(child);
    child->OnAttached();
}

// Gives up ownership without deleting: the caller must keep the child, delete it or insert it
// elsewhere. Something that is not a direct child is ignored.
void engLayoutObject::RemoveChild(engLayoutObject* child, bool keepWorld)
{
    const int index = IndexOfChild(child);
    if (index < 0)
        return;
    if (keepWorld)
        child->SetPosition(child->GetPosition() + RoundedChainOffset());
    child->SetLayout(nullptr);
    child->m_parent = nullptr;
    child->m_transformDirty = 1;
    // The array slot may have moved if a hook changed the children meanwhile.
    auto it = std::find_if(m_children.begin(), m_children.end(),
                           [child](const std::unique_ptr<engLayoutObject>& c) { return c.get() == child; });
    if (it != m_children.end())
    {
        it->release();
        m_children.erase(it);
    }
    OnChildRemoved(child);
}

// Sums the rounded positions from this object up to the root; angles and scales play no part. With
// this object at (10.4, 20.6) under a root at (5, 5) the sum is (15, 26), so a child at (100, 100)
// inserted with keepWorld moves to (85, 74).
vec2f engLayoutObject::RoundedChainOffset() const
{
    vec2f sum(0, 0);
    for (const engLayoutObject* p = this; p; p = p->m_parent)
    {
        const vec2f& position = p->m_local.GetPosition();
        sum.x += std::floor(position.x + 0.5f);
        sum.y += std::floor(position.y + 0.5f);
    }
    return sum;
}

// An object without a parent gives 0, the same as a first child.
int engLayoutObject::GetIndexInParent() const { return m_parent ? m_parent->IndexOfChild(this) : 0; }

engLayoutObject* engLayoutObject::GetChild(int index) const
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

engLayoutObject* engLayoutObject::FindChildAt(const vec2i& point)
{
    if (!IsVisible() || GetFlag(kFlagLocked))
        return nullptr;
    // Walks backwards, so the later of two overlapping siblings wins, and asks the child's
    // descendants before the child itself. This object is never the result. A hidden or locked
    // child hides its whole subtree from the search.
    for (size_t i = m_children.size(); i-- > 0;)
    {
        engLayoutObject* child = m_children[i].get();
        if (engLayoutObject* found = child->FindChildAt(point))
            return found;
        if (child->IsVisible() && !child->GetFlag(kFlagLocked) && child->ContainsPoint(point))
            return child;
    }
    return nullptr;
}

engLayoutObject* engLayoutObject::FindByName(std::string_view name) const
{
    // Direct children are compared before any subtree is entered, so a near match beats a deeper
    // one in an earlier branch. The object itself is not tested, unlike in FindByVar.
    for (const std::unique_ptr<engLayoutObject>& child : m_children)
        if (SameText(child->GetName(), name))
            return child.get();
    for (const std::unique_ptr<engLayoutObject>& child : m_children)
        if (engLayoutObject* found = child->FindByName(name))
            return found;
    return nullptr;
}

int engLayoutObject::IndexOfChild(const engLayoutObject* child) const
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

// Appends to the list without clearing it, so the returned count covers only what this call added.
int engLayoutObject::FindAllByVar(std::string_view var, std::vector<engLayoutObject*>& list)
{
    int count = 0;
    if (SameText(m_var, var))
    {
        list.push_back(this);
        ++count;
    }
    for (size_t i = 0; i < m_children.size(); ++i)
        count += m_children[i]->FindAllByVar(var, list);
    return count;
}

engLayoutObject* engLayoutObject::FindByVar(std::string_view var)
{
    // Tests the object first and then goes depth first. An empty var matches the first object that
    // has none.
    if (SameText(m_var, var))
        return this;
    for (const std::unique_ptr<engLayoutObject>& child : m_children)
        if (engLayoutObject* found = child->FindByVar(var))
            return found;
    return nullptr;
}

const engOBB& engLayoutObject::GetBounds()
{
    if (m_boundsDirty)
    {
        // The box is placed only when asked for after a change. It follows m_world, which Update
        // refreshes, not the local transform directly.
        m_boundsDirty = 0;
        m_bounds.SetTransform(m_world);
    }
    return m_bounds;
}

void engLayoutObject::Notify(int32_t id, const engRequestParam& value, std::string_view var)
{
    if (!m_layout)
        return;
    // An explicit var replaces the object's own as the target name. With neither, or without a
    // layout, the notification is dropped silently.
    const std::string_view target = var.empty() ? std::string_view(m_var) : var;
    if (target.empty())
        return;
    m_layout->PushRequest(this, id, target, value);
}

void engLayoutObject::WorldToLocal(vec2f& out, const vec2f& point) const
{
    out = engMatrix::Inverse(GetWorldMatrix()).TransformPoint(point);
}

void engLayoutObject::LocalToWorld(vec2f& out, const vec2f& point) const
{
    out = GetWorldMatrix().TransformPoint(point);
}

void engLayoutObject::ApplyDrawColor() const
{
    Color4i colour;
    GetDrawColor(colour);
    engDraw::Instance()->SetColor(colour);
}

void engLayoutObject::ApplyDrawColor(const Color4i& colour) const
{
    Color4i modulated;
    ModulateColor(modulated, colour);
    engDraw::Instance()->SetColor(modulated);
}

void engLayoutObject::GetDrawColor(Color4i& out) const { ModulateColor(out, m_color); }

void engLayoutObject::ModulateColor(Color4i& out, const Color4i& colour) const
{
    if (!m_alphaModulation)
    {
        out = colour;
        return;
    }
    out = Color4i(ModulatedComponent(colour.r, m_alpha), ModulatedComponent(colour.g, m_alpha),
                  ModulatedComponent(colour.b, m_alpha), ModulatedComponent(colour.a, m_alpha));
}

bool engLayoutObject::ContainsPoint(const vec2i& point)
{
    return GetBounds().Contains(static_cast<float>(point.x), static_cast<float>(point.y));
}

bool engLayoutObject::IsVisibleInTree() const
{
    for (const engLayoutObject* p = this; p; p = p->m_parent)
        if (!p->IsVisible())
            return false;
    return true;
}

namespace
{
// The requests that DeliverRequest fills, one per depth of the deliveries that applying a request
// nests, each kept for the next delivery at its depth: a text or list sent again and again takes
// the storage of the last one. The list ends with its thread, before objects of static storage
// that may still deliver as they go: from then on it is gone (nullptr), and those deliveries
// make their own request.
struct DeliveredRequests
{
    // Held by pointer so that a nested delivery that grows the vector does not move the request an
    // outer delivery is still using.
    std::vector<std::unique_ptr<engRequest>> requests;
    size_t depth = 0;
    ~DeliveredRequests();
};
// A plain bool has no destructor, so it can still be read after the list of its thread has been
// destroyed.
thread_local bool t_deliveredRequestsGone = false;
DeliveredRequests::~DeliveredRequests() { t_deliveredRequestsGone = true; }
DeliveredRequests* Delivered()
{
    if (t_deliveredRequestsGone)
        return nullptr;
    thread_local DeliveredRequests delivered;
    return &delivered;
}
} // namespace

void engLayoutObject::DeliverRequest(engLayoutObject* sender, int32_t id, const engRequestParam& value)
{
    DeliveredRequests* delivered = Delivered();
    if (!delivered)
    {
        ApplyRequest(engRequest(sender, id, std::string_view(), value));
        return;
    }
    if (delivered->depth == delivered->requests.size())
        delivered->requests.push_back(std::make_unique<engRequest>());
    engRequest& request = *delivered->requests[delivered->depth];
    request.id = id;
    request.sender = sender;
    // The reused request still holds the name of its last delivery. The hash is refreshed after
    // the direct edit to match the emptied text.
    request.name.MutableText().clear();
    request.name.Rehash();
    request.value = value;
    // The depth is given back however the request's code leaves.
    struct Depth
    {
        size_t& depth;
        explicit Depth(size_t& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } nested(delivered->depth);
    // The depth is already raised here, so a delivery started by this request takes the next slot
    // and leaves this one intact.
    ApplyRequest(request);
}

// Hands the request to OnRequest, not to ApplyRequest: the object is told about something and does
// not itself change as it would for a delivered request.
void engLayoutObject::ReceiveRequest(engLayoutObject* sender, int32_t id, std::string_view name,
                                     const engRequestParam& value)
{
    OnRequest(engRequest(sender, id, name, value));
}

void engLayoutObject::ApplyRequest(const engRequest& request)
{
    const engRequestParam& value = request.value;
    bool on = false;
    float number = 0;
    vec2f pair;
    switch (request.id)
    {
    case kRequestVisible:
        if (value.ToBool(on))
            SetFlag(kFlagVisible, on);
        break;
    case kRequestEnabled:
        if (value.ToBool(on))
            SetFlag(kFlagEnabled, on);
        break;
    case kRequestPosition:
        if (value.ToPoint(pair))
            SetPosition(pair);
        break;
    case kRequestAngle:
        if (value.ToFloat(number))
            SetAngle(number);
        break;
    case kRequestScale:
        // A pair is tried first and a single number second; a value that is neither leaves the
        // scale alone.
        if (value.ToPoint(pair))
            SetScale(pair);
        else if (value.ToFloat(number))
            SetScale(number);
        break;
    case kRequestColor:
    {
        const std::vector<engRequestParam>& parts = value.GetChildren();
        if (value.GetKind() != engRequestParam::kList || parts.size() < 3)
            break;
        int32_t c[4] = {0, 0, 0, 255};
        const size_t count = std::min<size_t>(parts.size(), 4);
        for (size_t i = 0; i < count; ++i)
            if (!parts[i].ToInt(c[i]))
                return;
        SetColor(c[0], c[1], c[2], c[3]);
        break;
    }
    case kRequestAlpha:
        if (value.ToFloat(number))
            SetAlpha(number);
        break;
    default: OnCustomRequest(request); break;
    }
}

void engLayoutObject::SetLayout(engLayout* layout)
{
    if (m_layout == layout)
        return;
    SetLayoutTree(layout);
}

void engLayoutObject::SetLayoutTree(engLayout* layout)
{
    // The old layout lets go of the object: focus, running animations, queued senders, index.
    if (m_layout && m_layout != this && m_layout != layout)
        m_layout->ForgetObject(this, true);
    m_layout = layout;
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->SetLayoutTree(layout);
    OnLayoutChanged();
}

void engLayoutObject::MakeUniqueName(engLayoutObject* child, const engLayoutObject* context)
{
    if (!context || !context->FindByName(child->GetName()))
        return;
    const std::string name = child->GetName();
    size_t cut = name.size();
    while (cut > 0 && name[cut - 1] >= '0' && name[cut - 1] <= '9')
        --cut;
    const std::string stem = name.substr(0, cut);
    // The trailing number without leading zeros ("item07" counts on from 7); none counts from 0.
    std::string digits = name.substr(cut);
    // For "item07" this leaves "7", and the first candidate is "item8". For "item00" nothing but
    // zeros is found, everything is erased, and counting starts from 0 with "item1".
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty())
        digits = "0";
    std::string candidate;
    // Every candidate is tested, so the result is always free; the tree is finite, so this ends.
    do
    {
        Increment(digits);
        candidate = stem + digits;
    } while (context->FindByName(candidate));
    child->SetName(candidate);
    for (size_t i = 0; i < child->m_children.size(); ++i)
        MakeUniqueName(child->m_children[i].get(), context);
}

// A value that does not read as a switch is treated as a question: the current state is sent back
// by Notify, and false tells the caller to change nothing.
bool engLayoutObject::ReadSwitchRequest(const engRequest& request, bool state, bool& on)
{
    if (request.value.ToBool(on))
        return true;
    Notify(kRequestCustom, engRequestParam(state));
    return false;
}

std::string engLayoutObject::LayoutName() const { return m_layout ? std::string(m_layout->GetName()) : std::string(); }

// Ignores case for A to Z only, whatever the locale; other bytes, such as those of UTF-8 letters,
// must match exactly.
bool engLayoutObject::SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

vec2i engLayoutObject::CursorPosition() { return engInput::Instance()->GetCursorPosition(); }
