// The main menu's two figures: the board ("main_menu"), a framed wooden board with four rivets
// on one bone, with the arrival and the four push animations the menu plays and the skins
// "default" and "multiplayer"; and the goblin beside the quit button ("menu_goblin", drawn with
// the goblin raider's pictures), with its arrival, push, leave and idle animations.
#pragma once

#include "tools/picturegen/Pictures.h"

#include <cmath>
#include <string>
#include <vector>

namespace picturegen
{
// A 520 × 340 board: a dark rim, planks of two shades and a rivet in each corner.
inline Picture MenuBoard()
{
    // MenuBoardSkeleton writes the same 520 and 340 as text for the attachment, so a change of
    // size here has to be made there too.
    constexpr int kWidth = 520, kHeight = 340;
    Picture p(kWidth, kHeight);
    const uint8_t rim[3] = {70, 42, 20}, light[3] = {168, 116, 64}, dark[3] = {150, 100, 52},
                  rivet[3] = {200, 190, 160};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            // The distance in pixels to the nearest edge, 0 on the outermost pixels: x = 519 gives
            // 0 just as x = 0 does.
            const int d = std::min(std::min(x, kWidth - 1 - x), std::min(y, kHeight - 1 - y));
            // The rim takes distances 0 to 11. It is tested first, so the plank formula only sees
            // rows from 12 on and y - 12 is never negative. Planks are 40 rows high: rows 12 to 51
            // give 0 and are light, rows 52 to 91 give 1 and are dark.
            const uint8_t* c = d < 12 ? rim : ((y - 12) / 40) % 2 ? dark : light;
            p.Set(x, y, c[0], c[1], c[2]);
        }
    // The far centres mirror the near ones, as 519 - 24 = 495 = kWidth - 25. With radius 6 a rivet
    // starts at pixel 18, clear of the rim. This pass must follow the planks, which would
    // otherwise paint over it.
    for (const auto& [cx, cy] : {std::pair{24, 24}, std::pair{kWidth - 25, 24}, std::pair{24, kHeight - 25},
                                 std::pair{kWidth - 25, kHeight - 25}})
        for (int y = cy - 6; y <= cy + 6; ++y)
            for (int x = cx - 6; x <= cx + 6; ++x)
                if (std::hypot(x - cx, y - cy) <= 6)
                    p.Set(x, y, rivet[0], rivet[1], rivet[2]);
    return p;
}

// One bone's keys of a kind ("translate" with x and y, "scale" with x and y, "rotate" with an
// angle) at the times given, as a JSON animation entry.
inline std::string MenuFigureAnimation(const std::string& name, const std::string& bone, const std::string& kind,
                                       const std::vector<std::vector<double>>& keys)
{
    // The three names go into the JSON unescaped, so they must hold no quotes or backslashes.
    std::string text =
        "    {\"name\": \"" + name + "\", \"bones\": [\n      {\"bone\": \"" + bone + "\", \"" + kind + "\": [";
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // A row is {time, angle} for "rotate" and {time, x, y} for the other kinds. Its length is
        // not checked, so a shorter row would be read past its end.
        const auto& k = keys[i];
        // The std::string in the middle is what lets + join the separator to the literal.
        // std::to_string writes six decimals, so 0.15 becomes 0.150000.
        text += (i ? ", " : "") + std::string("{\"time\": ") + std::to_string(k[0]);
        if (kind == "rotate")
            text += ", \"angle\": " + std::to_string(k[1]);
        else
            text += ", \"x\": " + std::to_string(k[1]) + ", \"y\": " + std::to_string(k[2]);
        text += "}";
    }
    // Ends without a comma, so the caller puts one between animations and none after the last, as
    // JSON demands.
    return text + "]}\n    ]}";
}

inline std::string MenuBoardSkeleton()
{
    // Both skins get this same list, so they look alike until one is given its own.
    const std::string skin = "\"attachments\": [\n      {\"slot\": \"board\", \"name\": \"main_menu\", \"width\": 520, "
                             "\"height\": 340}\n    ]";
    // Each push leaves the rest pose at 0, peaks at 0.15 and is back at 0.4, so the board ends
    // where it began. The arrival rises from -420, overshoots to 12 and settles at 0.
    return "{\n  \"bones\": [\n    {\"name\": \"root\"},\n    {\"name\": \"board\", \"parent\": \"root\"}\n  ],\n"
           "  \"slots\": [\n    {\"name\": \"board\", \"bone\": \"board\", \"attachment\": \"main_menu\"}\n  ],\n"
           "  \"skins\": [\n    {\"name\": \"default\", " +
           skin + "},\n    {\"name\": \"multiplayer\", " + skin + "}\n  ],\n  \"animations\": [\n" +
           MenuFigureAnimation("occurrence", "board", "translate", {{0, 0, -420}, {0.5, 0, 12}, {0.7, 0, 0}}) + ",\n" +
           MenuFigureAnimation("centre_push", "board", "scale", {{0, 1, 1}, {0.15, 0.96, 0.96}, {0.4, 1, 1}}) + ",\n" +
           MenuFigureAnimation("left_push", "board", "rotate", {{0, 0}, {0.15, 3}, {0.4, 0}}) + ",\n" +
           MenuFigureAnimation("right_push", "board", "rotate", {{0, 0}, {0.15, -3}, {0.4, 0}}) + ",\n" +
           MenuFigureAnimation("bottom_push", "board", "translate", {{0, 0, 0}, {0.15, 0, -8}, {0.4, 0, 0}}) +
           "\n  ]\n}\n";
}

// The goblin raider's bones, slots and pictures (gfx/spine/goblin) with the menu's animations.
inline std::string MenuGoblinSkeleton()
{
    // Rotations add up along the parents: the head's -90 cancels the torso's 90, and the arms come
    // to 265 and 275, hanging almost straight down. Slots are listed from back to front, with the
    // back limbs tinted darker since they share the front limbs' pictures. An arm's x of 7 is half
    // its width, which puts the picture's end on the joint. "main" starts and ends at -4, so it
    // repeats without a jump.
    return "{\n  \"bones\": [\n    {\"name\": \"root\"},\n    {\"name\": \"hip\", \"parent\": \"root\", \"y\": 22},\n"
           "    {\"name\": \"torso\", \"parent\": \"hip\", \"rotation\": 90, \"length\": 20},\n"
           "    {\"name\": \"head\", \"parent\": \"torso\", \"x\": 26, \"rotation\": -90, \"length\": 12},\n"
           "    {\"name\": \"arm_back\", \"parent\": \"torso\", \"x\": 17, \"y\": 2, \"rotation\": 175, \"length\": "
           "14},\n"
           "    {\"name\": \"arm_front\", \"parent\": \"torso\", \"x\": 17, \"y\": -2, \"rotation\": 185, \"length\": "
           "14},\n"
           "    {\"name\": \"leg_back\", \"parent\": \"hip\", \"x\": -3, \"rotation\": -90, \"length\": 20},\n"
           "    {\"name\": \"leg_front\", \"parent\": \"hip\", \"x\": 3, \"rotation\": -90, \"length\": 20}\n  ],\n"
           "  \"slots\": [\n    {\"name\": \"arm_back\", \"bone\": \"arm_back\", \"color\": \"b0b0b0ff\", "
           "\"attachment\": \"arm\"},\n"
           "    {\"name\": \"leg_back\", \"bone\": \"leg_back\", \"color\": \"b0b0b0ff\", \"attachment\": \"leg\"},\n"
           "    {\"name\": \"torso\", \"bone\": \"torso\", \"attachment\": \"torso\"},\n"
           "    {\"name\": \"head\", \"bone\": \"head\", \"attachment\": \"head\"},\n"
           "    {\"name\": \"leg_front\", \"bone\": \"leg_front\", \"attachment\": \"leg\"},\n"
           "    {\"name\": \"arm_front\", \"bone\": \"arm_front\", \"attachment\": \"arm\"}\n  ],\n"
           "  \"skins\": [\n    {\"name\": \"default\", \"attachments\": [\n"
           "      {\"slot\": \"arm_back\", \"name\": \"arm\", \"x\": 7, \"width\": 14, \"height\": 6},\n"
           "      {\"slot\": \"arm_front\", \"name\": \"arm\", \"x\": 7, \"width\": 14, \"height\": 6},\n"
           "      {\"slot\": \"leg_back\", \"name\": \"leg\", \"x\": 10, \"width\": 20, \"height\": 7},\n"
           "      {\"slot\": \"leg_front\", \"name\": \"leg\", \"x\": 10, \"width\": 20, \"height\": 7},\n"
           "      {\"slot\": \"torso\", \"name\": \"torso\", \"x\": 10, \"width\": 22, \"height\": 16},\n"
           "      {\"slot\": \"head\", \"name\": \"head\", \"width\": 14, \"height\": 14}\n    ]}\n  ],\n"
           "  \"animations\": [\n" +
           MenuFigureAnimation("occur", "hip", "translate", {{0, -120, 22}, {0.6, 0, 22}}) + ",\n" +
           MenuFigureAnimation("gobl_push", "arm_front", "rotate", {{0, 0}, {0.2, -70}, {0.5, 0}}) + ",\n" +
           MenuFigureAnimation("disapier", "hip", "translate", {{0, 0, 22}, {0.4, -120, 22}}) + ",\n" +
           MenuFigureAnimation("main", "head", "rotate", {{0, -4}, {1, 4}, {2, -4}}) + "\n  ]\n}\n";
}

// Each entry holds a path, a picture and a text. A skeleton entry carries an empty 0 × 0 picture
// beside its text, and the board's picture entry leaves the text empty.
inline std::vector<Output> MenuFigureOutputs()
{
    return {
        {"gfx/spine/main_menu/main_menu.png", MenuBoard(), {}},
        {"gfx/spine/main_menu/main_menu.json", Picture(0, 0), MenuBoardSkeleton()},
        {"gfx/spine/goblin/menu_goblin.json", Picture(0, 0), MenuGoblinSkeleton()},
    };
}
} // namespace picturegen
