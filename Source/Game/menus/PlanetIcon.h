// One planet picture rule of "data/planet_icons.xml": the temperature, humidity, landscape and
// planet type words a picture fits, and the picture's file under "gfx\ui\choose_level\".
#pragma once

#include <string>
#include <string_view>

struct PlanetIcon
{
    std::string temp;
    std::string hum;
    std::string topo;
    std::string file;
    std::string planet = "any";

    // A rule's field fits a level's word when it is exactly "any" or holds the word (letter case
    // counts), so one field may list several words; an empty word is held by every field, an
    // empty field holds only the empty word.
    static bool Matches(std::string_view field, std::string_view word)
    {
        return field == "any" || field.find(word) != std::string_view::npos;
    }
};
