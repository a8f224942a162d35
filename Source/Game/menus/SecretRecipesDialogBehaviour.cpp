// The secret-recipes window: the listed products and the three clicks of the panel.
#include "Source/Game/menus/SecretRecipesDialogBehaviour.h"

#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/menus/TechTreeDialog.h"
#include "Source/Game/render/MaskSprite.h"
#include "Tarnex/portable/Portable.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <utility>

namespace
{
bool IsCompletedClick(const engRequest& request)
{
    // The value must convert to text before it is compared, so requests carrying anything else are
    // no clicks.
    std::string event;
    return request.id == engLayoutObject::kRequestEvent && request.sender && request.value.ToString(event) &&
           engLayoutObject::SameText(event, "unclick") && request.sender->IsHovered();
}

engLayoutObject* ChildByVar(engLayoutObject* parent, std::string_view var)
{
    // Only direct children are searched and the first match wins; a null parent ends the loop at
    // once and gives null.
    for (int i = 0; parent && i < parent->GetChildCount(); ++i)
        if (engLayoutObject* child = parent->GetChild(i); engLayoutObject::SameText(child->GetVar(), var))
            return child;
    return nullptr;
}

// The number of bytes of the first n UTF-8 characters of the text (all of it when shorter).
size_t BytesOfCharacters(std::string_view text, size_t n)
{
    size_t characters = 0;
    // Bytes of the form 10xxxxxx continue a character, so only the others are counted. The start
    // of character n, counted from 0, is the length of the first n: for a two-byte letter followed
    // by "a" and n = 1, the result is 2.
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == n)
            return i;
    return text.size();
}
} // namespace

SecretRecipesDialogBehaviour::SecretRecipesDialogBehaviour(std::vector<int32_t> found) : recipes(std::move(found)) {}

SecretRecipesDialogBehaviour::~SecretRecipesDialogBehaviour() = default;

void SecretRecipesDialogBehaviour::AttachTo(Dialog* owner)
{
    // The pointer is kept for OnShow and OnRequest, which both do nothing while it is null.
    dialog = owner;
    if (owner)
        owner->AddBehaviour(this);
}

void SecretRecipesDialogBehaviour::Update(float dt)
{
    // The hint exists only after the first OnShow, and updates may come earlier.
    if (hint)
        hint->Update(dt);
}

std::string SecretRecipesDialogBehaviour::CutLongWords(std::string_view title)
{
    std::string result;
    size_t start = 0;
    while (true)
    {
        const size_t end = title.find(' ', start);
        // The last word runs to the end of the title. Two spaces in a row give an empty word, so
        // the spacing survives unchanged, and an empty title gives an empty result.
        const std::string_view word = title.substr(start, end == std::string_view::npos ? title.npos : end - start);
        const size_t cut = BytesOfCharacters(word, kWordLength);
        // The cut is shorter than the word only when there are more than 13 characters:
        // "Extraordinarily big" becomes "Extraordinari... big", while a word of exactly 13 stays
        // whole.
        if (cut < word.size())
            result.append(word.substr(0, cut)).append("...");
        else
            result.append(word);
        if (end == std::string_view::npos)
            break;
        result.push_back(' ');
        start = end + 1;
    }
    return result;
}

void SecretRecipesDialogBehaviour::OnShow()
{
    if (!dialog)
        return;
    engLayout* layout = dialog->GetLayout();
    // The hint is made before the template is looked up, because the loop below registers texts
    // with it.
    hint = std::make_unique<engLayoutHint>(layout, std::string(), 0.0f, engLayoutHint::kShowPlain,
                                           engLayoutHint::kAtPointer, engLayoutHint::kTriggerPressSoon);
    engLayoutObject* source = dialog->FindElement("template");
    if (!source)
        return;
    engLayoutObject* parent = source->GetParent();
    const size_t shown = std::min(recipes.size(), kShownRecipes);
    for (size_t i = 0; i < shown && parent; ++i)
    {
        engLayoutObject* copy = source->Clone();
        if (!copy)
            continue;
        parent->AddChild(copy, false, false);
        // The list holds recipe indices, while the copy is filled from the recipe's product; a
        // recipe or product that is not found leaves the copy unfilled.
        const Recipe* recipe = Reciper::GetRecipe(recipes[i]);
        const VoduvResource* product = recipe ? recipe->GetProduct() : nullptr;
        if (!product)
            continue;
        const std::u16string title = Utf8ToWideString(product->title.c_str());
        if (auto* icon = dynamic_cast<engLayoutImageHolder*>(ChildByVar(copy, "ico")))
        {
            icon->SetImage(std::string(product->imagePath.c_str()), 0);
            float scale = 1.0f;
            // Icons are only shrunk, never enlarged, and the longer side decides: 100 x 80 gets
            // the scale 0.5, 40 x 30 keeps 1. A product without a loaded icon also keeps 1.
            if (product->icon)
            {
                const vec2i size = product->icon->GetSize();
                const auto side = static_cast<float>(std::max(size.x, size.y));
                if (side > kIconSide)
                    scale = kIconSide / side;
            }
            icon->SetScale(scale);
            // The hint carries the full title, since the text below it may have its long words
            // cut.
            hint->SetText(copy, title);
        }
        if (auto* text = dynamic_cast<engLayoutText*>(ChildByVar(copy, "title")))
            text->SetText(Utf8ToWideString(CutLongWords(product->title.c_str())));
        // The product's resource index travels in the copy's value; OnRequest reads it back to
        // know which product was clicked.
        copy->GetValues().value = engRequestParam(static_cast<int32_t>(product->index));
    }
    // The template is only a pattern, so it is hidden once the copies have been taken from it.
    source->SetVisible(false);
}

// The result is false even for a click that was handled here, so the return value does not tell
// the caller whether anything happened.
bool SecretRecipesDialogBehaviour::OnRequest(const engRequest& request)
{
    if (!dialog || !IsCompletedClick(request))
        return false;
    engLayoutObject* sender = request.sender;
    IMenuHost* host = IMenuHost::Get();
    if (engLayoutObject::SameText(sender->GetVar(), "close"))
    {
        dialog->Close();
    }
    else if (engLayoutObject::SameText(sender->GetVar(), "voduv_tree"))
    {
        // This window closes before the tree is asked for, so it closes even when there is no host
        // or no tree. The marks are handed over before the tree is shown.
        dialog->Close();
        if (TechTreeDialog* tree = host ? host->ShowTechTree() : nullptr)
        {
            tree->SetMarkedRecipes(recipes);
            tree->Show();
        }
    }
    else if (engLayoutObject::SameText(sender->GetVar(), "template"))
    {
        int32_t resource = -1;
        // An element whose value holds no number has no product behind it, and its click is
        // ignored.
        if (!sender->GetValues().value.ToInt(resource))
            return false;
        if (InventoryDialog* inventory = host ? host->ShowInventory() : nullptr)
        {
            // A negative cell means the inventory has no slot to mark for the resource; it has
            // been opened all the same. Unlike the other two clicks, this one leaves the window
            // open.
            const int32_t cell = inventory->FocusResource(resource);
            if (cell >= 0)
                inventory->CheckCell(cell);
        }
    }
    return false;
}

bool SecretRecipesDialogBehaviour::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    // Pointer events can arrive before OnShow has made the hint.
    if (hint)
        hint->HandleInput(kind, x, y);
    return false;
}
