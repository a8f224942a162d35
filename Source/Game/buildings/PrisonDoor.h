// The door of an old prison: it opens as soon as a dwarf comes near, knocks and creaks while it
// opens, and lets out either one skeleton or, when it is a rich prison, a crowd of undead with
// loot. It keeps the ancient door's cells, state record and loot roll.
#pragma once

#include "Source/Game/buildings/AncientDoor.h"

#include <string>
#include <vector>

class PrisonDoor : public AncientDoor
{
public:
    static const std::vector<std::string>& DefaultLowMonsters();
    static const std::vector<std::string>& DefaultHighMonsters();

    // Adds the tag "dig_obstacle"; the rich flag is drawn when the template is set.
    PrisonDoor();
    ~PrisonDoor() override;

    // Takes the template's states and draws the rich flag for the game's difficulty.
    void SetItem(Item* item) override;
    // The chance of a rich prison at the difficulty (0 to 5).
    static float RichChance(int32_t difficulty);

    bool IsRich() const { return m_flag != 0; }
    void SetRich(bool rich) { m_flag = rich ? 1 : 0; }

    // The frame, then (on the host) the events of the opening.
    void Update(float dt) override;
    // Once a second: the dwarf test.
    void OnSecondTick(float elapsed) override;
    // A dwarf within 4 cells to each side, 2 up and half a cell down opens the door (host only;
    // nothing while the door's cell is hidden or the door is not closed).
    void CheckDwarves();
    // "knock" and "door_open" play their sounds; "spawn" lets the prisoners out.
    void OnOpeningEvent(const String& event) override;
    // The crash drops "crash_drop" at the door.
    void CollectIntoStock(bool drop) override;
};
