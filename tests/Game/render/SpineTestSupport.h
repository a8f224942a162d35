// Shared fixture of the skeletal-animation tests: the recording image engine in a working folder of
// its own, a small figure skeleton written there ("spine/figure/figure.json", its pictures known to
// the engine), and helpers that make resources and instances of it.
#pragma once

#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "framework/engXml.h"
#include "tests/Game/render/RecordingRenderEngine.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace spinetest
{
// A figure of four bones: a body with an arm (region pictures), a cloak mesh, a hit box, a hat
// slot that shows nothing, and a shield slot for attached skeletons. "walk" (1 s) moves the body
// and fires "step" at 0 and 0.5 s; "attack" (0.6 s) fires "attack" at 0.4 s; "idle" lasts 2 s.
inline const char* const kFigureJson = R"({
  "bones": [
    {"name": "root"},
    {"name": "body", "parent": "root", "y": 10},
    {"name": "arm", "parent": "body", "x": 6, "y": 2, "rotation": 30},
    {"name": "head", "parent": "body", "y": 8}
  ],
  "slots": [
    {"name": "body", "bone": "body", "attachment": "body"},
    {"name": "cloak", "bone": "body", "attachment": "cloak"},
    {"name": "arm", "bone": "arm", "attachment": "arm"},
    {"name": "hit", "bone": "root", "attachment": "hit"},
    {"name": "Shield", "bone": "arm"},
    {"name": "hat", "bone": "head"}
  ],
  "events": [{"name": "step"}, {"name": "attack"}],
  "skins": [
    {"name": "default", "attachments": [
      {"slot": "body", "name": "body", "width": 20, "height": 10},
      {"slot": "arm", "name": "arm", "width": 4, "height": 8},
      {"slot": "cloak", "name": "cloak", "type": "mesh", "vertices": [0, 0, 10, 0, 10, -10, 0, -10],
       "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "triangles": [0, 1, 2, 0, 2, 3], "hull": 4},
      {"slot": "hit", "name": "hit", "type": "boundingbox", "vertices": [0, 0, 5, 0, 5, 5]}
    ]},
    {"name": "red", "attachments": [
      {"slot": "body", "name": "body", "path": "body_red", "width": 20, "height": 10},
      {"slot": "hit", "name": "hit", "type": "boundingbox", "vertices": [0, 0, 5, 0, 5, 5]}
    ]}
  ],
  "animations": [
    {"name": "walk", "bones": [{"bone": "body", "translate": [{"time": 0, "x": 0}, {"time": 1, "x": 30}]}],
     "events": [{"time": 0, "name": "step"}, {"time": 0.5, "name": "step"}]},
    {"name": "attack", "bones": [{"bone": "arm", "rotate": [{"time": 0, "angle": 0}, {"time": 0.6, "angle": 40}]}],
     "events": [{"time": 0.4, "name": "attack"}]},
    {"name": "idle", "bones": [{"bone": "root", "rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": 0}]}]}
  ]
})";

// The recording engine that also keeps every textured quad (in the drawing colour of the moment)
// and every coloured textured triangle as shapes.
class SpineRecordingEngine : public RecordingRenderEngine
{
public:
    struct Shape
    {
        int image = -1;
        std::vector<vec2f> corners;
        // One per corner, 0xAARRGGBB.
        std::vector<uint32_t> colours;

        vec2f Centre() const
        {
            vec2f sum(0.0f, 0.0f);
            for (const vec2f& c : corners)
                sum = sum + c;
            return vec2f(sum.x / static_cast<float>(corners.size()), sum.y / static_cast<float>(corners.size()));
        }
    };

    void DrawQuadTextured(const float* xs, const float* ys, int image, const float* us, const float* vs) override
    {
        RecordingRenderEngine::DrawQuadTextured(xs, ys, image, us, vs);
        const uint32_t packed =
            (uint32_t(color[3]) << 24) | (uint32_t(color[0]) << 16) | (uint32_t(color[1]) << 8) | color[2];
        Shape shape{image, {}, {packed, packed, packed, packed}};
        for (int i = 0; i < 4; ++i)
            shape.corners.emplace_back(xs[i], ys[i]);
        shapes.push_back(shape);
    }
    void DrawTriangleTexturedColored(const float* xs, const float* ys, int image, const float*, const float*,
                                     const uint32_t* colors) override
    {
        Shape shape{image, {}, {colors[0], colors[1], colors[2]}};
        for (int i = 0; i < 3; ++i)
            shape.corners.emplace_back(xs[i], ys[i]);
        shapes.push_back(shape);
    }

    std::vector<Shape> shapes;
};

class SpineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        dir.Write("spine/figure/figure.json", kFigureJson);
        for (const char16_t* name : {u"spine/figure/body", u"spine/figure/arm", u"spine/figure/cloak",
                                     u"spine/figure/body_red", u"gfx/equip/gold"})
            Picture(name, 32, 16);
        // The log speaks only while an application exists.
        app = std::make_unique<RecordingApp>();
        engLog::Instance()->AddListener(&log);
    }
    void TearDown() override
    {
        engLog::Instance()->RemoveListener(&log);
        app.reset();
        SpineAnimator::ReleaseInstance();
        Scale::ReleaseInstance();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }

    void Picture(const std::u16string& name, int width, int height)
    {
        engine.AddPicture(name, width, height);
        engine.existing.insert(name + u".png");
    }

    // A resource read from the text of one catalogue element.
    static Ref<SpineAnimation> Resource(const std::string& element)
    {
        engXml document;
        EXPECT_TRUE(document.Parse(element.c_str())) << element;
        Ref<SpineAnimation> resource(new SpineAnimation());
        resource->LoadFromXml(document.GetRoot().Element());
        return resource;
    }
    static Ref<SpineAnimation> Figure(const std::string& inner = "", const std::string& attributes = "")
    {
        return Resource(R"(<figure path="spine/figure" json="figure.json" )" + attributes + ">" + inner + "</figure>");
    }
    // An instance that updates without adapters.
    static Ref<SpineAnimationEntity> Instance(SpineAnimation* resource)
    {
        Ref<SpineAnimationEntity> entity(new SpineAnimationEntity(resource));
        entity->SetAlwaysUpdate(true);
        return entity;
    }
    // The events delivered by count updates of dt seconds, "-" for an update without one.
    static std::vector<std::string> Events(SpineAnimationEntity& entity, int count, float dt)
    {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
        {
            entity.Update(dt, false);
            out.emplace_back(entity.GetCurrentEvent().empty() ? "-" : entity.GetCurrentEvent().c_str());
        }
        return out;
    }

    testsupport::TempDir dir;
    SpineRecordingEngine engine;
    std::unique_ptr<RecordingApp> app;
    LogCollector log;

private:
    std::filesystem::path m_previous;
};
} // namespace spinetest
