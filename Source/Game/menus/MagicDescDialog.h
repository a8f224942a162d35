// The description window of a spell, on the layout "mess_recipe_text": the spell resource's title,
// description, picture and mana cost. It shows at once, without the recipe window's opening fade;
// a click fades it out and answers "ok" as the recipe window does.
#pragma once

#include "Source/Game/menus/RecipeDialog.h"

#include <cstdint>

class MagicDescDialog : public RecipeDialog
{
public:
    MagicDescDialog() : RecipeDialog(String("mess_recipe_text")) {}
    ~MagicDescDialog() override = default;

    // Fills the window for the resource (learning its recipe first with learnOnShow) and shows it.
    void Show() override;

    // The mana a spell resource costs: the larger of its own "use_mana" and that of the item
    // template its "magic_item" names, truncated.
    static int32_t ManaCost(const VoduvResource& resource);
};
