// Effect files for the particle tests, written from a few settings: every channel is present,
// particles stand still unless a test says otherwise, and the effect channels are at 100 % with
// no tint, launch angle or spread.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace particletest
{
// One "ParticleSystem" element.
struct SystemText
{
    std::string texture = "dot.png";
    std::string attributes; // extra attributes of the element, each with its leading blank
    float life = 10;        // 2 × life steps at a "Life" of 100 %
    float number = 0;
    float size = 50;
    float velocity = 0;
    std::string children;    // extra child elements (Colors, ParticleAngle, RefPoint, SizeX ...)
    bool sizeChannel = true; // false when children give SizeX and SizeY instead

    std::string Text() const
    {
        auto curve = [](const std::string& name, float y) {
            return "<" + name + "><Point x=\"0\" y=\"" + std::to_string(y) + "\"/></" + name + ">";
        };
        auto three = [&](const std::string& name, float y) {
            return curve(name, y) + curve(name + "Variation", 0) + "<" + name +
                   "OverLife><Point x=\"0\" y=\"100\"/><Point x=\"1\" y=\"100\"/></" + name + "OverLife>";
        };
        std::string s = "<ParticleSystem Name=\"s\" Texture=\"" + texture + "\"" + attributes + ">" + children;
        s += curve("Visibility", 100) + curve("Life", life) + curve("LifeVariation", 0) + curve("Number", number) +
             curve("NumberVariation", 0);
        if (sizeChannel)
            s += three("Size", size);
        s += three("Velocity", velocity) + three("Weight", 0) + three("Spin", 0) + three("MotionRand", 0);
        return s + "</ParticleSystem>";
    }
};

struct EffectText
{
    std::string name;
    std::string shape = "point";
    int in = 1, out = 1, atPoints = 0, points = 1, pointsBy = 1;
    int lifeTime = 0, preload = 0;
    std::map<std::string, float> channels; // effect channels other than the defaults
    std::vector<SystemText> systems{SystemText{}};

    std::string Text() const
    {
        std::map<std::string, float> c = {
            {"Life", 100},        {"Number", 100},      {"Size", 100}, {"Velocity", 100},   {"Weight", 100},
            {"Spin", 100},        {"MotionRand", 100},  {"Zoom", 100}, {"Visibility", 100}, {"TintStrength", 0},
            {"EmissionAngle", 0}, {"EmissionRange", 0}, {"Angle", 0},  {"X", 50},           {"Y", 50}};
        for (const auto& [k, v] : channels)
            c[k] = v;
        std::string s = "<Effect" + (name.empty() ? std::string() : " Name=\"" + name + "\"") + " LifeTime=\"" +
                        std::to_string(lifeTime) + "\" FramesToPreload=\"" + std::to_string(preload) +
                        "\"><Shape Type=\"" + shape + "\" In=\"" + std::to_string(in) + "\" Out=\"" +
                        std::to_string(out) + "\" EmitAtPoints=\"" + std::to_string(atPoints) + "\" Points=\"" +
                        std::to_string(points) + "\" PointsBy=\"" + std::to_string(pointsBy) + "\"/>";
        for (const auto& [k, v] : c)
            s += "<" + k + "><Point x=\"0\" y=\"" + std::to_string(v) + "\"/></" + k + ">";
        for (const SystemText& system : systems)
            s += system.Text();
        return s + "</Effect>";
    }
};
} // namespace particletest
