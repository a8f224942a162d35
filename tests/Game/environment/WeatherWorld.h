// A small sky-and-ground world for the weather tests: open air above a ground row of rock, the
// view at zoom 1 over its top left corner, and the shower's fall and the ground line read from it.
#pragma once

#include "Source/Game/environment/Water.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace weathertest
{
class WeatherWorldTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        LevelPrism::ReleaseInstance();
        LevelConfig::ReleaseInstance();
        Random::Seed(11);
        Resources("<resource name=\"water\"/><resource name=\"snow\"/><resource name=\"wood\"/>");
        // Rock comes first in the block table; the rest serve the tornado's catches.
        Blocks(R"(<block name="rock"/><block name="snow" resource="snow"/>)"
               R"(<block name="plank" resource="wood"/><block name="bush" resource="wood" properties="bush"/>)"
               R"(<block name="iron" resource="wood" properties="metallic"/>)"
               R"(<block name="anchor" resource="wood" properties="tornado_resist"/>)");
        LoadResourcesAndBlocks();
        Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 1.0f);
        Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    }
    void TearDown() override
    {
        Water::ForgetWorld(world);
        LevelPrism::ReleaseInstance();
        LevelConfig::ReleaseInstance();
        WorldDataTest::TearDown();
    }

    // "#" rock, "*" snow, "." air, "1" to "5" fifths of water; the view is 800 x 600 at the camera
    // offset, and the horizon lies at the given row.
    void Paint(const std::vector<std::string>& rows, int32_t horizon, const vec2f& offset = vec2f(0.0f, 0.0f))
    {
        const int32_t height = static_cast<int32_t>(rows.size());
        const int32_t width = static_cast<int32_t>(rows[0].size());
        world.Create(width, height);
        world.SetHorizonRow(horizon);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                WorldCell* cell = world.GetCell(x, y);
                cell->flags = 0;
                const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                if (c == '#')
                    cell->front = static_cast<int16_t>(Block("rock").id);
                if (c == '*')
                    cell->front = static_cast<int16_t>(Block("snow").id);
                if (c >= '1' && c <= '5')
                    cell->water = static_cast<uint8_t>((1u << (c - '0')) - 1u);
            }
        world.SetScreenSize(800, 600);
        world.SetCameraOffset(offset);
        world.UpdateView();
    }
    // A world of air over rock from the ground row down.
    void Flat(int32_t width, int32_t height, int32_t ground)
    {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < height; ++y)
            rows.push_back(std::string(static_cast<size_t>(width), y >= ground ? '#' : '.'));
        Paint(rows, ground);
    }
    void MoveCamera(const vec2f& offset)
    {
        world.SetCameraOffset(offset);
        world.UpdateView();
    }
    float Cell() const { return static_cast<float>(world.GetCellSize()); }
};
} // namespace weathertest
