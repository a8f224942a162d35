// The technology tree window: the shared tiles, showing the tree's values, recipe pages,
// scrolling with culling, the arrows and the state animations.
#include "Source/Game/menus/TechTreeDialog.h"

#include "Source/Game/buildings/LibraryBehaviour.h"
#include "Source/Game/hud/LayoutTracks.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/TechNode.h"
#include "Source/Game/items/VoduvResource.h"
#include "core/Utf8.h"
#include "framework/engLocal.h"
#include "framework/engOBB.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engLayoutBar.h"
#include "framework/layout/engLayoutSlider.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace TechTreeParts
{
namespace
{
// The two values of OnPointer's kind that the window handles itself; the others go only to the
// base.
constexpr int32_t kTreePress = 4;
constexpr int32_t kTreeRelease = 1;
// The recipe page kept on the technology for the window.
constexpr size_t kRecipePage = 0;
// Slots of a technology's windowValues: the library level in the text, and the count read at the
// latest Show.
constexpr size_t kLibraryShown = 2;
constexpr size_t kLibraryNow = 3;
// Icon limits in pixels of the larger side.
constexpr float kIconLimit = 50.0f;
constexpr float kLibraryIconLimit = 70.0f;
constexpr float kRevealDelay = 0.7f;

Reciper* Tree() { return Reciper::InstanceIfExists(); }

// Calls visit(node, index, level) for every technology of the tree in build order.
template <class F>
void ForEachNode(F&& visit)
{
    // A null node ends its level, not the walk. Show and AnimateStateChanges pair the visited
    // technologies with s_nodes by counting, so this order must stay the one in which
    // PrepareLayout builds the tiles.
    Reciper* tree = Tree();
    if (!tree)
        return;
    for (int32_t level = 0; level < Reciper::kTechLevels; ++level)
        for (int32_t index = 0;; ++index)
        {
            TechNode* node = tree->GetTechNode(index, level);
            if (!node)
                break;
            visit(*node, index, level);
        }
}

// Accepts a null parent, so lookups can be nested without a test at each step.
engLayoutObject* Child(engLayoutObject* parent, std::string_view name)
{
    return parent ? parent->FindByVar(name) : nullptr;
}

// Sends the text as a custom request to the object under its own name, whatever its class.
// FillNodeRecipes uses the same way to give an image its path.
void SetText(engLayoutObject* object, const std::u16string& text)
{
    if (object)
        object->ThrowRequest(engLayoutObject::kRequestCustom, object->GetVar(), engRequestParam(text));
}

// Replaces only the first "%1": "%1%" with 42 becomes "42%". A text without the mark comes back
// unchanged.
std::u16string Replace1(std::u16string text, const std::u16string& value)
{
    if (const size_t at = text.find(u"%1"); at != std::u16string::npos)
        text.replace(at, 2, value);
    return text;
}

std::u16string Number(int32_t value) { return Utf8ToWide(std::to_string(value)); }

bool ReadCell(const engLayoutObject* object, vec2i& cell) { return object && object->GetValues().value.ToCell(cell); }

void Fade(engLayout* layout, engLayoutObject* object, const char* easing, float from, float to, float delay)
{
    engLayoutAnimation animation;
    AddLayoutTrack(animation, engLayoutAnimation::kFade, easing, from, to, delay, 0.7f);
    layout->AddAnimation(animation, false, object);
}
} // namespace
} // namespace TechTreeParts

using namespace TechTreeParts;

// ---- The shared layout ----

vec2f TechTreeDialog::AncestorScale()
{
    // Starts at the container's parent, so the container's own scale is not included. Parents
    // scaled 2 and 0.5 give 1, as does a missing container.
    vec2f scale(1.0f, 1.0f);
    for (engLayoutObject* up = s_container ? s_container->GetParent() : nullptr; up; up = up->GetParent())
    {
        scale.x *= up->GetScale().x;
        scale.y *= up->GetScale().y;
    }
    return scale;
}

void TechTreeDialog::PrepareLayout()
{
    if (s_layout)
        return;
    s_layout = std::make_shared<engLayout>(std::string(kLayoutName));
    s_container = s_layout->FindObject("container");
    // Read before any scrolling moves the container: both the tiles and every later scroll offset
    // are counted from this point.
    s_origin = s_container ? s_container->GetPosition() : vec2f(0.0f, 0.0f);
    engLayoutObject* templates = s_layout->FindObject("template");
    if (s_nodes.empty() && templates && s_container)
    {
        engLayoutObject* item = Child(templates, "item");
        engLayoutObject* library = Child(templates, "item_library");
        engLayoutObject* right = Child(templates, "right");
        engLayoutObject* up = Child(templates, "up");
        engLayoutObject* down = Child(templates, "down");
        if (item)
        {
            // Only high grows as tiles are placed; low stays at the origin, so the content is
            // measured from there to the farthest tile edge.
            vec2f low = s_origin;
            vec2f high = s_origin;
            float rowOffset = 0.0f;
            float rowHeight = 0.0f;
            const float gapWidth = item->GetSize().x * item->GetScale().x + kColumnGap;
            // Clones a link and stretches it along x to the length, keeping its thickness. The
            // position is that of its centre.
            auto link = [](engLayoutObject* from, float length, const vec2f& centre) {
                engLayoutObject* copy = from->Clone();
                copy->SetVisible(true);
                copy->SetSize(length, copy->GetSize().y);
                copy->SetPosition(centre);
                s_container->AddChild(copy, false, false);
            };
            for (int32_t level = 0; level < Reciper::kTechLevels; ++level)
            {
                float x = 0.0f;
                for (int32_t index = 0;; ++index)
                {
                    TechNode* node = Tree() ? Tree()->GetTechNode(index, level) : nullptr;
                    if (!node)
                        break;
                    // A technology without recipes leaves its column empty and gets no tile. Show
                    // and AnimateStateChanges skip it by the same test, or their count would run
                    // out of step with s_nodes.
                    if (node->recipes.empty())
                    {
                        x += gapWidth;
                        continue;
                    }
                    // A library technology falls back to the plain tile when the layout has no
                    // "item_library".
                    engLayoutObject* tile = ((node->library && library) ? library : item)->Clone();
                    if (engLayoutObject* state = Child(tile, "bs"))
                        state->SetVisible(true);
                    s_container->AddChild(tile, false, false);
                    tile->GetValues().value = engRequestParam::FromCell(vec2i(index, level));
                    s_nodes.push_back(tile);
                    const float w = tile->GetSize().x * tile->GetScale().x;
                    const float h = tile->GetSize().y * tile->GetScale().y;
                    // The first tile placed sets the row height and the column step for the whole
                    // tree; later tiles do not change them.
                    if (s_columnStep == 0.0f || rowHeight == 0.0f)
                    {
                        rowHeight = h;
                        s_columnStep = w + kColumnGap;
                    }
                    const float left = x + s_origin.x;
                    const float top = rowOffset + s_origin.y + (index % 2 == 0 ? kEvenColumnDrop : 0.0f);
                    // Positions are centres, so half of the scaled size is added to the left and
                    // top edges.
                    const vec2f centre(left + w / 2.0f, top + h / 2.0f);
                    tile->SetPosition(centre);
                    x += w + kColumnGap;
                    high.x = std::max(high.x, left + w);
                    high.y = std::max(high.y, top + h);
                    // Only straight links are drawn: to the right on the same level, or up and
                    // down in the same column. An unlock that changes both level and column gets
                    // no line.
                    for (const TechNode::Place& to : node->unlocks)
                    {
                        const int32_t j = to.first;
                        const int32_t k = to.second;
                        if (right && k == level && j > index)
                        {
                            // One gap, plus a tile and a gap for each column passed over. With w =
                            // 100, a link to the next column is 80 long and one to the second next
                            // 1 * 180 + 80 = 260.
                            const float length = static_cast<float>(j - index - 1) * (w + kColumnGap) + kColumnGap;
                            link(right, length, vec2f(left + w + length * right->GetScale().x / 2.0f, centre.y));
                        }
                        else if (up && k < level && j == index)
                        {
                            // The same count in levels: from level 3 to level 1 with h = 100 it is
                            // 1 * 135 + 35 = 170. A vertical link is stretched along x too, which
                            // is why its x scale enters the vertical position.
                            const float length = static_cast<float>(level - k - 1) * (h + kRowGap) + kRowGap;
                            link(up, length, vec2f(centre.x, top - length * up->GetScale().x / 2.0f));
                        }
                        else if (down && k > level && j == index)
                        {
                            // Mirrors the link upwards, measured from the tile's lower edge.
                            const float length = static_cast<float>(k - level - 1) * (h + kRowGap) + kRowGap;
                            link(down, length, vec2f(centre.x, top + h + length * down->GetScale().x / 2.0f));
                        }
                    }
                }
                rowOffset += rowHeight + kRowGap;
            }
            // The content size is kept with the ancestors' scale applied, while the container's
            // position is not; SetScroll divides by that scale to get back.
            const vec2f scale = AncestorScale();
            s_content = vec2f((high.x - low.x) * scale.x, (high.y - low.y) * scale.y);
        }
    }
    // Hidden only after the copies are made; these hang under the container and do not vanish with
    // it.
    if (templates)
        templates->SetVisible(false);
    s_layout->Update(0.0f);
    s_layout->RefreshTexts();
}

// The element pointers go together with the layout they point into. The column step must return to
// 0, because PrepareLayout measures a new one only then.
void TechTreeDialog::ReleaseLayout()
{
    s_nodes.clear();
    s_container = nullptr;
    s_layout.reset();
    s_columnStep = 0.0f;
    s_content = vec2f(0.0f, 0.0f);
}

// Page 0 starts at recipe 0, page 1 at 4 and page 2 at 7: the first page gives up one of five
// places to the next arrow, the middle pages one to each arrow.
int32_t TechTreeDialog::PageFirst(int32_t page) { return page <= 0 ? 0 : 4 + (page - 1) * 3; }

// On page 0 five recipes fit without an arrow, while six leave room for four. Later pages lose a
// place to the previous arrow, hence 4 or 3. With ten recipes, page 1 has six left and holds
// three; page 2 has three left and shows them all.
int32_t TechTreeDialog::PageCapacity(int32_t page, int32_t left)
{
    if (page == 0)
        return left <= 5 ? 5 : 4;
    return left <= 5 ? 4 : 3;
}

// ---- The window ----

TechTreeDialog::TechTreeDialog() : Dialog(String(kLayoutName), true, false)
{
    // The first window builds the shared layout and later ones find it ready. It must exist before
    // it is put in as this window's layout.
    PrepareLayout();
    ReplaceLayout(s_layout);
}

TechTreeDialog::~TechTreeDialog()
{
    // The layout is shared: it outlives the window.
    ReplaceLayout(nullptr);
}

void TechTreeDialog::Show()
{
    // The elements are looked up at every Show; until the first one the pointers are null, and the
    // methods that use them test for that.
    engLayout* layout = GetLayout();
    m_slider = layout->FindObject("pos");
    m_clip = layout->FindObject("cut");
    m_view = layout->FindObject("hit");
    m_prev = layout->FindObject("prev");
    m_next = layout->FindObject("next");
    bool focused = false;
    float focus = 0.0f;
    if (s_container)
    {
        size_t n = 0;
        ForEachNode([&](TechNode& node, int32_t index, int32_t) {
            if (node.recipes.empty() || n >= s_nodes.size())
                return;
            // The nth technology with recipes belongs to the nth tile, in the order PrepareLayout
            // stored them.
            engLayoutObject* tile = s_nodes[n++];
            tile->SetVisible(true);
            // The first changed technology in build order decides where the view goes; later
            // changes are animated but do not move it.
            if (!focused && node.state != node.previousState)
            {
                focused = true;
                focus = static_cast<float>(index) * s_columnStep;
            }
            if (engLayoutObject* title = Child(tile, "t"))
            {
                SetText(title, Localize(std::string(node.title.c_str())));
                // The title's colour follows the state on plain tiles only; a library tile keeps
                // the colour of its layout.
                if (!node.library)
                    title->SetColor(node.state != TechNode::kClosed ? Color4i{255, 255, 255, 255}
                                                                    : Color4i{190, 160, 100, 255});
            }
            engLayoutObject* state = Child(tile, "bs");
            const float pending = Tree() ? Tree()->PendingResearch(node.row, node.level) : 0.0f;
            if (auto* bar = dynamic_cast<engLayoutBar*>(Child(state, "b")))
            {
                bar->SetValue(node.progress);
                // The second value adds the pending research on top of the progress, while the
                // text below counts the progress alone and drops the fraction: 0.426 reads "42%".
                bar->SetSecondValue(node.progress + pending);
            }
            SetText(Child(state, "p"), Replace1(u"%1%", Number(static_cast<int32_t>(node.progress * 100.0f))));
            if (node.library)
            {
                const LibraryBehaviour* library = LibraryBehaviour::Find();
                node.windowValues[kLibraryNow] = library ? library->GetCount(node.key) : 0;
                SetText(Child(state, "procent"),
                        Number(library ? static_cast<int32_t>(library->GetBonus(node.key)) : 0));
                // Only a shown level of 0 takes over the current count. One that was set before
                // stays in the text, even if the count has changed since.
                if (node.windowValues[kLibraryShown] == 0)
                    node.windowValues[kLibraryShown] = node.windowValues[kLibraryNow];
                SetText(Child(state, "level"), Number(node.windowValues[kLibraryShown]));
                // Of the pictures under "types", the one whose name equals the technology's key is
                // left visible.
                if (engLayoutObject* types = Child(tile, "types"))
                    for (int i = 0; i < types->GetChildCount(); ++i)
                        types->GetChild(i)->SetVisible(types->GetChild(i)->GetVar() ==
                                                       std::string(node.key.Text().c_str()));
                if (engLayoutObject* info = Child(state, "info"))
                    info->SetVisible(node.state != TechNode::kClosed);
            }
            // The first three children of "bs" stand for the states by number. The previous one is
            // shown here, so that AnimateStateChanges has something to fade from.
            if (state)
                for (int i = 0; i < 3 && i < state->GetChildCount(); ++i)
                    state->GetChild(i)->SetVisible(i == node.previousState);
            if (node.state == TechNode::kClosed)
                if (engLayoutObject* lock = Child(state, "lk"))
                    lock->SetHintText(node.requiredLevel > 0
                                          ? Replace1(Localize("LockedByLevel"), Number(node.requiredLevel))
                                          : Localize("LockedByOtherTech"));
            // Every Show starts again at the first recipe page, and FillNodeRecipes reads this
            // value, so it is reset before the call.
            node.windowValues[kRecipePage] = 0;
            FillNodeRecipes(tile, node);
        });
    }
    // Has to follow the loop above, which still needs the previous states for the pictures and the
    // focus: this call ends with the tree acknowledging the changes.
    AnimateStateChanges();
    layout->RefreshTexts();
    layout->Update(0.0f);
    // The focus as a share of the content width: column 3 with a step of 200 in a content of 2400
    // gives 600 / 2400 = 0.25. Without a change the shared fraction stays, so the window opens
    // where the view was last left.
    if (focused && s_content.x > 0.0f)
        s_fraction = focus / s_content.x;
    // Also culls, which hides again the tiles outside the view that the loop made visible.
    SetScroll(s_fraction);
    Dialog::Show();
}

void TechTreeDialog::FillNodeRecipes(engLayoutObject* tile, TechNode& node)
{
    engLayoutObject* icons = Child(tile, "icn");
    engLayoutObject* prev = Child(tile, "previ");
    engLayoutObject* next = Child(tile, "nexti");
    // Both arrows start hidden; only a slot that gives way to one below shows it again.
    if (prev)
        prev->SetVisible(false);
    if (next)
        next->SetVisible(false);
    if (!icons)
        return;
    const int32_t n = static_cast<int32_t>(node.recipes.size());
    const int32_t page = std::max(0, node.windowValues[kRecipePage]);
    const int32_t first = PageFirst(page);
    const int32_t capacity = PageCapacity(page, n - first);
    // The arrows carry the technology's place, from which OnRequest finds the node of a clicked
    // arrow.
    const engRequestParam cell = engRequestParam::FromCell(vec2i(node.row, node.level));
    const int32_t slots = icons->GetChildCount();
    int32_t k = first;
    for (int32_t s = 0; s < slots; ++s)
    {
        engLayoutObject* slot = icons->GetChild(s);
        // The first slot yields to the previous arrow from page 1 on, the last one to the next
        // arrow while recipes remain. With five slots and nine recipes, page 1 starts at 4 with
        // capacity 4; as 8 < 9 both ends yield and recipes 4 to 6 fill the middle.
        const bool givesWay = (s == 0 && page >= 1) || (s == slots - 1 && first + capacity < n);
        if (givesWay)
        {
            engLayoutObject* arrow = s == 0 ? prev : next;
            slot->SetVisible(false);
            if (arrow)
            {
                arrow->GetValues().value = cell;
                arrow->SetVisible(true);
            }
            continue;
        }
        // Advances only for slots not given to an arrow, so no recipe is lost behind one. Slots
        // past the last recipe of the page are hidden.
        const int32_t at = k++;
        if (at < 0 || at >= n || at >= first + capacity)
        {
            slot->SetVisible(false);
            continue;
        }
        const Recipe* recipe = node.recipes[static_cast<size_t>(at)];
        // The recipe's index travels in the slot's value; OnRequest reads it back when a "panel"
        // is clicked.
        slot->GetValues().value = engRequestParam(recipe->index);
        slot->SetVisible(true);
        slot->SetFlag(engLayoutObject::kFlagEnabled, true);
        if (slot->GetChildCount() > 2)
        {
            slot->GetChild(0)->SetVisible(recipe->produceCount > 0);
            slot->GetChild(1)->SetVisible(recipe->produceCount == 0);
        }
        const VoduvResource* product = recipe->GetProduct();
        if (engLayoutObject* image = Child(slot, "i"))
        {
            // A blocked recipe, or one without a product, shows the picture for the unknown at
            // full scale.
            if (recipe->IsBlocked() || !product)
            {
                SetText(image, u"gfx/ui/extra/unknown");
                image->SetScale(1.0f);
            }
            else
            {
                SetText(image, Utf8ToWide(product->imagePath.c_str()));
                const vec2f size = image->GetSize();
                const float side = std::max(size.x, size.y);
                const float limit = node.library ? kLibraryIconLimit : kIconLimit;
                // Shrinks but never enlarges: a side of 100 gives 0.5 on a plain tile and 0.7 on a
                // library tile. A side of 0 gives 1 instead of a division by zero.
                image->SetScale(side > 0.0f ? std::min(1.0f, limit / side) : 1.0f);
            }
        }
        if (product)
            slot->SetHintText(Utf8ToWide(product->title.c_str()));
    }
    if (GetLayout())
        GetLayout()->Update(0.0f);
}

void TechTreeDialog::AnimateStateChanges()
{
    m_reveal.clear();
    engLayout* layout = GetLayout();
    size_t n = 0;
    ForEachNode([&](TechNode& node, int32_t, int32_t) {
        if (node.recipes.empty() || n >= s_nodes.size())
            return;
        // The tile is counted before any of the early returns below; otherwise one unchanged
        // technology would shift all the following pairs.
        engLayoutObject* state = Child(s_nodes[n++], "bs");
        if (!state || node.state == node.previousState)
            return;
        // State numbers serve as child indices, so a change with a number outside the children of
        // "bs" plays nothing.
        if (node.state >= state->GetChildCount() || node.previousState >= state->GetChildCount() || node.state < 0 ||
            node.previousState < 0)
            return;
        // The old picture's fade is delayed by 0.7 and the new one's by 1.05, so the new one
        // begins while the old one is on its way out.
        Fade(layout, state->GetChild(node.previousState), "SineIn", 1.0f, 0.0f, 0.7f);
        engLayoutObject* icon = state->GetChild(node.state);
        Fade(layout, icon, "SineOut", 0.0f, 1.0f, 1.05f);
        // Kept for Update, which makes the new picture visible once the timer runs out at 0.7,
        // ahead of its own fade at 1.05.
        m_reveal.push_back(icon);
        m_revealTimer = kRevealDelay;
    });
    if (Reciper* tree = Tree())
        tree->AcknowledgeTechChanges();
}

// ---- Scrolling ----

void TechTreeDialog::Cull(float fraction)
{
    // Goes through all children of the container, so the links are culled like the tiles. The
    // bounds must be current, which is why both callers update the layout first.
    if (s_container && m_view)
    {
        const engOBB& view = m_view->GetBounds();
        for (int i = 0; i < s_container->GetChildCount(); ++i)
        {
            engLayoutObject* child = s_container->GetChild(i);
            child->SetVisible(child->GetBounds().Intersects(view));
        }
    }
    // Each arrow disappears at its end of the scroll: "prev" at 0, "next" at 1. OnPointer relies
    // on this and ignores a hidden arrow.
    if (m_prev)
        m_prev->SetVisible(fraction > 0.0f);
    if (m_next)
        m_next->SetVisible(fraction < 1.0f);
}

void TechTreeDialog::SetScroll(float fraction)
{
    s_fraction = fraction;
    if (auto* slider = dynamic_cast<engLayoutSlider*>(m_slider))
        slider->SetValue(fraction);
    if (s_container)
    {
        const vec2f scale = AncestorScale();
        const float view = m_view ? m_view->GetSize().x * m_view->GetScale().x : 0.0f;
        // Only the part of the content wider than the view scrolls. Content 2400, view 800,
        // fraction 0.5 and scale 2 give 1600 * 0.5 / 2 = 400; content narrower than the view gives
        // 0. A zero scale gives no offset instead of a division by zero.
        const float offset = scale.x != 0.0f ? std::max(0.0f, s_content.x - view) * fraction / scale.x : 0.0f;
        // Only x follows the fraction; the height stays where the container stands.
        s_container->SetPosition(vec2f(s_origin.x - offset, s_container->GetPosition().y));
        GetLayout()->Update(0.0f);
    }
    Cull(fraction);
}

void TechTreeDialog::ScrollToPoint(const vec2f& point, float fraction)
{
    engLayout* layout = GetLayout();
    // Counted before the slider and the layout are touched, as these can add requests; the loop
    // below removes as many as came in meanwhile.
    const int before = layout->GetRequestCount();
    s_fraction = fraction;
    if (auto* slider = dynamic_cast<engLayoutSlider*>(m_slider))
        slider->SetValue(fraction);
    if (s_container)
    {
        const vec2f scale = AncestorScale();
        // Unlike SetScroll this moves both axes, and the point is divided by the ancestors' scale:
        // 100 under a scale of 2 moves the container by 50.
        s_container->SetPosition(vec2f(s_origin.x + (scale.x != 0.0f ? point.x / scale.x : 0.0f),
                                       s_origin.y + (scale.y != 0.0f ? point.y / scale.y : 0.0f)));
    }
    layout->Update(0.0f);
    for (int grown = layout->GetRequestCount() - before; grown > 0; --grown)
        layout->RemoveRequest(0);
    Cull(fraction);
}

// False as long as Show has not found "hit".
bool TechTreeDialog::InsideView(const vec2i& point) const { return m_view && m_view->HitTest(point); }

// ---- Input ----

uint32_t TechTreeDialog::OnRequest(const engRequest& request)
{
    // A dragged slider reports its value here, and the tiles follow. The answer 0 keeps the window
    // open to further requests.
    if (request.sender && request.sender == m_slider && request.id == engLayoutObject::kRequestCustom)
    {
        float fraction = 0.0f;
        if (request.value.ToFloat(fraction))
            SetScroll(fraction);
        return 0;
    }
    // A release counts only while the pointer is still over the element, so sliding off it before
    // letting go cancels the click.
    if (request.id != engLayoutObject::kRequestEvent || !request.sender || request.value.GetText() != u"unclick" ||
        !request.sender->IsHovered())
        return 0;
    const std::string& name = request.sender->GetVar();
    if (name == "panel")
    {
        // Culling leaves a tile visible when it only partly overlaps "hit", so the pointer itself
        // must lie inside for an icon to be chosen.
        int32_t id = -1;
        if (!InsideView(m_pointer) || !request.sender->GetValues().value.ToInt(id))
            return 0;
        const Recipe* recipe = Reciper::GetRecipe(id);
        if (!recipe || id < 0 || id >= Reciper::GetRecipeCount())
            return 0;
        // The recipe's technology is looked up by its place; while it is closed its icons cannot
        // be chosen.
        const TechNode* node = Tree() ? Tree()->GetTechNode(recipe->techIndex, recipe->techLevel) : nullptr;
        if (!node || node->state == TechNode::kClosed)
            return 0;
        // Stored before the answer, so that whoever receives "go_inventory" can read the choice
        // with GetSelectedRecipe.
        m_chosenRecipe = id;
        return HashString("go_inventory").Hash();
    }
    vec2i cell;
    TechNode* node = ReadCell(request.sender, cell) && Tree() ? Tree()->GetTechNode(cell.x, cell.y) : nullptr;
    if (!node)
        return 0;
    const bool prev = name == "previ";
    if (!prev && name != "nexti")
        return 0;
    // Only going back is bounded here; going forward relies on FillNodeRecipes showing "nexti"
    // just while recipes follow.
    if (prev && node->windowValues[kRecipePage] <= 0)
        return 0;
    engLayoutObject* tile = request.sender;
    // Climbs from the arrow to its tile. The test is for a name that begins with "item", which
    // takes in "item_library" as well.
    while (tile && tile->GetVar().rfind("item", 0) != 0)
        tile = tile->GetParent();
    if (!tile)
        return 0;
    node->windowValues[kRecipePage] += prev ? -1 : 1;
    FillNodeRecipes(tile, *node);
    return 0;
}

bool TechTreeDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    const vec2i point(x, y);
    // Stored before the base handles the event, so that OnRequest tests icon clicks against the
    // current point.
    m_pointer = point;
    engLayoutObject* area = GetLayout()->FindObject("hittest");
    // A press outside "hittest" closes the window and goes no further; a layout without that
    // element has no such way out.
    if (kind == kTreePress && area && !area->HitTest(point))
    {
        Close();
        return true;
    }
    const bool handled = Dialog::OnPointer(kind, x, y);
    if (kind == kTreePress)
    {
        m_pressPoint = point;
        // Only notes the direction; the scrolling itself is done by Update, frame by frame, until
        // the release.
        if (m_prev && m_prev->IsVisible() && m_prev->HitTest(point))
        {
            m_arrowDirection = -1;
            m_arrowHeld = true;
        }
        else if (m_next && m_next->IsVisible() && m_next->HitTest(point))
        {
            m_arrowDirection = 1;
            m_arrowHeld = true;
        }
    }
    else if (kind == kTreeRelease)
    {
        // A release anywhere stops the scrolling, even when the pointer has left the arrow.
        m_arrowHeld = false;
        m_pressPoint = vec2i(0, 0);
    }
    return handled;
}

uint32_t TechTreeDialog::Update(float dt)
{
    // Below zero the timer is idle, so the step across zero, and with it the reveal, happens once
    // for each start.
    if (m_revealTimer >= 0.0f)
    {
        m_revealTimer -= dt;
        if (m_revealTimer < 0.0f)
            for (engLayoutObject* icon : m_reveal)
            {
                // Made visible at alpha 0, so that the picture does not flash up before its fade
                // begins.
                icon->SetVisible(true);
                icon->SetAlpha(0.0f);
            }
    }
    // A held arrow moves the fraction by dt, so the whole length takes one unit of time whatever
    // the frame rate: a dt of 0.02 moves it by 0.02.
    if (m_arrowHeld && ((m_arrowDirection < 0 && s_fraction > 0.0f) || (m_arrowDirection > 0 && s_fraction < 1.0f)))
        SetScroll(s_fraction + static_cast<float>(m_arrowDirection) * dt);
    return Dialog::Update(dt);
}
