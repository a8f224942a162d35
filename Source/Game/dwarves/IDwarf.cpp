// The dwarf's interface reached from a Worker pointer or a game object.
#include "Source/Game/dwarves/IDwarf.h"

#include "Source/Game/dwarves/Worker.h"

IDwarf* IDwarf::Of(Worker* dwarf) { return dwarf; }

const IDwarf* IDwarf::Of(const Worker* dwarf) { return dwarf; }

IDwarf* IDwarf::OfObject(GameObject* object) { return dynamic_cast<Worker*>(object); }

const IDwarf* IDwarf::OfObject(const GameObject* object) { return dynamic_cast<const Worker*>(object); }

std::u16string IDwarf::DisplayName() const { return Self().GetDisplayName(); }

int32_t IDwarf::MoveMode() const { return Self().GetMoveMode(); }
