// Reading skeleton files: what a valid file gives, and the refusal of malformed or unsafe ones.
#include "tests/Tarnex/skeleton/SkeletonTestSupport.h"

#include "Tarnex/libs/skeleton/Animation.h"
#include "Tarnex/libs/skeleton/SkeletonTimelines.h"
#include "Tarnex/libs/skeleton/Skin.h"

#include <gtest/gtest.h>

using namespace Skel;
using SkelTest::ReadError;
using SkelTest::ReadValid;
using SkelTest::RecordingLoader;

namespace
{
// One of everything the format holds; the default skin is written after another skin.
const char* const kFull = R"({
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "length": 12, "x": 3, "y": 4, "rotation": 30,
     "scaleX": 2, "scaleY": 0.5, "inheritScale": false, "inheritRotation": false},
    {"name": "hand", "parent": "arm", "x": 12}
  ],
  "slots": [
    {"name": "body", "bone": "root", "attachment": "torso"},
    {"name": "glove", "bone": "hand", "color": "ff800040", "attachment": "glove"}
  ],
  "ik": [{"name": "reach", "bones": ["arm", "hand"], "target": "root", "mix": 0.5, "bendPositive": false}],
  "events": [{"name": "clap", "int": 7, "float": 1.5, "string": "loud"}],
  "skins": [
    {"name": "gold", "attachments": [{"slot": "glove", "name": "glove", "path": "gold/glove", "width": 8, "height": 8}]},
    {"name": "default", "attachments": [
      {"slot": "body", "name": "torso", "width": 20, "height": 40, "x": 1, "rotation": 90},
      {"slot": "body", "name": "hitbox", "type": "boundingbox", "vertices": [0, 0, 10, 0, 10, 10]},
      {"slot": "glove", "name": "glove", "type": "mesh", "vertices": [0, 0, 4, 0, 4, 4],
       "uvs": [0, 1, 1, 1, 1, 0], "triangles": [0, 1, 2], "hull": 3},
      {"slot": "glove", "name": "cloth", "type": "skinnedmesh", "path": "cloth/wrap",
       "weights": [[[0, 1, 2, 1]], [[1, 0, 0, 0.25], [2, 0, 0, 0.75]], [[2, 5, 5, 1]]],
       "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2]}
    ]}
  ],
  "animations": [
    {"name": "wave",
     "bones": [{"bone": "arm", "rotate": [{"time": 0, "angle": 10}, {"time": 2, "angle": 40}]}],
     "events": [{"time": 0.5, "name": "clap"}, {"time": 1, "name": "clap", "int": 9, "string": "soft"}]}
  ]
})";
} // namespace

// Reads kFull through a loader that makes attachments without pictures, then checks the result
// record by record. Names in the text turn into indexes on reading: a parent, a slot's bone and
// the bones of an ik constraint are all checked as positions in the bones array (root 0, arm 1,
// hand 2).
TEST(SkeletonReaderTest, FullFileGivesEveryRecord)
{
    RecordingLoader loader;
    SkeletonReader reader(loader);
    const std::shared_ptr<SkeletonData> data = reader.ReadText(kFull);
    // A refused read gives null and leaves its reason in GetError. The ASSERT ends the test here,
    // because the lines below dereference data.
    ASSERT_TRUE(data) << reader.GetError();

    // The counts are asserted before the elements are used, so a short array ends the test instead
    // of being indexed past its end.
    ASSERT_EQ(data->bones.size(), 3u);
    const BoneData& arm = data->bones[1];
    EXPECT_EQ(arm.parent, 0);
    EXPECT_FLOAT_EQ(arm.length, 12);
    EXPECT_FLOAT_EQ(arm.rotation, 30);
    EXPECT_FLOAT_EQ(arm.scaleX, 2);
    EXPECT_FLOAT_EQ(arm.scaleY, 0.5f);
    EXPECT_FALSE(arm.inheritScale);
    EXPECT_FALSE(arm.inheritRotation);
    // The hand gives no inheritScale, so this checks the default, where the arm above checks a
    // value from the file.
    EXPECT_TRUE(data->bones[2].inheritScale);

    ASSERT_EQ(data->slots.size(), 2u);
    EXPECT_EQ(data->slots[1].bone, 2);
    // The colour is two hexadecimal digits each for red, green, blue and alpha, scaled to 0..1. In
    // "ff800040" green is 80, which is 128 of 255, and alpha is 40, which is 64 of 255.
    EXPECT_FLOAT_EQ(data->slots[1].g, 128 / 255.0f);
    EXPECT_FLOAT_EQ(data->slots[1].a, 64 / 255.0f);
    EXPECT_EQ(data->slots[1].attachmentName, "glove");

    ASSERT_EQ(data->ikConstraints.size(), 1u);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(data->ikConstraints[0].bones, (std::vector<int>{1, 2}));
    EXPECT_EQ(data->ikConstraints[0].target, 0);
    EXPECT_FLOAT_EQ(data->ikConstraints[0].mix, 0.5f);
    // The file's true or false becomes a sign: "bendPositive": false is held as -1.
    EXPECT_EQ(data->ikConstraints[0].bendDirection, -1);

    // The default skin comes first, the others after it in file order.
    ASSERT_EQ(data->skins.size(), 2u);
    EXPECT_EQ(data->skins[0]->GetName(), "default");
    // Compares pointers: defaultSkin is the same object as the first skin, not an equal copy.
    EXPECT_EQ(data->skins[0], data->defaultSkin);
    EXPECT_EQ(data->skins[1]->GetName(), "gold");

    // The loader is asked for each attachment with its kind and the picture path (the name
    // when the file gives none).
    ASSERT_EQ(loader.calls.size(), 5u);
    // The loader is called in file order, so the gold skin's glove comes first here although gold
    // ends up second in data->skins. The other four calls are the default skin's torso, hitbox,
    // glove and cloth.
    EXPECT_EQ(loader.calls[0].path, "gold/glove");
    EXPECT_EQ(loader.calls[1].type, AttachmentType::Region);
    EXPECT_EQ(loader.calls[1].path, "torso");
    EXPECT_EQ(loader.calls[2].type, AttachmentType::BoundingBox);
    EXPECT_EQ(loader.calls[3].type, AttachmentType::Mesh);
    EXPECT_EQ(loader.calls[4].type, AttachmentType::SkinnedMesh);
    // Where the file gives a path, the loader still receives the name beside it; the skin files
    // the attachment under the name, as the lookup of "cloth" below shows.
    EXPECT_EQ(loader.calls[4].name, "cloth");
    EXPECT_EQ(loader.calls[4].path, "cloth/wrap");

    const Skin& skin = *data->defaultSkin;
    // Attachments are looked up by slot index and name: body is slot 0 and glove slot 1. A
    // dynamic_cast to a reference throws std::bad_cast on the wrong type, so each of these casts
    // also checks which kind of attachment was made.
    const auto& torso = dynamic_cast<const RegionAttachment&>(*skin.GetAttachment(0, "torso"));
    EXPECT_EQ(torso.path, "torso");
    // Turned 90 degrees and moved 1 right: the bottom-left corner (-10, -20) lies at (21, -10).
    EXPECT_NEAR(torso.offset[0], 21, 1e-4);
    // A turn of 90 degrees takes (x, y) to (-y, x), so the corner (-10, -20) of the 20 by 40
    // region goes to (20, -10), and the attachment's x of 1 makes it (21, -10). The tolerance is
    // there because the cosine of 90 degrees does not come out as exactly 0 in floating point.
    EXPECT_NEAR(torso.offset[1], -10, 1e-4);
    const auto& glove = dynamic_cast<const MeshAttachment&>(*skin.GetAttachment(1, "glove"));
    // The file counts the hull in vertices, the attachment in coordinates: 3 vertices of x and y
    // make 6.
    EXPECT_EQ(glove.hullLength, 6);
    EXPECT_EQ(glove.uvs, glove.regionUVs); // the whole picture: texture coordinates unchanged
    const auto& cloth = dynamic_cast<const SkinnedMeshAttachment&>(*skin.GetAttachment(1, "cloth"));
    // Flat layout, vertex after vertex: the number of bones, then their indexes. Vertex 0 gives 1,
    // 0 (one bone, the root), vertex 1 gives 2, 1, 2 (two bones, arm and hand) and vertex 2 gives
    // 1, 2 (one bone, the hand).
    EXPECT_EQ(cloth.bones, (std::vector<int>{1, 0, 2, 1, 2, 1, 2}));
    // The three vertices have 1 + 2 + 1 = 4 bone influences, each holding x, y and weight: 4 * 3 =
    // 12.
    EXPECT_EQ(cloth.weights.size(), 12u);
    // A deform moves the x and y of each influence and leaves the weight alone: 4 * 2 = 8, not two
    // per vertex, which would be 6.
    EXPECT_EQ(cloth.DeformLength(), 8);

    ASSERT_EQ(data->animations.size(), 1u);
    const Animation& wave = *data->animations[0];
    // The duration is the time of the latest key over the timelines: the arm's rotation ends at 2,
    // the events at 1.
    EXPECT_FLOAT_EQ(wave.GetDuration(), 2);
    const EventTimeline* events = nullptr;
    for (const auto& timeline : wave.GetTimelines())
    {
        // The kind is tested before the static_cast, which checks nothing by itself. The pointer
        // kept from it is not an owner; the timeline belongs to the animation, which data keeps
        // alive.
        if (timeline->GetKind() == TimelineKind::Event)
            events = static_cast<const EventTimeline*>(timeline.get());
    }
    // Still null when the loop met no event timeline.
    ASSERT_TRUE(events);
    ASSERT_EQ(events->GetEvents().size(), 2u);
    // A key takes its event's values unless it gives its own.
    EXPECT_EQ(events->GetEvents()[0].intValue, 7);
    EXPECT_EQ(events->GetEvents()[0].stringValue, "loud");
    EXPECT_EQ(events->GetEvents()[1].intValue, 9);
    // The fallback works value by value: the second key replaces the int and the string but gives
    // no float, so the event's 1.5 stays.
    EXPECT_FLOAT_EQ(events->GetEvents()[1].floatValue, 1.5f);
    EXPECT_EQ(events->GetEvents()[1].stringValue, "soft");
}

// A parent is found by name wherever it stands in the file. The bones keep their file order, and a
// separate order of indexes says how to update them.
TEST(SkeletonReaderTest, BonesMayNameParentsThatComeLater)
{
    const auto data = ReadValid(R"({"bones": [{"name": "hand", "parent": "arm"}, {"name": "arm", "parent": "root"},
                                             {"name": "root"}]})");
    // ReadValid reports a failed read with an EXPECT and still returns the null pointer, so the
    // test has to stop by itself before using it.
    ASSERT_TRUE(data);
    EXPECT_EQ(data->bones[0].parent, 1);
    // Parents are updated before their children: root (2), then arm (1), then hand (0), the
    // reverse of the file order here.
    EXPECT_EQ(data->boneUpdateOrder, (std::vector<int>{2, 1, 0}));
}

// A null attachment from the loader has two meanings, told apart by the error text: with an error
// the whole read fails, without one the read goes on and that attachment is left out.
TEST(SkeletonReaderTest, LoaderErrorStopsTheReadAndNullLeavesTheAttachmentOut)
{
    const std::string json = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
        "skins": [{"name": "default", "attachments": [{"slot": "s", "name": "a", "width": 1, "height": 1},
                                                        {"slot": "s", "name": "b", "width": 1, "height": 1}]}]})";
    RecordingLoader failing;
    // The attachments give no path, so their names serve as paths and "b" picks the second one.
    // The failure thus comes after "a" has already been loaded.
    failing.failPath = "b";
    SkeletonReader failingReader(failing);
    EXPECT_FALSE(failingReader.ReadText(json));
    // Looks for the loader's own message inside the reader's error, whatever text the reader puts
    // around it.
    EXPECT_NE(failingReader.GetError().find("cannot load picture b"), std::string::npos) << failingReader.GetError();

    RecordingLoader skipping;
    skipping.skipPath = "a";
    SkeletonReader skippingReader(skipping);
    const auto data = skippingReader.ReadText(json);
    ASSERT_TRUE(data) << skippingReader.GetError();
    EXPECT_FALSE(data->defaultSkin->GetAttachment(0, "a"));
    EXPECT_TRUE(data->defaultSkin->GetAttachment(0, "b"));
}

TEST(SkeletonReaderTest, ReadFileGoesThroughTheFileCallbackAndNamesThePath)
{
    RecordingLoader loader;
    SkeletonReader reader(loader);
    std::string asked;
    // Stands in for the file system: it fills contents and returns true for one path, and returns
    // false for others, which is how a file that cannot be read is reported.
    const FileReader files = [&](const std::string& path, std::string& contents) {
        asked = path;
        if (path != "hero/hero.json")
            return false;
        contents = R"({"bones": [{"name": "root", "x": "left"}]})";
        return true;
    };
    EXPECT_FALSE(reader.ReadFile("hero/hero.json", files));
    EXPECT_EQ(asked, "hero/hero.json");
    // rfind with position 0 can match only at the very start, so this checks that the error begins
    // with the path, followed by the bone and the field at fault.
    EXPECT_EQ(reader.GetError().rfind("hero/hero.json: bone 'root' x", 0), 0u) << reader.GetError();
    EXPECT_FALSE(reader.ReadFile("missing.json", files));
    // The same reader is used again, and the exact comparison shows that the second error replaces
    // the first instead of being added to it.
    EXPECT_EQ(reader.GetError(), "cannot read missing.json");
}

namespace
{
struct BadFile
{
    const char* what;
    std::string json;
    const char* error; // a part of the error text
};

// A bone, a slot on it and a default skin around the attachments given.
std::string WithAttachment(const std::string& attachment)
{
    // The argument is pasted inside the array's brackets, so it may hold several attachments
    // separated by commas. There are two bones, which makes 2 the first bone index out of range
    // for a weight.
    return R"({"bones": [{"name": "root"}, {"name": "b"}], "slots": [{"name": "s", "bone": "root"}],
              "skins": [{"name": "default", "attachments": [)" +
           attachment + "]}]}";
}

// Two bones, a slot and a mesh, and one animation with the given body.
std::string WithAnimation(const std::string& body)
{
    // The body is pasted after the animation's name, so it must be one or more "key": value
    // members. The cases lean on these numbers: mesh m sits on slot s and not on t, and has 3
    // vertices, 6 coordinates, so a deform of 3 values from offset 4 would end at 7. Slot t is
    // last in the draw order, so an offset of 1 takes it outside.
    return R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root"}],
              "slots": [{"name": "s", "bone": "root"}, {"name": "t", "bone": "b"}],
              "events": [{"name": "e"}],
              "skins": [{"name": "default", "attachments": [{"slot": "s", "name": "m", "type": "mesh",
                 "vertices": [0, 0, 1, 0, 1, 1], "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2]}]}],
              "animations": [{"name": "a", )" +
           body + "}]}";
}

// Balanced brackets, Nested(2) being "[[]]", so the text is well-formed JSON and its depth is what
// gets refused. The depth must not be negative: the cast would turn it into a huge size.
std::string Nested(int depth)
{
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}
} // namespace

// Each case must be refused with an error that contains the expected words, so a file turned down
// for a different reason fails the test too.
TEST(SkeletonReaderTest, RefusesMalformedAndUnsafeFiles)
{
    // Several cases sit just past a limit: a mesh of 3 vertices is given triangle index 3 where 2
    // is the last, or a hull of 4. When changing a helper's skeleton, check that these numbers
    // still lie outside.
    const BadFile cases[] = {
        {"not json", "{\"bones\": [", "not valid JSON"},
        {"not an object", "[]", "expected an object"},
        {"nested too deep", Nested(100), "nested deeper"},
        {"bone without name", R"({"bones": [{"x": 1}]})", "missing 'name'"},
        {"bone name twice", R"({"bones": [{"name": "a"}, {"name": "a"}]})", "used twice"},
        {"missing parent", R"({"bones": [{"name": "a", "parent": "ghost"}]})", "bone 'ghost' not found"},
        {"parent cycle", R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}]})", "cycle"},
        {"own parent", R"({"bones": [{"name": "a", "parent": "a"}]})", "cycle"},
        {"huge number", R"({"bones": [{"name": "a", "x": 1e7}]})", "number outside"},
        {"overflowing number", R"({"bones": [{"name": "a", "y": 1e999}]})", ""},
        {"text for a number", R"({"bones": [{"name": "a", "rotation": "90"}]})", "expected a number"},
        {"negative length", R"({"bones": [{"name": "a", "length": -1}]})", "number outside"},
        {"slot on missing bone", R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "b"}]})", "not found"},
        {"bad colour", R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": "ffzz00ff"}]})",
         "hexadecimal"},
        {"ik child not a child", R"({"bones": [{"name": "a"}, {"name": "b"}, {"name": "t"}],
             "ik": [{"name": "k", "bones": ["a", "b"], "target": "t"}]})",
         "child of the first"},
        {"ik bone is its target", R"({"bones": [{"name": "a"}], "ik": [{"name": "k", "bones": ["a"], "target": "a"}]})",
         "own target"},
        {"ik three bones",
         R"({"bones": [{"name": "a"}], "ik": [{"name": "k", "bones": ["a", "a", "a"], "target": "a"}]})", "one bone"},
        {"attachment on missing slot", WithAttachment(R"({"slot": "x", "name": "a", "width": 1, "height": 1})"),
         "slot 'x'"},
        {"path climbing out",
         WithAttachment(R"({"slot": "s", "name": "a", "path": "../../etc/passwd", "width": 1, "height": 1})"),
         "relative path"},
        {"absolute path", WithAttachment(R"({"slot": "s", "name": "/etc/passwd", "width": 1, "height": 1})"),
         "relative path"},
        {"drive path", WithAttachment(R"({"slot": "s", "name": "a", "path": "C:\\pics\\a", "width": 1, "height": 1})"),
         "relative path"},
        {"region without size", WithAttachment(R"({"slot": "s", "name": "a"})"), "missing 'width'"},
        {"attachment twice", WithAttachment(R"({"slot": "s", "name": "a", "width": 1, "height": 1},
                                             {"slot": "s", "name": "a", "width": 2, "height": 2})"),
         "twice"},
        {"unknown kind", WithAttachment(R"({"slot": "s", "name": "a", "type": "sprite"})"), "unknown attachment type"},
        {"uvs count", WithAttachment(R"({"slot": "s", "name": "a", "type": "mesh", "vertices": [0, 0, 1, 0, 1, 1],
             "uvs": [0, 0, 1, 0], "triangles": [0, 1, 2]})"),
         "uvs must hold"},
        {"triangle index", WithAttachment(R"({"slot": "s", "name": "a", "type": "mesh", "vertices": [0, 0, 1, 0, 1, 1],
             "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 3]})"),
         "whole number outside"},
        {"partial triangle",
         WithAttachment(R"({"slot": "s", "name": "a", "type": "mesh", "vertices": [0, 0, 1, 0, 1, 1],
             "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1]})"),
         "three vertex indexes"},
        {"hull too long", WithAttachment(R"({"slot": "s", "name": "a", "type": "mesh", "vertices": [0, 0, 1, 0, 1, 1],
             "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2], "hull": 4})"),
         "hull"},
        {"odd vertices",
         WithAttachment(R"({"slot": "s", "name": "a", "type": "boundingbox", "vertices": [0, 0, 1, 0, 1]})"),
         "three corners"},
        {"weight bone index", WithAttachment(R"({"slot": "s", "name": "a", "type": "skinnedmesh",
             "weights": [[[0, 0, 0, 1]], [[2, 0, 0, 1]], [[1, 0, 0, 1]]], "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2]})"),
         "whole number outside"},
        {"weight shape", WithAttachment(R"({"slot": "s", "name": "a", "type": "skinnedmesh",
             "weights": [[[0, 0, 0]], [[1, 0, 0, 1]], [[1, 0, 0, 1]]], "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2]})"),
         "[bone, x, y, weight]"},
        {"keys out of order", WithAnimation(R"("bones": [{"bone": "b", "rotate": [{"time": 1}, {"time": 0.5}]}])"),
         "time order"},
        {"key without time", WithAnimation(R"("bones": [{"bone": "b", "translate": [{"x": 1}]}])"), "missing 'time'"},
        {"negative time", WithAnimation(R"("bones": [{"bone": "b", "scale": [{"time": -1}]}])"), "number outside"},
        {"curve leaving 0..1",
         WithAnimation(R"("bones": [{"bone": "b", "rotate": [{"time": 0, "curve": [1.5, 0, 0.5, 1]}]}])"),
         "number outside"},
        {"unknown curve", WithAnimation(R"("bones": [{"bone": "b", "rotate": [{"time": 0, "curve": "smooth"}]}])"),
         "curve"},
        {"animated missing bone", WithAnimation(R"("bones": [{"bone": "x", "rotate": [{"time": 0}]}])"),
         "bone 'x' not found"},
        {"animated missing slot",
         WithAnimation(R"("slots": [{"slot": "x", "color": [{"time": 0, "color": "ffffffff"}]}])"),
         "slot 'x' not found"},
        {"deform too long", WithAnimation(R"("deform": [{"skin": "default", "slot": "s", "attachment": "m",
             "keys": [{"time": 0, "offset": 4, "vertices": [1, 1, 1]}]}])"),
         "reach past"},
        {"deform of a missing mesh", WithAnimation(R"("deform": [{"skin": "default", "slot": "t", "attachment": "m",
             "keys": [{"time": 0}]}])"),
         "no such attachment"},
        {"draw order offset outside",
         WithAnimation(R"("drawOrder": [{"time": 0, "offsets": [{"slot": "t", "offset": 1}]}])"),
         "outside the draw order"},
        {"draw order slot twice", WithAnimation(R"("drawOrder": [{"time": 0, "offsets": [{"slot": "s", "offset": 1},
             {"slot": "s", "offset": 0}]}])"),
         "each once"},
        {"unknown event", WithAnimation(R"("events": [{"time": 0, "name": "x"}])"), "event 'x' not found"},
        {"animation name twice", R"({"animations": [{"name": "a"}, {"name": "a"}]})", "used twice"},
    };
    for (const BadFile& bad : cases)
    {
        // Adds the case's name to failures reported until the end of this pass, those raised
        // inside ReadError included.
        SCOPED_TRACE(bad.what);
        // ReadError makes a new loader and reader for each call, so no error text carries over
        // from one case to the next.
        const std::string error = ReadError(bad.json);
        // An EXPECT and not an ASSERT, so one failing case does not hide the ones after it.
        EXPECT_NE(error.find(bad.error), std::string::npos) << error;
    }
}

TEST(SkeletonReaderTest, RefusesDataThatWouldGrowFarBeyondItsText)
{
    // A mesh of 4096 vertices deformed by 1024 keys that give no vertices: a short text that
    // would expand into millions of floats.
    std::string vertices, uvs;
    // Both arrays get 4096 pairs, because the uvs have to match the vertices in number or the file
    // would be refused for that instead. The first pair goes without a comma.
    for (int i = 0; i < 4096; ++i)
    {
        vertices += (i ? "," : "") + std::string("0,0");
        uvs += (i ? "," : "") + std::string("0,0");
    }
    std::string keys;
    // The times rise from 0 to 1023, which keeps the rule on time order satisfied.
    for (int i = 0; i < 1024; ++i)
        keys += (i ? "," : "") + std::string(R"({"time":)") + std::to_string(i) + "}";
    const std::string json = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
        "skins": [{"name": "default", "attachments": [{"slot": "s", "name": "m", "type": "mesh",
          "vertices": [)" + vertices +
                             R"(], "uvs": [)" + uvs + R"(], "triangles": [0, 1, 2]}]}],
        "animations": [{"name": "a", "deform": [{"skin": "default", "slot": "s", "attachment": "m", "keys": [)" +
                             keys + "]}]}]}";
    // Expanded, the keys would take 1024 * 4096 * 2 = 8,388,608 floats, from a text of about
    // 46,000 characters. The rest of the file is well-formed, so the expected refusal is the one
    // about size.
    EXPECT_NE(ReadError(json).find("too large"), std::string::npos);
}
