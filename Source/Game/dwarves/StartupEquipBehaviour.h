// Equips a newly made dwarf, once, with the configured items, then removes itself.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class StartupEquipBehaviour : public GameBehaviour
{
public:
    // For each name of "equip" (separated by ','), in order: a known resource whose slot is free
    // (no item, the slot's default item, or slot 6 while slot 7 is empty) is put into stock and
    // equipped. Names that are unknown or whose slot is taken are passed over. The behaviour is
    // then marked for removal, also on an object that is not a dwarf.
    void Start() override;
};
