// The skill scroll's description window.
#include "Source/Game/menus/SkillDescDialog.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/Sounds.h"
#include "core/Utf8.h"
#include "framework/engImage.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "framework/layout/engLayoutText.h"

#include <algorithm>

namespace
{
// The localised text of a key as resources keep it ("%key"); the plain text without a key.
std::u16string LocalisedOr(const String& key, const String& plain)
{
    // The test for empty also guards key[0] below. "%skill_a" is looked up as "skill_a"; a key
    // without the percent sign is looked up whole.
    if (key.empty())
        return Utf8ToWide(std::string_view(plain.c_str()));
    return Localize(key[0] == '%' ? std::string(key.substr(1)) : std::string(key));
}

void SetText(engLayout& layout, const char* var, const std::u16string& text)
{
    // An element that is missing or is no text object gives null here and is skipped, so a layout
    // may leave it out.
    if (auto* object = dynamic_cast<engLayoutText*>(layout.FindObject(var)))
        object->SetText(text);
}
} // namespace

void SkillDescDialog::Show()
{
    engLayout* layout = GetLayout();
    // Only the filling depends on the layout and the resource; the window is shown at the end
    // either way.
    if (layout && IsLayoutLoaded())
    {
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Play(String("info_appear"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
        if (VoduvResource* resource = VoduvResource::Get(m_resource))
        {
            SetText(*layout, "name", LocalisedOr(resource->titleKey, resource->title));
            SetText(*layout, "desc", LocalisedOr(resource->descKey, resource->description));
            if (auto* icon = dynamic_cast<engLayoutImageHolder*>(layout->FindObject("ico")))
            {
                icon->SetImage(std::string(resource->imagePath.c_str()), 0);
                const vec2f box = icon->GetSize();
                // The longer side of the picture is measured against the shorter side of the box,
                // so it fits whichever way either is turned: a box of 100 by 60 and a picture of
                // 120 by 90 give 60 / 120 = 0.5, drawn 60 by 45. A picture of 50 by 40 keeps 1, as
                // does one that fails to load.
                const float shorter = std::min(box.x, box.y);
                float scale = 1.0f;
                // The picture loads on first use; its size is known once it is loaded.
                if (engImage* picture = resource->GetImage(0); picture && picture->Precache())
                {
                    const vec2i size = picture->GetSize();
                    const auto longer = static_cast<float>(std::max(size.x, size.y));
                    if (longer > shorter)
                        scale = shorter / longer;
                }
                icon->SetScale(scale);
            }
        }
    }
    SetShown(true);
}
