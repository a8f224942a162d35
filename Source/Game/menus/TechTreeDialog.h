// The technology tree window (layout "tech_tree"): every technology of the four levels as a tile
// with its title, state, progress, recipe icons and the links to what it opens. The tiles are
// built once per tree and shared by every window; the view scrolls sideways (slider, held arrows),
// a tile pages through its recipe icons, and a recipe icon answers "go_inventory" with its recipe.
// When shown, the technologies whose state changed since the last look are animated once and the
// view moves to the first of them.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class engLayout;
class engLayoutObject;
struct TechNode;

class TechTreeDialog : public Dialog
{
public:
    static constexpr const char* kLayoutName = "tech_tree";
    // Room between two columns, and between two levels.
    static constexpr float kColumnGap = 80.0f;
    static constexpr float kRowGap = 35.0f;
    // Tiles of even indices sit this much lower.
    static constexpr float kEvenColumnDrop = 20.0f;

    // Builds the shared layout and its tiles from the current tree; nothing when it exists.
    static void PrepareLayout();
    // Forgets the shared layout and its tiles (the tree was rebuilt); the scroll fraction stays.
    static void ReleaseLayout();

    TechTreeDialog();
    ~TechTreeDialog() override;

    void Show() override;
    uint32_t OnRequest(const engRequest& request) override;
    uint32_t Update(float dt) override;
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;
    bool CanBeShown() const override { return true; }

    // Stores the fraction, moves the slider and the tiles, and hides the tiles outside "hit".
    void SetScroll(float fraction);
    // Moves the tiles to the origin plus the point and stores the fraction.
    void ScrollToPoint(const vec2f& point, float fraction);
    // Shows the recipe icons of the technology's current page, with the page arrows.
    void FillNodeRecipes(engLayoutObject* tile, TechNode& node);
    // Plays each change of state once, then the tree acknowledges the changes.
    void AnimateStateChanges();

    // Recipe indices the window marks; the secret-recipes window replaces them before it shows the
    // tree again.
    void SetMarkedRecipes(std::vector<int32_t> recipes) { m_markedRecipes = std::move(recipes); }
    const std::vector<int32_t>& GetMarkedRecipes() const { return m_markedRecipes; }

    int32_t GetSelectedRecipe() const { return m_chosenRecipe; }
    void SetSelectedRecipe(int32_t index) { m_chosenRecipe = index; }

    // The shared state (tests and the benchmark).
    static engLayout* SharedLayout() { return s_layout.get(); }
    static const std::vector<engLayoutObject*>& NodeElements() { return s_nodes; }
    static float GetScrollFraction() { return s_fraction; }
    static void SetScrollFraction(float fraction) { s_fraction = fraction; }
    static float GetColumnStep() { return s_columnStep; }
    static vec2f GetContentSize() { return s_content; }
    // The recipe page capacity: how many recipes the page shows before a next arrow is needed.
    static int32_t PageCapacity(int32_t page, int32_t left);
    // The first recipe of the page.
    static int32_t PageFirst(int32_t page);

private:
    // Whether the screen point lies in "hit".
    bool InsideView(const vec2i& point) const;
    // The product of the x and y scales of the container's ancestors.
    static vec2f AncestorScale();
    void Cull(float fraction);

    engLayoutObject* m_slider = nullptr;
    engLayoutObject* m_clip = nullptr;
    engLayoutObject* m_view = nullptr;
    engLayoutObject* m_prev = nullptr;
    engLayoutObject* m_next = nullptr;
    int32_t m_chosenRecipe = -1;
    int32_t m_arrowDirection = 0;
    bool m_arrowHeld = false;
    vec2i m_pressPoint{0, 0};
    vec2i m_pointer{0, 0};
    std::vector<engLayoutObject*> m_reveal;
    std::vector<int32_t> m_markedRecipes;
    float m_revealTimer = -1.0f;

    static inline std::shared_ptr<engLayout> s_layout;
    static inline engLayoutObject* s_container = nullptr;
    static inline vec2f s_origin{0.0f, 0.0f};
    static inline std::vector<engLayoutObject*> s_nodes;
    static inline float s_columnStep = 0.0f;
    static inline float s_fraction = 0.0f;
    static inline vec2f s_content{0.0f, 0.0f};
};
