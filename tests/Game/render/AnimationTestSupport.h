// Shared fixture of the frame animation and sprite tests: the recording image engine as the engine,
// in a working folder of its own (data files are real files there), with pictures it knows by name and
// the zoom back at its start value afterwards.
#pragma once

#include "Source/Game/render/Animation.h"
#include "Source/Game/render/Scale.h"
#include "framework/engBaseObject.h"
#include "framework/engXml.h"
#include "tests/Game/render/RecordingRenderEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class AnimationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
    }
    void TearDown() override
    {
        Scale::ReleaseInstance();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }

    // A picture that exists as "name.png" and makes an image of the size.
    void Picture(const std::u16string& name, int width, int height)
    {
        engine.AddPicture(name, width, height);
        engine.existing.insert(name + u".png");
    }
    // The live zoom.
    static void SetZoom(float zoom)
    {
        Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, zoom);
        Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    }

    // A new animation read from the text of one "ani" element.
    static Ref<Animation> MakeAnimation(const std::string& text, bool preview = false)
    {
        engXml document;
        EXPECT_TRUE(document.Parse(text.c_str())) << text;
        Ref<Animation> animation(new Animation());
        animation->Load(document.GetRoot(), preview);
        return animation;
    }

    testsupport::TempDir dir;
    RecordingRenderEngine engine;

private:
    std::filesystem::path m_previous;
};
