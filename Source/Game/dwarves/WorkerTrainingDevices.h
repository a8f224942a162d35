// The dwarves' list of the world's placed training devices, which the program installs as the
// training's device lister before its entry runs.
#pragma once

#include "Source/Game/dwarves/Worker.h"

#include <vector>

// Every placed entity with "training_device", in the order of the world's index of that property:
// active while its second flag is set, broken once marked for removal, training the first skill of
// its "skill" list at its "efficiency".
void ListPlacedTrainingDevices(std::vector<Worker::TrainingDevice>& out);
