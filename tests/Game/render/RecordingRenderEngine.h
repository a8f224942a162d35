// An engine double for the draw layers' tests: the image engine of the framework's tests (known
// picture sizes, every drawing call written as one line of text), whose quads are written with
// seven significant digits and, for the per-corner coloured ones, their colours in hexadecimal:
//   "DrawQuadTexturedColored 2 x y u v ... | FF102030 ..." (corners top-left, top-right,
//   bottom-right, bottom-left).
// A batch of triangles that pairs up into quads, as the layers send them, is written quad by quad
// in the same form, as the engine's coloured quad call would have drawn it (the same two
// triangles); the batches are counted. It also counts the texture-size questions it answers.
#pragma once

#include "framework/engBaseObject.h"
#include "tests/framework/FakeImageEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

class RecordingRenderEngine : public FakeImageEngine
{
public:
    // An image of the given size, as a picture loaded from a file would be.
    int Texture(int width, int height) { return CreateImage(CreateImageData(width, height), 0); }

    bool GetImageSize(int id, int* width, int* height) override
    {
        ++sizeQueries;
        return FakeImageEngine::GetImageSize(id, width, height);
    }
    void DrawQuad(const float* xs, const float* ys) override
    {
        Line("DrawQuad", -1, xs, ys, nullptr, nullptr, nullptr);
    }
    void DrawQuadTextured(const float* xs, const float* ys, int image, const float* us, const float* vs) override
    {
        Line("DrawQuadTextured", image, xs, ys, us, vs, nullptr);
    }
    void DrawQuadColored(const float* xs, const float* ys, const uint32_t* colors) override
    {
        Line("DrawQuadColored", -1, xs, ys, nullptr, nullptr, colors);
    }
    void DrawQuadTexturedColored(const float* xs, const float* ys, int image, const float* us, const float* vs,
                                 const uint32_t* colors) override
    {
        Line("DrawQuadTexturedColored", image, xs, ys, us, vs, colors);
    }

    void DrawBatchIndexed(int image, int kind, const BatchVertex* v, int vertexCount, const uint16_t* indices,
                          uint16_t count) override
    {
        ++batches;
        // Quads: four vertices each, and per quad the triangles (0, 1, 3) and (3, 1, 2).
        static const int kPattern[6] = {0, 1, 3, 3, 1, 2};
        bool quads = kind == 3 && count % 2 == 0 && vertexCount == count * 2;
        for (int t = 0; quads && t < count * 3; ++t)
            quads = indices[t] == (t / 6) * 4 + kPattern[t % 6];
        if (!quads)
        {
            calls.push_back("DrawBatchIndexed (not quads)");
            return;
        }
        for (int q = 0; q < count / 2; ++q)
        {
            const BatchVertex* c = v + q * 4;
            const float xs[4] = {c[0].x, c[1].x, c[2].x, c[3].x}, ys[4] = {c[0].y, c[1].y, c[2].y, c[3].y};
            const float us[4] = {c[0].u, c[1].u, c[2].u, c[3].u}, vs[4] = {c[0].v, c[1].v, c[2].v, c[3].v};
            const uint32_t colours[4] = {c[0].color, c[1].color, c[2].color, c[3].color};
            if (image < 0)
                Line("DrawQuadColored", -1, xs, ys, nullptr, nullptr, colours);
            else
                Line("DrawQuadTexturedColored", image, xs, ys, us, vs, colours);
        }
    }

    int sizeQueries = 0;
    int batches = 0;

private:
    void Line(const char* name, int image, const float* xs, const float* ys, const float* us, const float* vs,
              const uint32_t* colors)
    {
        std::string line = name;
        char text[64];
        if (us)
        {
            std::snprintf(text, sizeof text, " %d", image);
            line += text;
        }
        for (int i = 0; i < 4; ++i)
        {
            std::snprintf(text, sizeof text, " %.7g %.7g", double(xs[i]), double(ys[i]));
            line += text;
            if (us)
            {
                std::snprintf(text, sizeof text, " %.7g %.7g", double(us[i]), double(vs[i]));
                line += text;
            }
        }
        if (colors)
        {
            std::snprintf(text, sizeof text, " | %08X %08X %08X %08X", unsigned(colors[0]), unsigned(colors[1]),
                          unsigned(colors[2]), unsigned(colors[3]));
            line += text;
        }
        calls.push_back(line);
    }
};

// Points the framework at a recording engine for the length of a test.
class RecordingEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { engSetEngine(&engine); }
    void TearDown() override { engSetEngine(nullptr); }

    RecordingRenderEngine engine;
};
