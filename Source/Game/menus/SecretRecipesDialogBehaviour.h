// The secret-recipes window's behaviour: lists the first three found recipes as copies of the
// layout's "template" (the product's icon, its title with long words cut, the hint), and answers
// the clicks: "close", "voduv_tree" (the technology tree with the recipes marked) and a listed
// product (its slot in the inventory).
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class engLayoutHint;

class SecretRecipesDialogBehaviour : public GameBehaviour, public IDialogBehaviour
{
public:
    // Recipes listed at most.
    static constexpr size_t kShownRecipes = 3;
    // Longer words of a title are cut to this many characters and "...".
    static constexpr size_t kWordLength = 13;
    // The largest icon side shown unscaled.
    static constexpr float kIconSide = 50.0f;

    explicit SecretRecipesDialogBehaviour(std::vector<int32_t> found);
    ~SecretRecipesDialogBehaviour() override;

    // Adds the behaviour to the dialog, which owns it from then on and is the one it fills.
    void AttachTo(Dialog* dialog);

    // Advances the hint.
    void Update(float dt) override;
    // Makes the hint and fills the copies of "template".
    void OnShow() override;
    bool OnRequest(const engRequest& request) override;
    // Hands the event to the hint; never takes it.
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;

    const std::vector<int32_t>& GetRecipes() const { return recipes; }
    engLayoutHint* GetHint() const { return hint.get(); }

    // Splits at spaces and cuts each word longer than kWordLength characters (UTF-8 characters,
    // never split) to its first kWordLength followed by "...".
    static std::string CutLongWords(std::string_view title);

private:
    std::vector<int32_t> recipes;
    Dialog* dialog = nullptr;
    std::unique_ptr<engLayoutHint> hint;
};
