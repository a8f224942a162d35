// The spell description window's filling.
#include "Source/Game/menus/MagicDescDialog.h"

#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/Sounds.h"
#include "Tarnex/portable/Portable.h"
#include "core/PropertyEnum.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "framework/layout/engLayoutText.h"

#include <algorithm>
#include <string>

int32_t MagicDescDialog::ManaCost(const VoduvResource& resource)
{
    return static_cast<int32_t>(resource.GetSpellBaseCost());
}

void MagicDescDialog::Show()
{
    // Without a layout nothing happens at all: no sound, no recipe learned, no window.
    if (!IsLayoutLoaded())
        return;
    // Clears the answer left from an earlier showing, as the window can be shown again.
    pendingResult = 0;
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("info_appear"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
    VoduvResource* resource = VoduvResource::Get(resourceIndex);
    const int32_t recipeIndex = resource ? resource->recipeIndex : -1;
    const Recipe* recipe = Reciper::GetRecipe(recipeIndex);
    // If the resource, its recipe or the recipe's product is missing, the filling is skipped but
    // the window still opens with the layout's present contents.
    if (resource && recipe && VoduvResource::Get(recipe->product))
    {
        if (learnOnShow && !recipe->IsAvailable())
            Reciper::EnableRecipe(recipeIndex);
        SetElementText("name", resource->title.c_str());
        SetElementText("desc", resource->description.c_str());
        if (auto* icon = dynamic_cast<engLayoutImageHolder*>(FindElement("res_ico")))
        {
            const vec2f box = icon->GetSize();
            const float e = std::max(box.x, box.y);
            float i = 0.0f;
            if (resource->icon)
            {
                const vec2i size = resource->icon->GetSize();
                i = static_cast<float>(std::max(size.x, size.y));
            }
            icon->SetImage(std::string(resource->imagePath.c_str()), 0);
            // Shrinks only: a 128 pixel picture in a 64 unit box gets scale 0.5, while a smaller
            // or missing one keeps 1.
            icon->SetScale(i > e ? e / i : 1.0f);
        }
        const bool spell = resource->HasProperty(Prop_magic);
        engLayoutObject* mana = FindElement("mana");
        if (mana)
            mana->SetVisible(spell);
        if (spell && mana)
            if (auto* count = dynamic_cast<engLayoutText*>(mana->FindByVar("manaCount")))
                count->SetArgument(1, Utf8ToWideString(std::to_string(ManaCost(*resource))));
    }
    GetLayout()->ClearRequests();
    // Calls Dialog::Show directly and not RecipeDialog::Show, which is how the opening fade is
    // passed over.
    Dialog::Show();
}
