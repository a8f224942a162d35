// The technology tree (layout "tech_tree").
// Stand-in: keeps the selected recipe (-1 none) and whether the recipe book's view was reset; the
// tree, its pages and its buttons come with the menus.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <cstdint>

class TechTreeDialog : public Dialog
{
public:
    explicit TechTreeDialog(bool resetView) : Dialog(String("tech_tree")), m_resetView(resetView) {}

    bool WasViewReset() const { return m_resetView; }
    int32_t GetSelectedRecipe() const { return m_selectedRecipe; }
    void SetSelectedRecipe(int32_t index) { m_selectedRecipe = index; }

private:
    bool m_resetView;
    int32_t m_selectedRecipe = -1;
};
