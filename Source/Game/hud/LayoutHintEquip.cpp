// The cell tooltip of the inventory and character windows.
#include "Source/Game/hud/LayoutHintEquip.h"

#include "Source/Game/items/VoduvResource.h"
#include "Tarnex/portable/Portable.h"
#include "framework/layout/engLayoutObject.h"

namespace
{
// The text every equipment hint is shown with: it has no text element of its own.
constexpr const char16_t* kNoText = u"No Text";

// Accepts null, so the result of FindByVar can be passed straight in and a layout lacking that
// child just shows less.
void SendText(engLayoutObject* object, const std::u16string& text)
{
    if (object)
        object->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(text));
}
} // namespace

void LayoutHintEquip::SetObjectResource(engLayoutObject* object, int32_t resource)
{
    if (!object)
        return;
    // Both maps change together: m_objects holds what OnShow looks up, m_registry the entry of the
    // hint base. An object left in only one of them would be a target without a resource, or a
    // resource without a target.
    if (resource == -1)
    {
        m_objects.erase(object);
        m_registry.erase(object);
    }
    else
    {
        m_objects[object] = resource;
        m_registry[object].text = kNoText;
    }
    // Without this, a hint already open over the cell would keep the title and values of the
    // previous item.
    if (IsShown() && m_current == object)
        Show(object);
}

int32_t LayoutHintEquip::GetObjectResource(engLayoutObject* object) const
{
    const auto it = m_objects.find(object);
    return it == m_objects.end() ? -1 : it->second;
}

void LayoutHintEquip::OnShow(engLayoutObject* object)
{
    const auto it = m_objects.find(object);
    const VoduvResource* resource = it == m_objects.end() ? nullptr : VoduvResource::Get(it->second);
    // For an unbound cell or an unknown resource the children keep what they held before.
    if (!resource || !m_hintObject)
        return;
    SendText(m_hintObject->FindByVar("title"), Utf8ToWideString(resource->title.c_str()));
    const ItemInfo info = s_infoSource ? s_infoSource(resource->index) : ItemInfo();
    engLayoutObject* props = m_hintObject->FindByVar("props");
    if (!props)
        return;
    // An item without displayed properties hides the whole block, not just its rows.
    props->SetVisible(!info.empty());
    // All cells share one hint element, so every row is hidden before the needed ones are filled.
    // After an item with "armor", one with only "feeding" would otherwise still show the armor
    // row.
    for (int i = 0; i < props->GetChildCount(); ++i)
        props->GetChild(i)->SetVisible(false);
    for (const auto& [property, value] : info)
    {
        // The index comes from the installed source and is checked before it selects a name: 10 is
        // "slowdown", while 11 or -1 is skipped.
        if (property < 0 || property >= static_cast<int32_t>(std::size(kPropertyNames)))
            continue;
        engLayoutObject* row = props->FindByVar(kPropertyNames[property]);
        if (!row)
            continue;
        // The value is written before the row is made visible, so the row doesn't appear with an
        // older number.
        SendText(row->FindByVar("val"), value);
        row->SetVisible(true);
    }
}
