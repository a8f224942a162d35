// Shared pieces of the skeleton tests: the image fixture with helpers that write skeleton files
// and pictures into the working folder, and a small hand-made skeleton.
#pragma once

#include "framework/engSpineInstance.h"
#include "framework/engSpineSkeletonData.h"
#include "tests/framework/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace spinetest
{
// "hero": a root with an arm turned up (90 degrees) and a hand at the arm's end; a 20 × 10
// region "head" on the root 5 above it, a mesh "cape" on the arm and a skinned mesh "tail" half
// on the root and half on the arm; a bounding box. The skin "big" has a larger head. "wave" turns
// the arm by -90 over one second (linear) and back; "drop" moves the root down 10 in half a second.
inline const char* const kHero = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "rotation": 90, "length": 10},
            {"name": "hand", "parent": "arm", "x": 10}],
  "slots": [{"name": "head", "bone": "root", "color": "ff808080", "attachment": "head"},
            {"name": "cape", "bone": "arm", "attachment": "cape"},
            {"name": "tail", "bone": "root", "attachment": "tail"},
            {"name": "hit", "bone": "root", "attachment": "hit"}],
  "skins": [
    {"name": "default", "attachments": [
      {"slot": "head", "name": "head", "y": 5, "width": 20, "height": 10},
      {"slot": "cape", "name": "cape", "type": "mesh", "vertices": [0, 0, 10, 0, 10, 4],
       "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2]},
      {"slot": "tail", "name": "tail", "type": "skinnedmesh",
       "weights": [[[0, 10, 0, 1]], [[0, 20, 0, 0.5], [1, 0, -20, 0.5]], [[1, 4, -20, 1]]],
       "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2]},
      {"slot": "hit", "name": "hit", "type": "boundingbox", "vertices": [0, 0, 1, 0, 1, 1]}]},
    {"name": "big", "attachments": [{"slot": "head", "name": "head", "y": 5, "width": 40, "height": 20}]}],
  "animations": [
    {"name": "wave", "bones": [{"bone": "arm", "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": -90},
                                                          {"time": 2, "angle": 0}]}]},
    {"name": "drop", "bones": [{"bone": "root", "translate": [{"time": 0, "y": 0}, {"time": 0.5, "y": -10}]}]}]
})";
} // namespace spinetest

// Runs in a fresh working folder over the image engine double; the files written are real files.
class SpineFixture : public ImageFixture
{
protected:
    void WriteFile(const std::string& path, const std::string& text) { work.Dir().Write(path, text); }
    // A picture the engine can load: the file exists and the engine knows its size.
    void WritePicture(const std::string& name, int width, int height)
    {
        WriteFile(name + ".png", "picture");
        engine.AddPicture(Utf8ToWideString(name), width, height);
    }
    // The hero skeleton under name (a path without extension) with its pictures in folder.
    void WriteHero(const std::string& name, const std::string& folder)
    {
        WriteFile(name + ".json", spinetest::kHero);
        WritePicture(folder + "/head", 32, 16);
        WritePicture(folder + "/cape", 8, 8);
        WritePicture(folder + "/tail", 8, 8);
    }
    // A loaded skeleton data of that name, with a new instance of it.
    std::unique_ptr<engSpineInstance> HeroInstance(engSpineSkeletonData& data, const std::string& name = "hero/hero")
    {
        WriteHero(name, engSpineSkeletonData::PictureFolder(name));
        data.Load(name);
        return std::unique_ptr<engSpineInstance>(data.CreateInstance());
    }
    // The lines heard at the level that begin with the text.
    int HeardStarting(int32_t level, const std::u16string& text) const
    {
        int n = 0;
        for (const auto& [lineLevel, line] : heard.lines)
            n += lineLevel == level && line.rfind(text, 0) == 0 ? 1 : 0;
        return n;
    }
    bool HeardText(int32_t level, const std::u16string& text) const
    {
        for (const auto& [lineLevel, line] : heard.lines)
            if (lineLevel == level && line == text)
                return true;
        return false;
    }
};
