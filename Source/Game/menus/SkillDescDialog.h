// The window that describes a skill scroll the player took from the world, on the layout
// "mess_skill": the resource's title, description and picture.
#pragma once

#include "Source/Game/menus/RecipeDialog.h"

#include <cstdint>

class SkillDescDialog : public RecipeDialog
{
public:
    explicit SkillDescDialog(int32_t resource) : RecipeDialog(String("mess_skill")), m_resource(resource) {}

    // With the layout loaded: plays "info_appear"; for a resource of the table, sets "name" to its
    // localised title, "desc" to its localised description and "ico" to its picture, scaled down
    // to fit the shorter side of "ico" (never up). Then the window shows.
    void Show() override;
    int32_t GetResource() const { return m_resource; }

private:
    int32_t m_resource;
};
