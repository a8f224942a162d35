// The window that describes one recipe or resource, on a layout of its own.
// Stand-in: the window on its layout, loaded when the window is made; the recipe's ingredients,
// its buttons and the window's answers come with the menus.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <memory>

class engLayout;

class RecipeDialog : public Dialog
{
public:
    // Loads "Layouts/<layoutName>.xml".
    explicit RecipeDialog(const String& layoutName);
    ~RecipeDialog() override;

    // Null when the layout could not be made.
    engLayout* GetLayout() const { return m_layout.get(); }
    // The layout's file was read.
    bool IsLayoutLoaded() const;

private:
    std::shared_ptr<engLayout> m_layout;
};
