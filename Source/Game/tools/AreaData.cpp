// The area files of the edited mod with their placement settings.
#include "Source/Game/tools/AreaData.h"

#include "Source/Game/world/WorldVariables.h"
#include "core/HashString.h"
#include "core/SimpleVariant.h"
#include "framework/engFileSys.h"

namespace Editor
{
namespace
{
// Turns the world variables of area files into typed settings for a list. ScanAreas finds the
// files and hands the variables of each readable one to ReadAreaSettings. The helpers test the
// stored type before reading, so an int 1 under "ready" does not count as true.
bool BoolOf(const SimpleVariant& v) { return v.type == SimpleVariant::Bool && v.AsBool(false); }

// Floats are cut toward zero.
int32_t IntOf(const SimpleVariant& v)
{
    return v.type == SimpleVariant::Int || v.type == SimpleVariant::Float ? v.AsInt(0) : 0;
}
} // namespace

AreaData ReadAreaSettings(const std::string& name, const WorldVariables& variables)
{
    AreaData area;
    area.name = name;
    area.ready = BoolOf(variables.Get(HashString("ready")));
    area.required = BoolOf(variables.Get(HashString("required")));
    area.minRadiusFromStart = IntOf(variables.Get(HashString("min_radius_from_start")));
    const SimpleVariant& range = variables.Get(HashString("height_range"));
    const bool number = range.type == SimpleVariant::Int || range.type == SimpleVariant::Float;
    area.heightRange = number || range.type == SimpleVariant::Vec2 ? range.AsVec2i() : vec2i{0, 0};
    return area;
}

void ScanAreas(std::vector<AreaData>& areas, const std::string& folder, const AreaHeaderReader& read)
{
    areas.clear();
    for (const std::string& file : engFileSys::Instance()->FindFiles(folder + "*.map", 0))
    {
        // The settings are copied out before the next call, so the reader may return the same
        // object each time. With an empty reader every file is listed with the default values.
        const WorldVariables* variables = read ? read(folder + file) : nullptr;
        if (variables)
            areas.push_back(ReadAreaSettings(file, *variables));
        else
        {
            AreaData unread;
            unread.name = file;
            areas.push_back(unread);
        }
    }
}
} // namespace Editor
