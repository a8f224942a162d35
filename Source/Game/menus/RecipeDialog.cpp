// The recipe window's layout.
#include "Source/Game/menus/RecipeDialog.h"

#include "framework/layout/engLayout.h"

RecipeDialog::RecipeDialog(const String& layoutName)
    : Dialog(layoutName), m_layout(std::make_shared<engLayout>(std::string(layoutName.c_str())))
{
}

RecipeDialog::~RecipeDialog() = default;

bool RecipeDialog::IsLayoutLoaded() const { return m_layout && m_layout->GetChildCount() > 0; }
