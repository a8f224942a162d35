// What the scenery tests share (background layers, parallax, borders): the recording engine's
// quads read back as numbers, pictures the engine knows by name, and XML elements from text.
#pragma once

#include "tests/Game/render/RenderTestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace scenerytest
{
// One drawn quad: corners top-left, top-right, bottom-right, bottom-left (before rotation they
// are the rectangle's), texture coordinates and packed colours.
struct Quad
{
    int image = -1;
    float x[4]{}, y[4]{}, u[4]{}, v[4]{};
    unsigned colour[4]{};

    float Left() const { return std::min(std::min(x[0], x[1]), std::min(x[2], x[3])); }
    float Top() const { return std::min(std::min(y[0], y[1]), std::min(y[2], y[3])); }
    float Width() const { return std::max(std::max(x[0], x[1]), std::max(x[2], x[3])) - Left(); }
    float Height() const { return std::max(std::max(y[0], y[1]), std::max(y[2], y[3])) - Top(); }
    unsigned Alpha() const { return colour[0] >> 24; }
};

// The textured, coloured quads among the calls, in order.
inline std::vector<Quad> Quads(const std::vector<std::string>& calls)
{
    std::vector<Quad> out;
    for (const std::string& call : calls)
    {
        std::istringstream in(call);
        std::string name;
        in >> name;
        if (name != "DrawQuadTexturedColored")
            continue;
        Quad q;
        in >> q.image;
        for (int i = 0; i < 4; ++i)
            in >> q.x[i] >> q.y[i] >> q.u[i] >> q.v[i];
        std::string bar;
        in >> bar;
        for (int i = 0; i < 4; ++i)
            in >> std::hex >> q.colour[i];
        out.push_back(q);
    }
    return out;
}

// An element parsed from text; the document lives as long as the handle.
struct Element
{
    explicit Element(const char* text)
    {
        document = std::make_unique<TiXmlDocument>();
        document->Parse(text);
        EXPECT_FALSE(document->Error()) << text;
    }
    const TiXmlElement* Get() const { return document->RootElement(); }
    std::unique_ptr<TiXmlDocument> document;
};

class SceneryTest : public rendertest::RenderTest
{
protected:
    // A picture that exists as "name.png" and makes an image of the size.
    void Picture(const std::u16string& name, int width, int height)
    {
        engine.AddPicture(name, width, height);
        engine.existing.insert(name + u".png");
    }
};
} // namespace scenerytest
