// Finds secret recipes: recipes that use a secret item (property "secret_item") the colony holds.
// A stock change of a secret item enables the craftable recipes that use it; an opened technology
// lists its recipes that use one. Once a second the notes pop up as a small window over the active
// dialog and are dropped. Created by class name from the data.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"

#include <cstdint>
#include <vector>

class SecretRecipesListener : public TaskBehaviour
{
public:
    static constexpr const char* kLayoutName = "mess_secret_recipes";
    // Seconds between two looks at the notes.
    static constexpr float kPeriod = 1.0f;

    ~SecretRecipesListener() override;

    // Listens to "RefreshResourceCount" and "TechnologyTree_OnOpenTechnology" and starts the
    // one-second task.
    void Awake() override;
    void OnDestroy() override;

    // A resource's stock changed: when it is a secret item in stock, every recipe not yet enabled
    // whose technology is past its closed state and that uses the resource is noted and enabled.
    void OnResourceCount(int32_t resource);
    // A technology opened: its recipes that use a secret item in stock are noted (not enabled).
    void OnOpenTechnology(int32_t entry, int32_t list);
    // The one-second task: the notes open a window over the active dialog, and are dropped.
    void ShowFound();

    const std::vector<int32_t>& GetFoundRecipes() const { return foundRecipes; }
    // Whether the resource has the property "secret_item" and the colony holds some of it.
    static bool IsSecretItemInStock(int32_t resource);

private:
    std::vector<int32_t> foundRecipes;
};
