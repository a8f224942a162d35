// The area files of the edited mod with their placement settings, as the area windows list them.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class WorldVariables;

namespace Editor
{
struct AreaData
{
    // The file name as found in the folder, with its extension.
    std::string name;
    bool ready = false;
    bool required = false;
    int32_t minRadiusFromStart = 0;
    vec2i heightRange{0, 0};
};

// The placement settings of an area's world variables: "ready" and "required" when they are
// bools, "min_radius_from_start" an int or a float cut toward zero, "height_range" an int or a
// float twice or a vector's components cut toward zero; anything else false or 0.
AreaData ReadAreaSettings(const std::string& name, const WorldVariables& variables);
// The world variables of the area file at that path (its header read into a scratch world), or
// null when it cannot be read.
using AreaHeaderReader = std::function<const WorldVariables*(const std::string& path)>;
// The list cleared and refilled with every "*.map" file of the folder (with its "/"), in the
// order the file search gives them; a file whose header cannot be read is listed with false,
// false, 0 and (0, 0).
void ScanAreas(std::vector<AreaData>& areas, const std::string& folder, const AreaHeaderReader& read);
} // namespace Editor
