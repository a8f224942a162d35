// The list of multiplayer game modes.
// Stand-in: Init fills nothing yet and counts its calls; the modes come with the multiplayer layer.
#pragma once

#include "core/BaseString.h"

#include <vector>

class GameModes
{
public:
    static void Init() { ++s_inits; }
    static const std::vector<String>& GetModes() { return s_modes; }
    static int GetInitCount() { return s_inits; }

private:
    static inline std::vector<String> s_modes;
    static inline int s_inits = 0;
};
