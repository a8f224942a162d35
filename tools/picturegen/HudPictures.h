// The pictures of the in-game HUD: the twelve skeleton-drawn buttons (a round face each, on a
// skeleton with the animations the HUD plays: idle, push, on, off, 1_idle and 2_idle), the small
// marks of the fast panel's slot buttons (infinity, build and dismount orders, mana), the zombie
// meter's banner with its arrival, star and finale animations, and the path arrows.
#pragma once

#include "tools/picturegen/Pictures.h"
#include "tools/picturegen/SkeletonPictures.h"

#include <cmath>
#include <string>
#include <vector>

namespace picturegen
{
// A 44 × 44 round button face: a rim, a face of the colour and a lighter inner ring.
inline Picture HudButtonFace(const uint8_t colour[3])
{
    Picture p(44, 44);
    const uint8_t light[3] = {uint8_t(std::min(255, colour[0] + 70)), uint8_t(std::min(255, colour[1] + 70)),
                              uint8_t(std::min(255, colour[2] + 70))};
    Shape(
        p, 0, 0, 44, [](double x, double y) { return std::hypot(x - 22, y - 22) < 21; }, colour, kBlack);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x)
        {
            const double d = std::hypot(x - 21.5, y - 21.5);
            if (d >= 11 && d < 13)
                p.Set(x, y, light[0], light[1], light[2]);
        }
    return p;
}

// The skeleton of one HUD button: one bone carrying the face, and the animations the HUD names.
inline std::string HudButtonSkeleton(const std::string& face)
{
    const auto bob = [](const char* name, double low, double high, double time) {
        return std::string("    {\"name\": \"") + name +
               "\", \"bones\": [\n      {\"bone\": \"face\", \"translate\": " + "[{\"time\": 0, \"y\": " +
               std::to_string(int(low)) + "}, {\"time\": " + std::to_string(time / 2) +
               ", \"y\": " + std::to_string(int(high)) + "}, {\"time\": " + std::to_string(time) +
               ", \"y\": " + std::to_string(int(low)) + "}]}\n    ]}";
    };
    return std::string("{\n  \"bones\": [\n    {\"name\": \"root\"},\n    {\"name\": \"face\", \"parent\": \"root\"}\n"
                       "  ],\n  \"slots\": [\n    {\"name\": \"face\", \"bone\": \"face\", \"attachment\": \"") +
           face +
           "\"}\n  ],\n  \"skins\": [\n    {\"name\": \"default\", \"attachments\": [\n      {\"slot\": \"face\", "
           "\"name\": \"" +
           face + "\", \"width\": 44, \"height\": 44}\n    ]}\n  ],\n  \"animations\": [\n" + bob("idle", 0, 2, 2) +
           ",\n" + bob("push", 0, -5, 0.3) + ",\n" + bob("on", 2, 2, 1) + ",\n" + bob("off", -2, -2, 1) + ",\n" +
           "    {\"name\": \"1_idle\", \"bones\": [\n      {\"bone\": \"face\", \"rotate\": [{\"time\": 0, \"angle\": "
           "-6}, {\"time\": 0.5, \"angle\": 6}, {\"time\": 1, \"angle\": -6}]}\n    ]},\n" +
           bob("2_idle", 0, 1, 3) + "\n  ]\n}\n";
}

// The zombie meter's banner: one bone carrying a pumpkin-coloured board; every animation the
// meter plays, the star ones with a "hit" and a "z" event, the finale with "end".
inline std::string ZombieScoreSkeleton()
{
    const auto animation = [](const char* name, double time, double scaleTo, const char* events) {
        return std::string("    {\"name\": \"") + name +
               "\", \"bones\": [\n      {\"bone\": \"board\", \"scale\": [{\"time\": 0, \"x\": 1, \"y\": 1}, "
               "{\"time\": " +
               std::to_string(time / 2) + ", \"x\": " + std::to_string(scaleTo) +
               ", \"y\": " + std::to_string(scaleTo) + "}, {\"time\": " + std::to_string(time) +
               ", \"x\": 1, \"y\": 1}]}\n    ]" + events + "}";
    };
    const std::string hit = ", \"events\": [{\"time\": 0.2, \"name\": \"z\"}, {\"time\": 0.5, \"name\": \"hit\"}]";
    const std::string end = ", \"events\": [{\"time\": 0.8, \"name\": \"end\"}]";
    return std::string(
               "{\n  \"bones\": [\n    {\"name\": \"root\"},\n    {\"name\": \"board\", \"parent\": \"root\"}\n"
               "  ],\n  \"slots\": [\n    {\"name\": \"board\", \"bone\": \"board\", \"attachment\": "
               "\"zombie_score\"}\n  ],\n  \"events\": [\n    {\"name\": \"hit\"},\n    {\"name\": \"z\"},\n"
               "    {\"name\": \"end\"}\n  ],\n  \"skins\": [\n    {\"name\": \"default\", \"attachments\": [\n"
               "      {\"slot\": \"board\", \"name\": \"zombie_score\", \"width\": 200, \"height\": 150}\n    ]}\n  "
               "],\n  \"animations\": [\n") +
           animation("arrive", 1.5, 1.1, "") + ",\n" + animation("0_star_idle", 2, 1.02, "") + ",\n" +
           animation("1_star", 1, 1.15, hit.c_str()) + ",\n" + animation("1_star_idle", 2, 1.02, "") + ",\n" +
           animation("2_star", 1, 1.15, hit.c_str()) + ",\n" + animation("2_star_idle", 2, 1.02, "") + ",\n" +
           animation("3_star", 1, 1.15, hit.c_str()) + ",\n" + animation("3_star_final", 1.5, 1.2, end.c_str()) +
           ",\n" + animation("3_star_idle", 2, 1.02, "") + "\n  ]\n}\n";
}

inline std::vector<Output> HudOutputs()
{
    struct Button
    {
        const char* skeleton;
        uint8_t colour[3];
    };
    static const Button kButtons[] = {
        {"siege_mode_button", {170, 50, 40}}, {"map_button", {60, 140, 90}},     {"ctree_button", {90, 150, 60}},
        {"marks_button", {200, 160, 50}},     {"diary_button", {140, 100, 60}},  {"rest_button", {70, 80, 160}},
        {"eat_button", {200, 120, 50}},       {"equip_button", {120, 120, 130}}, {"control_button", {60, 160, 180}},
        {"equip1_button", {150, 110, 170}},   {"inv_button", {160, 120, 80}},    {"ui_train_button", {180, 70, 110}},
    };
    const std::string folder = "gfx/spine/hud_buttons/";
    std::vector<Output> outputs;
    for (const Button& button : kButtons)
    {
        const std::string name = button.skeleton;
        outputs.push_back({folder + name + ".png", HudButtonFace(button.colour), {}});
        outputs.push_back({folder + name + ".json", Picture(0, 0), HudButtonSkeleton(name)});
    }
    const uint8_t blue[3] = {60, 110, 230}, green[3] = {60, 190, 80}, red[3] = {210, 60, 50}, gold[3] = {230, 190, 60};
    const std::string marks = "gfx/ui/hud/";
    // Two loops side by side.
    outputs.push_back({marks + "infinity.png",
                       Polygon(24, 12,
                               {{0, 6},
                                {3, 1},
                                {8, 1},
                                {12, 5},
                                {16, 1},
                                {21, 1},
                                {24, 6},
                                {21, 11},
                                {16, 11},
                                {12, 7},
                                {8, 11},
                                {3, 11}},
                               gold, kBlack),
                       {}});
    outputs.push_back({marks + "build.png", Ellipse(20, 20, green, kBlack), {}});
    outputs.push_back({marks + "dismount.png", Ellipse(20, 20, red, kBlack), {}});
    outputs.push_back(
        {marks + "mana.png", Polygon(16, 20, {{8, 0}, {16, 13}, {12, 20}, {4, 20}, {0, 13}}, blue, kBlack), {}});
    const uint8_t pumpkin[3] = {230, 120, 30};
    outputs.push_back(
        {"gfx/spine/zombie_score/zombie_score.png",
         Polygon(200, 150, {{10, 20}, {190, 20}, {200, 75}, {190, 130}, {10, 130}, {0, 75}}, pumpkin, kBlack),
         {}});
    outputs.push_back({"gfx/spine/zombie_score/zombie_score.json", Picture(0, 0), ZombieScoreSkeleton()});
    // The path arrows: a step pointing right, and the aim of the path's last cell.
    const uint8_t path[3] = {250, 240, 200};
    const std::string tiles = "gfx/ui/new_interface/tiles/";
    outputs.push_back(
        {tiles + "arrow.png",
         Polygon(60, 60, {{14, 24}, {34, 24}, {34, 14}, {50, 30}, {34, 46}, {34, 36}, {14, 36}}, path, kBlack),
         {}});
    Picture aim(60, 60);
    Shape(
        aim, 0, 0, 60,
        [](double x, double y) {
            const double d = std::hypot(x - 30, y - 30);
            return (d > 12 && d < 18) || d < 5;
        },
        path, kBlack);
    outputs.push_back({tiles + "arrow_aim.png", aim, {}});
    return outputs;
}
} // namespace picturegen
