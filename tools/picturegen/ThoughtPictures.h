// The pictures of the dwarves' thoughts: the three clouds a thought is drawn in (thinking,
// speaking, angry) and the icons of the wishes shown inside them.
#pragma once

#include "tools/picturegen/OverlayPictures.h"
#include "tools/picturegen/Pictures.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace picturegen
{
inline bool Disc(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) <= r; }

inline bool Box(double x, double y, double x0, double y0, double x1, double y1)
{
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// A 64 × 64 cloud drawn by a test of each pixel centre, filled and outlined.
inline Picture Cloud(const std::function<bool(double, double)>& inside, const uint8_t fill[3])
{
    Picture p(64, 64);
    static const uint8_t kOutline[3] = {60, 60, 70};
    Shape(p, 0, 0, 64, inside, fill, kOutline);
    return p;
}

// Puffs of a thought cloud with two small bubbles leading down to the thinker.
inline bool ThoughtCloud(double x, double y)
{
    return Disc(x, y, 20, 28, 12) || Disc(x, y, 34, 20, 14) || Disc(x, y, 48, 29, 12) || Disc(x, y, 33, 35, 12) ||
           Disc(x, y, 13, 50, 4.5) || Disc(x, y, 7, 58, 2.8);
}

// A round speech balloon with a pointed tail down to the left.
inline bool SpeechCloud(double x, double y)
{
    const double dx = (x - 33) / 28, dy = (y - 26) / 20;
    return dx * dx + dy * dy <= 1.0 || InsidePolygon({{16, 38}, {28, 42}, {9, 59}}, x, y);
}

// A spiked burst: twelve points around the centre.
inline bool AngryCloud(double x, double y)
{
    std::vector<Point> star;
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < 24; ++i)
    {
        const double a = kPi * i / 12.0, r = i % 2 == 0 ? 29.0 : 20.0;
        star.push_back({32 + r * std::cos(a), 31 + r * std::sin(a)});
    }
    return InsidePolygon(star, x, y);
}

inline std::vector<Output> ThoughtOutputs()
{
    static const uint8_t kCloudWhite[3] = {250, 250, 255};
    static const uint8_t kCloudSpeech[3] = {235, 245, 255};
    static const uint8_t kCloudAngry[3] = {255, 196, 180};
    static const uint8_t kYellow[3] = {250, 210, 40};
    static const uint8_t kBrown[3] = {160, 105, 60};
    static const uint8_t kOrange[3] = {220, 130, 60};
    static const uint8_t kBlue[3] = {70, 130, 230};
    static const uint8_t kGrey[3] = {120, 120, 130};
    static const uint8_t kRed[3] = {220, 60, 50};
    static const uint8_t kSand[3] = {225, 190, 120};
    static const uint8_t kPale[3] = {230, 230, 200};
    static const uint8_t kPurple[3] = {150, 90, 200};
    const std::string folder = "gfx/characters/Ico_Char_emot/";
    // clang-format off
    return {
        {folder + "cloud.png", Cloud(ThoughtCloud, kCloudWhite), {}},
        {folder + "cloud_speach.png", Cloud(SpeechCloud, kCloudSpeech), {}},
        {folder + "cloud_angry.png", Cloud(AngryCloud, kCloudAngry), {}},
        // An exclamation mark.
        {folder + "wish_scared.png", Mark([](double x, double y) {
             return Bar(x, y, 16, 5, 16, 19, 2.5) || Disc(x, y, 16, 26, 2.8);
         }, kYellow), {}},
        // A bed with a pillow.
        {folder + "wish_nobed.png", Mark([](double x, double y) {
             return Bar(x, y, 4, 22, 28, 22, 2.5) || Bar(x, y, 5, 12, 5, 27, 1.5) || Bar(x, y, 27, 18, 27, 27, 1.5) ||
                    Disc(x, y, 10, 18, 3);
         }, kBrown), {}},
        // A drumstick.
        {folder + "wish_hangry.png", Mark([](double x, double y) {
             return Disc(x, y, 20, 12, 8) || Bar(x, y, 14, 18, 7, 25, 2) || Disc(x, y, 5, 26, 2.5) ||
                    Disc(x, y, 8, 29, 2.5);
         }, kOrange), {}},
        // The letter Z.
        {folder + "wish_want_sleep.png", Mark([](double x, double y) {
             return Bar(x, y, 8, 8, 24, 8, 2) || Bar(x, y, 24, 8, 8, 24, 2) || Bar(x, y, 8, 24, 24, 24, 2);
         }, kBlue), {}},
        // Three waves.
        {folder + "wish_inwater.png", Mark([](double x, double y) {
             for (int k = 0; k < 3; ++k)
                 if (x > 3 && x < 29 && std::fabs(y - (9 + 7 * k) - 2 * std::sin(x / 3)) < 1.6)
                     return true;
             return false;
         }, kBlue), {}},
        // Three dots of talk.
        {folder + "wish_dialog.png", Mark([](double x, double y) {
             return Disc(x, y, 8, 16, 3) || Disc(x, y, 16, 16, 3) || Disc(x, y, 24, 16, 3);
         }, kGrey), {}},
        // A question mark.
        {folder + "wish_thinking.png", Mark([](double x, double y) {
             return (Ring(x, y, 16, 11, 4, 7.5) && (y < 11 || x > 16)) || Bar(x, y, 16, 18, 16, 21, 2) ||
                    Disc(x, y, 16, 27, 2.5);
         }, kYellow), {}},
        // A house with a roof.
        {folder + "wish_need_home.png", Mark([](double x, double y) {
             return InsidePolygon({{3, 16}, {16, 4}, {29, 16}}, x, y) || Box(x, y, 8, 16, 24, 28);
         }, kRed), {}},
        // An hourglass.
        {folder + "wish_waiting.png", Mark([](double x, double y) {
             return InsidePolygon({{8, 4}, {24, 4}, {17.5, 16}, {24, 28}, {8, 28}, {14.5, 16}}, x, y);
         }, kSand), {}},
        // A battery with little charge left.
        {folder + "wish_low_energy.png", Mark([](double x, double y) {
             return (Box(x, y, 4, 9, 26, 23) && !Box(x, y, 6.5, 11.5, 23.5, 20.5)) || Box(x, y, 26, 13, 29, 19) ||
                    Box(x, y, 8, 13, 11, 19);
         }, kRed), {}},
        // A sun with eight rays.
        {folder + "wish_day.png", Mark([](double x, double y) {
             if (Disc(x, y, 16, 16, 6))
                 return true;
             for (int i = 0; i < 8; ++i)
             {
                 const double a = 3.14159265358979323846 * i / 4.0;
                 if (Bar(x, y, 16 + 9 * std::cos(a), 16 + 9 * std::sin(a), 16 + 13 * std::cos(a),
                         16 + 13 * std::sin(a), 1.3))
                     return true;
             }
             return false;
         }, kYellow), {}},
        // A crescent moon.
        {folder + "wish_night.png", Mark([](double x, double y) {
             return Disc(x, y, 15, 16, 11) && !Disc(x, y, 21, 12, 9);
         }, kPale), {}},
        // A mug with a handle.
        {folder + "wish_mug.png", Mark([](double x, double y) {
             return Box(x, y, 7, 9, 20, 27) || (Ring(x, y, 20, 18, 3, 6) && x > 20);
         }, kBrown), {}},
        // A note of a song.
        {folder + "wish_song.png", Mark([](double x, double y) {
             return Disc(x, y, 11, 24, 4) || Bar(x, y, 14.5, 24, 14.5, 6, 1.5) || Bar(x, y, 14.5, 6, 23, 10, 1.5);
         }, kPurple), {}},
    };
    // clang-format on
}
} // namespace picturegen
