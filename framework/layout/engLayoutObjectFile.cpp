// The layout-file form of a layout object's base attributes: reading an object and its children
// from a file's element, writing it back, and copying an object tree as a reload of its file form
// would make it.
#include "framework/layout/engLayoutObject.h"

#include "framework/engDataPath.h"
#include "framework/engLog.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutFactoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>
#include <utility>

namespace
{
// Objects nested deeper than this in a layout file are not loaded: a file cannot exhaust the
// stack through the loader's recursion.
constexpr int kMaxLoadDepth = 100;

void Warn(const std::string& text) { engLog::Instance()->Write(engLogMessage(engLogWarning, text)); }
} // namespace

// The attributes come first and the children last, so that each child is attached to an object
// whose own position, size and flags are already set. ReadAttributes writes m_size directly, which
// is why the bounds get their size here and are marked for a refresh together with the transform.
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

// Cuts the text at each bar and reads every part that is not blank. "10| |20" gives 10 and 20,
// while "10|x" fails as a whole. An empty text succeeds with no numbers, so a caller has to check
// the count before indexing.
bool engLayoutObject::ParseNumbers(const char* text, std::vector<double>& out)
{
    if (!text)
        return false;
    // Filled apart from out, so that a bad part late in the text leaves the caller's list as it
    // was.
    std::vector<double> numbers;
    const std::string_view all(text);
    size_t start = 0;
    // The test includes the end position, where find answers npos and substr still gives an empty
    // part. For "3|4" start goes 0, 2, 4, and 4 is past the size of 3, which ends the loop.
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
        // Fails when strtod consumed nothing or when something other than blanks follows the
        // number: "12 " passes, "12px" does not.
        if (stop == part.c_str() || std::string_view(stop).find_first_not_of(" \t\r\n") != std::string_view::npos)
            return false;
        numbers.push_back(value);
    }
    out = std::move(numbers);
    return true;
}

// Each attribute stands alone: one that is absent or refused leaves the member as it was, and
// reading goes on with the next.
void engLayoutObject::ReadAttributes(const engXmlNode& element)
{
    // Shared by read, pair and integer. Every read may overwrite it, so its values must be used
    // before the next read, and only after one that answered true.
    std::vector<double> numbers;
    // The numbers of an attribute when there are count of them (at least count with orMore),
    // all finite; anything else is logged and leaves the default.
    auto read = [&](const char* name, size_t count, bool orMore) {
        const char* text = element.GetAttributeText(name);
        if (!text)
            return false;
        // ParseNumbers has to run before the count is tested, since numbers still holds the
        // previous attribute's values until then. A size of "10|20|30" is refused here, whereas a
        // colour with more than the needed numbers passes through orMore.
        if (!ParseNumbers(text, numbers) || numbers.size() < count || (!orMore && numbers.size() != count))
        {
            WarnAttribute(name, text,
                          count == 1 ? "is not a number; ignored" : "has not the numbers it needs; ignored");
            return false;
        }
        // Tested after narrowing to float: 1e300 is finite as a double but not as the float that
        // would be stored. This also stops "nan" and "inf", which strtod accepts.
        for (double n : numbers)
            if (!std::isfinite(static_cast<float>(n)))
            {
                WarnAttribute(name, text, "is out of range; ignored");
                return false;
            }
        return true;
    };
    auto pair = [&] { return vec2f(static_cast<float>(numbers[0]), static_cast<float>(numbers[1])); };
    // Clamped while still a double, because converting an out-of-range double to int32_t is
    // undefined. 3000000000 becomes 2147483647, and a fraction is cut off, so 12.7 gives 12.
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
        // Unlike the scale, a size of 0 is accepted; only a negative side refuses the pair.
        if (pair().x >= 0.0f && pair().y >= 0.0f)
            m_size = pair();
        else
            WarnAttribute("size", element.GetAttributeText("size"), "is negative; ignored");
    }
    if (read("color", 3, true))
    {
        // Three numbers mean an opaque colour, and numbers after the fourth are not used.
        // "300|0|0" becomes 300, 0, 0, 255, is held to 255, 0, 0, 255 and is logged because the
        // two differ.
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
    // Only these four flags come from the file. The others keep what the object was created with,
    // as does one of these when its attribute is absent.
    static constexpr std::pair<const char*, int32_t> kFlags[] = {
        {"visible", kFlagVisible}, {"enabled", kFlagEnabled}, {"locked", kFlagLocked}, {"paused", kFlagPaused}};
    for (const auto& [name, bit] : kFlags)
        if (read(name, 1, false))
            SetFlag(bit, numbers[0] != 0);
}

void engLayoutObject::LoadChildren(const engXmlNode& element)
{
    // Counts this object too, so the top of a tree has depth 1 and an object at depth 100 loads no
    // children.
    int depth = 0;
    for (const engLayoutObject* p = this; p; p = p->m_parent)
        ++depth;
    engLayoutFactoryManager* factories = engLayoutFactoryManager::Instance();
    for (engXmlNode child = element.GetChild("obj"); child.IsValid(); child = child.GetNextNamed("obj"))
    {
        // Checked inside the loop, so an object at the limit without children logs nothing.
        // Returning here gives one warning for all the children instead of one each.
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
            // Only this element and what lies below it are dropped; its siblings are still loaded.
            continue;
        }
        engLayoutObject* object = factory->Create(name ? name : "");
        // Attached before it is loaded, because the depth count in the child's own LoadChildren
        // climbs through m_parent. The world position is not kept, as the centre read next is
        // already relative to the parent. The child may end up with another name than the file
        // gives.
        AddChild(object, false, true);
        object->LoadXml(child);
    }
}

// Writes the attributes in the form ReadAttributes expects. CopyFrom repeats the conditions used
// here, so a change to what is saved has to be made in all three.
void engLayoutObject::SaveXml(engXmlNode& element) const
{
    if (!m_className.empty())
    {
        element.SetAttribute("class", m_className.c_str());
        element.SetAttribute("name", GetName());
        if (m_saveCentre && !(m_parent && m_parent->PlacesChildren()))
            element.SetAttribute2f("center", m_local.GetPosition().x, m_local.GetPosition().y);
        // One child that sizes its parent is enough to keep the size out of the file.
        const bool sizedByChild =
            std::any_of(m_children.begin(), m_children.end(),
                        [](const std::unique_ptr<engLayoutObject>& c) { return c->SizesParent(); });
        if (m_saveSize && !sizedByChild)
            element.SetAttribute2f("size", m_size.x, m_size.y);
        element.SetAttributeFloat("angle", m_local.GetAngle());
        element.SetAttribute2f("scale", m_local.GetScale().x, m_local.GetScale().y);
        element.SetAttributeColor("color", m_color);
        // A negative id means no hint; leaving the attribute out lets a loaded object keep its
        // default of -1.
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
    // Looked up by class name, not by C++ type, so the object created may be of another type than
    // this one. CopyTree deals with that case.
    engLayoutFactory* factory = engLayoutFactoryManager::Instance()->Find(m_className);
    if (!factory)
        return nullptr;
    engLayoutObject* copy = factory->Create(GetName());
    copy->CopyTree(*this);
    return copy;
}

void engLayoutObject::CopyTree(const engLayoutObject& source)
{
    // The exact types must match, since CopyFrom takes source to be of the object's own type. A
    // source of a derived class goes through the file form below.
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

// Follows the rules of SaveXml and ReadAttributes together: a value that would not be written, or
// would be refused on reading, leaves the copy's own value in place. Colours are held to 0..255 as
// on loading, but without a warning.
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
    // The same closing steps as in LoadXml, needed here because m_size was again set directly.
    m_loaded = 1;
    m_transformDirty = 1;
    m_bounds.SetSize(m_size);
    m_boundsDirty = 1;

    // Measured in the copy's tree, not the source's: a detached copy starts at 1 however deep its
    // source lies.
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
        // Each child goes through CopyTree, so one of a differing type falls back to the file form
        // without affecting its siblings.
        object->CopyTree(*child);
    }
}

bool engLayoutObject::IsDataFileName(std::string_view name) { return name.empty() || engDataPath::IsRelative(name); }

bool engLayoutObject::ReadFileName(const engXmlNode& element, const char* attribute, std::string& out) const
{
    const char* text = element.GetAttributeText(attribute);
    if (!text)
        return false;
    // An empty value passes, so a file can set a name to nothing; out then becomes empty and the
    // answer is true. A refused name leaves out untouched.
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
