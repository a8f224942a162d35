// Layout objects: lifecycle, transforms, drawing, pointer input, the tree, requests and the
// layout-file form of the base attributes.
#include "framework/layout/engLayoutObject.h"

#include "framework/engDataPath.h"
#include "framework/engDraw.h"
#include "framework/engInput.h"
#include "framework/engLog.h"
#include "framework/engStringTable.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutFactoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>
#include <utility>

ENG_LAYOUT_CLASS(engLayoutObject, "object");

namespace
{
// Objects nested deeper than this in a layout file are not loaded: a file cannot exhaust the
// stack through the loader's recursion.
constexpr int kMaxLoadDepth = 100;

void Warn(const std::string& text) { engLog::Instance()->Write(engLogMessage(engLogWarning, text)); }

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

engLayoutObject::engLayoutObject() : engAbstractResource(kResourceType) { m_bounds.SetSize(m_size); }

engLayoutObject::~engLayoutObject()
{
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
        child->Release();
        child.reset();
    }
}

void engLayoutObject::Init()
{
    m_loaded = OnInit() ? 1 : 0;
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->Init();
    Notify(kRequestEvent, engRequestParam::FromTextC("init"));
    if (m_parent && !m_var.empty())
        m_parent->ReceiveRequest(this, kRequestEvent, m_var, engRequestParam::FromTextC("init"));
}

void engLayoutObject::Release()
{
    if (!m_loaded)
        return;
    Unload();
    DestroyChildren();
    OnRelease();
    m_loaded = 0;
}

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
    if (m_precached && OnUnloadResources())
        m_precached = 0;
}

void engLayoutObject::Update(float dt)
{
    if (m_transformDirty)
    {
        m_transformDirty = 0;
        UpdateTransform();
    }
    if (GetFlag(kFlagPaused))
        return;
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
        m_world.SetPosition(parent.GetPosition() +
                            parent.GetRotationMatrix().TransformPoint(vec2f(lp.x * ps.x, lp.y * ps.y)));
    }
    m_boundsDirty = 1;
    OnTransformChanged();
    for (const std::unique_ptr<engLayoutObject>& child : m_children)
        child->m_transformDirty = 1;
}

void engLayoutObject::Draw()
{
    engLayout::Listener* listener = m_layout ? m_layout->GetListener() : nullptr;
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
    if (!IsVisible() || !IsEnabled())
        return false;
    bool result = false;
    if (GetFlag(kFlagPointerAware))
    {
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
    m_alphaModulation = alpha != 1.0f ? 1 : 0;
    OnAlphaChanged();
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
    if (bit < 0 || bit > 31 || GetFlag(bit) == on)
        return;
    const uint32_t mask = 1u << bit;
    m_flags = on ? (m_flags | mask) : (m_flags & ~mask);
    if (bit == kFlagVisible && m_hovered)
    {
        if (!on)
        {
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
        m_boundsDirty = 0;
        m_bounds.SetTransform(m_world);
    }
    return m_bounds;
}

void engLayoutObject::LoadXml(const engXmlNode& element)
{
    if (!m_className.empty())
        ReadAttributes(element);
    m_loaded = 1;
    m_transformDirty = 1;
    m_bounds.SetSize(m_size);
    m_boundsDirty = 1;
    LoadChildren(element);
}

bool engLayoutObject::ParseNumbers(const char* text, std::vector<double>& out)
{
    if (!text)
        return false;
    std::vector<double> numbers;
    const std::string_view all(text);
    size_t start = 0;
    while (start <= all.size())
    {
        size_t end = all.find('|', start);
        if (end == std::string_view::npos)
            end = all.size();
        std::string part(all.substr(start, end - start));
        start = end + 1;
        if (part.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        char* stop = nullptr;
        const double value = std::strtod(part.c_str(), &stop);
        if (stop == part.c_str() || std::string_view(stop).find_first_not_of(" \t\r\n") != std::string_view::npos)
            return false;
        numbers.push_back(value);
    }
    out = std::move(numbers);
    return true;
}

void engLayoutObject::ReadAttributes(const engXmlNode& element)
{
    std::vector<double> numbers;
    // The numbers of an attribute when there are count of them (at least count with orMore),
    // all finite; anything else is logged and leaves the default.
    auto read = [&](const char* name, size_t count, bool orMore) {
        const char* text = element.GetAttributeText(name);
        if (!text)
            return false;
        if (!ParseNumbers(text, numbers) || numbers.size() < count || (!orMore && numbers.size() != count))
        {
            WarnAttribute(name, text,
                          count == 1 ? "is not a number; ignored" : "has not the numbers it needs; ignored");
            return false;
        }
        for (double n : numbers)
            if (!std::isfinite(static_cast<float>(n)))
            {
                WarnAttribute(name, text, "is out of range; ignored");
                return false;
            }
        return true;
    };
    auto pair = [&] { return vec2f(static_cast<float>(numbers[0]), static_cast<float>(numbers[1])); };
    auto integer = [&](size_t i) { return static_cast<int32_t>(std::clamp(numbers[i], -2147483648.0, 2147483647.0)); };

    if (read("center", 2, false))
        m_local.SetPosition(pair());
    if (read("angle", 1, false))
        m_local.SetAngle(static_cast<float>(numbers[0]));
    if (read("scale", 2, false))
    {
        if (pair().x > 0.0f && pair().y > 0.0f)
            m_local.SetScale(pair());
        else
            WarnAttribute("scale", element.GetAttributeText("scale"), "is not above 0; ignored");
    }
    if (read("size", 2, false))
    {
        if (pair().x >= 0.0f && pair().y >= 0.0f)
            m_size = pair();
        else
            WarnAttribute("size", element.GetAttributeText("size"), "is negative; ignored");
    }
    if (read("color", 3, true))
    {
        const Color4i colour(integer(0), integer(1), integer(2), numbers.size() >= 4 ? integer(3) : 255);
        const Color4i held(std::clamp(colour.r, 0, 255), std::clamp(colour.g, 0, 255), std::clamp(colour.b, 0, 255),
                           std::clamp(colour.a, 0, 255));
        if (!(held == colour))
            WarnAttribute("color", element.GetAttributeText("color"), "is outside 0..255; held inside");
        SetColor(held);
    }
    std::string var;
    if (element.GetAttribute("var", var))
        m_var = var;
    if (read("hint", 1, false))
        m_hint = integer(0);
    if (read("before", 1, false))
        m_before = numbers[0] != 0 ? 1 : 0;
    static constexpr std::pair<const char*, int32_t> kFlags[] = {
        {"visible", kFlagVisible}, {"enabled", kFlagEnabled}, {"locked", kFlagLocked}, {"paused", kFlagPaused}};
    for (const auto& [name, bit] : kFlags)
        if (read(name, 1, false))
            SetFlag(bit, numbers[0] != 0);
}

void engLayoutObject::LoadChildren(const engXmlNode& element)
{
    int depth = 0;
    for (const engLayoutObject* p = this; p; p = p->m_parent)
        ++depth;
    engLayoutFactoryManager* factories = engLayoutFactoryManager::Instance();
    for (engXmlNode child = element.GetChild("obj"); child.IsValid(); child = child.GetNextNamed("obj"))
    {
        if (depth >= kMaxLoadDepth)
        {
            Warn("engLayoutObject::LoadXml() Objects nested deeper than " + std::to_string(kMaxLoadDepth) +
                 " levels under '" + GetName() + "' in layout '" + LayoutName() + "' are skipped");
            return;
        }
        const char* className = child.GetAttributeText("class");
        const char* name = child.GetAttributeText("name");
        engLayoutFactory* factory = className ? factories->Find(className) : nullptr;
        if (!factory)
        {
            Warn(std::string("engLayoutObject::LoadXml() ") +
                 (className ? "Unknown class '" + std::string(className) + "'" : std::string("No class")) +
                 " of object '" + (name ? name : "") + "' in layout '" + LayoutName() + "'; skipped with its children");
            continue;
        }
        engLayoutObject* object = factory->Create(name ? name : "");
        AddChild(object, false, true);
        object->LoadXml(child);
    }
}

void engLayoutObject::SaveXml(engXmlNode& element) const
{
    if (!m_className.empty())
    {
        element.SetAttribute("class", m_className.c_str());
        element.SetAttribute("name", GetName());
        if (m_saveCentre && !(m_parent && m_parent->PlacesChildren()))
            element.SetAttribute2f("center", m_local.GetPosition().x, m_local.GetPosition().y);
        const bool sizedByChild =
            std::any_of(m_children.begin(), m_children.end(),
                        [](const std::unique_ptr<engLayoutObject>& c) { return c->SizesParent(); });
        if (m_saveSize && !sizedByChild)
            element.SetAttribute2f("size", m_size.x, m_size.y);
        element.SetAttributeFloat("angle", m_local.GetAngle());
        element.SetAttribute2f("scale", m_local.GetScale().x, m_local.GetScale().y);
        element.SetAttributeColor("color", m_color);
        if (m_hint >= 0)
            element.SetAttributeInt("hint", m_hint);
        element.SetAttributeInt("visible", GetFlag(kFlagVisible) ? 1 : 0);
        element.SetAttributeInt("enabled", GetFlag(kFlagEnabled) ? 1 : 0);
        element.SetAttributeInt("locked", GetFlag(kFlagLocked) ? 1 : 0);
        element.SetAttributeInt("paused", GetFlag(kFlagPaused) ? 1 : 0);
        element.SetAttributeInt("before", m_before ? 1 : 0);
    }
    if (!m_var.empty())
        element.SetAttribute("var", m_var.c_str());
    for (const std::unique_ptr<engLayoutObject>& child : m_children)
    {
        engXmlNode node = element.AddChild("obj");
        child->SaveXml(node);
    }
}

engLayoutObject* engLayoutObject::Clone() const
{
    engLayoutFactory* factory = engLayoutFactoryManager::Instance()->Find(m_className);
    if (!factory)
        return nullptr;
    engLayoutObject* copy = factory->Create(GetName());
    copy->CopyTree(*this);
    return copy;
}

void engLayoutObject::CopyTree(const engLayoutObject& source)
{
    if (typeid(*this) == typeid(source))
    {
        CopyFrom(source);
        return;
    }
    // A class the factory does not make itself (a game's own object under a standard class name)
    // is copied as its file form describes it.
    engXml scratch;
    engXmlNode root = scratch.AddDeclaration("root");
    source.SaveXml(root);
    LoadXml(root);
}

void engLayoutObject::CopyFrom(const engLayoutObject& source)
{
    if (!source.m_className.empty())
    {
        const auto finite = [](const vec2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); };
        const vec2f centre = source.m_local.GetPosition();
        if (source.m_saveCentre && !(source.m_parent && source.m_parent->PlacesChildren()) && finite(centre))
            m_local.SetPosition(centre);
        const bool sizedByChild =
            std::any_of(source.m_children.begin(), source.m_children.end(),
                        [](const std::unique_ptr<engLayoutObject>& c) { return c->SizesParent(); });
        if (source.m_saveSize && !sizedByChild && finite(source.m_size) && source.m_size.x >= 0.0f &&
            source.m_size.y >= 0.0f)
            m_size = source.m_size;
        if (std::isfinite(source.m_local.GetAngle()))
            m_local.SetAngle(source.m_local.GetAngle());
        const vec2f scale = source.m_local.GetScale();
        if (finite(scale) && scale.x > 0.0f && scale.y > 0.0f)
            m_local.SetScale(scale);
        const Color4i& colour = source.m_color;
        SetColor(Color4i(std::clamp(colour.r, 0, 255), std::clamp(colour.g, 0, 255), std::clamp(colour.b, 0, 255),
                         std::clamp(colour.a, 0, 255)));
        if (!source.m_var.empty())
            m_var = source.m_var;
        if (source.m_hint >= 0)
            m_hint = source.m_hint;
        m_before = source.m_before ? 1 : 0;
        for (int32_t bit : {kFlagVisible, kFlagEnabled, kFlagLocked, kFlagPaused})
            SetFlag(bit, source.GetFlag(bit));
    }
    m_loaded = 1;
    m_transformDirty = 1;
    m_bounds.SetSize(m_size);
    m_boundsDirty = 1;

    int depth = 0;
    for (const engLayoutObject* p = this; p; p = p->m_parent)
        ++depth;
    engLayoutFactoryManager* factories = engLayoutFactoryManager::Instance();
    for (const std::unique_ptr<engLayoutObject>& child : source.m_children)
    {
        // A child without a class has no file form: the copy leaves it out, as a reload would.
        engLayoutFactory* factory = child->m_className.empty() ? nullptr : factories->Find(child->m_className);
        if (!factory)
            continue;
        if (depth >= kMaxLoadDepth)
            return;
        engLayoutObject* object = factory->Create(child->GetName());
        AddChild(object, false, true);
        object->CopyTree(*child);
    }
}

void engLayoutObject::Notify(int32_t id, const engRequestParam& value, std::string_view var)
{
    if (!m_layout)
        return;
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

void engLayoutObject::DeliverRequest(engLayoutObject* sender, int32_t id, const engRequestParam& value)
{
    ApplyRequest(engRequest(sender, id, std::string_view(), value));
}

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

bool engLayoutObject::ReadSwitchRequest(const engRequest& request, bool state, bool& on)
{
    if (request.value.ToBool(on))
        return true;
    Notify(kRequestCustom, engRequestParam(state));
    return false;
}

bool engLayoutObject::IsDataFileName(std::string_view name) { return name.empty() || engDataPath::IsRelative(name); }

bool engLayoutObject::ReadFileName(const engXmlNode& element, const char* attribute, std::string& out) const
{
    const char* text = element.GetAttributeText(attribute);
    if (!text)
        return false;
    if (!IsDataFileName(text))
    {
        WarnAttribute(attribute, text, "is not a relative path inside the data folders; ignored");
        return false;
    }
    out = text;
    return true;
}

void engLayoutObject::WarnAttribute(const char* attribute, const char* value, const char* what) const
{
    Warn(std::string("engLayoutObject::LoadXml() '") + attribute + "' value '" + (value ? value : "") +
         "' of object '" + GetName() + "' in layout '" + LayoutName() + "' " + what);
}

std::string engLayoutObject::LayoutName() const { return m_layout ? std::string(m_layout->GetName()) : std::string(); }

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
