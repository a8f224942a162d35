// The data a skeleton read gives, pinned as a digest of every field and of the poses each
// animation gives: the shipped skeletons and texts that exercise the JSON grammar's corners must
// keep giving exactly the same data, and malformed texts exactly the same errors. The digests
// were taken from the reader as it stood when its document was replaced; a change to one of the
// listed content files changes its digest, which is then taken again after looking at the file.
#include "tests/Tarnex/skeleton/SkeletonTestSupport.h"

#include "Tarnex/libs/skeleton/Animation.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "Tarnex/libs/skeleton/WorldVertices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Reduces a parsed skeleton to one 64-bit number and compares it with a recorded one; for
// malformed input it compares the error text instead. DigestSkeleton creates one ReadDigest and
// walks the data in a fixed order, handing skin attachments to DigestAttachment and animations to
// DigestPoses, which feed the same object. The running hash depends on the order as well as on the
// values, so adding, dropping or moving a digest call changes the recorded numbers of the
// skeletons that reach it. The two tests are tables of cases, one run through DigestSkeleton and
// the other through the reader's error message.
class ReadDigest
{
public:
    // This is the 64-bit FNV-1a step: xor in a byte, then multiply, with unsigned overflow
    // wrapping modulo 2^64. Because the multiplication comes after each xor, the same bytes in
    // another order give another value. A size of 0 leaves the hash as it was, which is why the
    // variable-length helpers write a count first.
    void Bytes(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            m_value = (m_value ^ bytes[i]) * 1099511628211ull;
    }
    // The parameter widens the argument to eight bytes, so an int, an enum value or a size of the
    // same value hashes alike whatever its original width.
    void Int(int64_t value) { Bytes(&value, sizeof value); }
    // Hashes the bit pattern, with no tolerance: a difference in the last bit shows, and so does 0
    // against -0, though the two compare equal.
    void Float(float value) { Bytes(&value, sizeof value); }
    void Text(std::string_view text)
    {
        // The length keeps neighbouring texts apart. Without it "ab" then "c" would hash the same
        // bytes as "a" then "bc"; with it the sequences are 2ab1c and 1a2bc.
        Int(static_cast<int64_t>(text.size()));
        Bytes(text.data(), text.size());
    }
    // A template so that any container with size() and elements convertible to float can be
    // passed. The count goes first for the same reason as in Text: values can't slide from one
    // list into the next unnoticed.
    template <typename T>
    void Floats(const T& values)
    {
        Int(static_cast<int64_t>(values.size()));
        for (const float value : values)
            Float(value);
    }
    // Elements are hashed one by one through Int rather than as a block, so each takes eight bytes
    // and negative values are sign-extended.
    void Ints(const std::vector<int>& values)
    {
        Int(static_cast<int64_t>(values.size()));
        for (const int value : values)
            Int(value);
    }
    uint64_t Value() const { return m_value; }

private:
    // The start value must not be zero: from 0 a zero byte would give (0 ^ 0) * prime = 0, and
    // leading zero bytes would leave no trace. The state is never reset, so a separate digest
    // needs a new object.
    uint64_t m_value = 14695981039346656037ull;
};

// The checks below are separate ifs, not an else chain, so an object that is a TexturedMesh and
// also a MeshAttachment or SkinnedMeshAttachment adds both its shared and its own fields. Type and
// name go in first, so a kind that matches none of the casts still leaves a mark.
void DigestAttachment(ReadDigest& digest, const Skel::Attachment& attachment)
{
    digest.Int(static_cast<int>(attachment.GetType()));
    digest.Text(attachment.GetName());
    if (const auto* region = dynamic_cast<const Skel::RegionAttachment*>(&attachment))
    {
        digest.Text(region->path);
        // A fixed number of values needs no count, but their order is part of the digest: swapping
        // two names in this list changes the result wherever the two values differ.
        for (const float value : {region->x, region->y, region->rotation, region->scaleX, region->scaleY, region->width,
                                  region->height, region->r, region->g, region->b, region->a})
            digest.Float(value);
        digest.Floats(region->offset);
    }
    if (const auto* box = dynamic_cast<const Skel::BoundingBoxAttachment*>(&attachment))
        digest.Floats(box->vertices);
    if (const auto* mesh = dynamic_cast<const Skel::TexturedMesh*>(&attachment))
    {
        digest.Text(mesh->path);
        digest.Floats(mesh->regionUVs);
        digest.Floats(mesh->uvs);
        digest.Ints(mesh->triangles);
        digest.Int(mesh->hullLength);
        digest.Ints(mesh->edges);
        for (const float value : {mesh->width, mesh->height, mesh->r, mesh->g, mesh->b, mesh->a})
            digest.Float(value);
    }
    if (const auto* mesh = dynamic_cast<const Skel::MeshAttachment*>(&attachment))
        digest.Floats(mesh->vertices);
    if (const auto* mesh = dynamic_cast<const Skel::SkinnedMeshAttachment*>(&attachment))
    {
        digest.Ints(mesh->bones);
        digest.Floats(mesh->weights);
    }
}

// The timelines keep their keys to themselves: each animation is digested by the poses it gives
// at a spread of times, with the events it passes.
void DigestPoses(ReadDigest& digest, const std::shared_ptr<Skel::SkeletonData>& data, const Skel::Animation& animation)
{
    // A new skeleton for each animation keeps one animation's final pose out of the next one's
    // digest. Within the loop the same skeleton is carried from step to step, so what an earlier
    // step set and a later one leaves alone is still seen.
    Skel::Skeleton skeleton(data);
    std::vector<float> vertices;
    std::vector<const Skel::Event*> events;
    // The first interval passed to Apply runs from -1 to 0, so its start lies before a key at time
    // 0.
    float last = -1;
    for (int step = 0; step <= 8; ++step)
    {
        // Nine samples, at eighths of the duration plus a growing shift of 0.01 a step. For a
        // duration of 1 they are 0, 0.135, 0.26 and so on up to 1.08, so the last one lies past
        // the end. With a duration of 0 the times still advance, from 0 to 0.08.
        const float time = animation.GetDuration() * static_cast<float>(step) / 8.0f + 0.01f * static_cast<float>(step);
        // The list is reused for every step; emptying it keeps events already digested from being
        // counted again.
        events.clear();
        animation.Apply(skeleton, last, time, false, &events);
        last = time;
        // Must follow Apply and come before the reads below: Apply changes the local pose, while
        // the matrices, world positions and slot vertices depend on the world transforms computed
        // here.
        skeleton.UpdateWorldTransform();
        for (const Skel::Bone& bone : skeleton.GetBones())
            for (const float value : {bone.a, bone.b, bone.c, bone.d, bone.worldX, bone.worldY, bone.rotationIK})
                digest.Float(value);
        // Walking the draw order and hashing each slot's index makes a reordering visible: slots
        // drawn as 0, 1, 2 and as 2, 1, 0 differ even when their contents are equal.
        for (const Skel::Slot* slot : skeleton.GetDrawOrder())
        {
            digest.Int(slot->data->index);
            for (const float value : {slot->r, slot->g, slot->b, slot->a})
                digest.Float(value);
            const Skel::Attachment* attachment = slot->GetAttachment().get();
            // An empty slot writes "-" in place of a name, so hiding an attachment changes the
            // digest.
            digest.Text(attachment ? attachment->GetName() : "-");
            if (!attachment)
                continue;
            // The length counts floats, two for each vertex, so a four-cornered region needs 8.
            // The buffer must have that size before the call, since ComputeSlotWorldVertices
            // writes nothing when given too little room.
            vertices.resize(static_cast<size_t>(Skel::WorldVerticesLength(*attachment)));
            Skel::ComputeSlotWorldVertices(*slot, vertices.data(), static_cast<int>(vertices.size()));
            digest.Floats(vertices);
        }
        for (const Skel::Event* event : events)
        {
            // Only the name comes from the shared event data. The numbers and the text are those
            // of the event that was passed; the defaults are digested in DigestSkeleton.
            digest.Text(event->data->name);
            digest.Float(event->time);
            digest.Int(event->intValue);
            digest.Float(event->floatValue);
            digest.Text(event->stringValue);
        }
    }
}

// Takes the shared pointer rather than a reference to the data because DigestPoses builds
// skeletons from it. The digest object is local, so repeated calls on the same data start afresh.
uint64_t DigestSkeleton(const std::shared_ptr<Skel::SkeletonData>& data)
{
    ReadDigest digest;
    for (const Skel::BoneData& bone : data->bones)
    {
        digest.Int(bone.index);
        digest.Text(bone.name);
        digest.Int(bone.parent);
        for (const float value : {bone.length, bone.x, bone.y, bone.rotation, bone.scaleX, bone.scaleY})
            digest.Float(value);
        // Packs four bools into one number from 0 to 15, a separate bit for each. Scale not
        // inherited, rotation inherited, flipX set and flipY clear gives 0 + 4 + 2 + 0 = 6.
        digest.Int(bone.inheritScale * 8 + bone.inheritRotation * 4 + bone.flipX * 2 + bone.flipY);
    }
    digest.Ints(data->boneUpdateOrder);
    for (const Skel::SlotData& slot : data->slots)
    {
        digest.Int(slot.index);
        digest.Text(slot.name);
        digest.Int(slot.bone);
        for (const float value : {slot.r, slot.g, slot.b, slot.a})
            digest.Float(value);
        digest.Text(slot.attachmentName);
    }
    for (const Skel::IkConstraintData& constraint : data->ikConstraints)
    {
        digest.Text(constraint.name);
        digest.Ints(constraint.bones);
        digest.Int(constraint.target);
        digest.Float(constraint.mix);
        digest.Int(constraint.bendDirection);
    }
    for (const Skel::EventData& event : data->events)
    {
        digest.Text(event.name);
        digest.Int(event.intValue);
        digest.Float(event.floatValue);
        digest.Text(event.stringValue);
    }
    digest.Text(data->defaultSkin ? data->defaultSkin->GetName() : "-");
    for (const std::shared_ptr<Skel::Skin>& skin : data->skins)
    {
        digest.Text(skin->GetName());
        // Entries are hashed in the order the skin returns them, and each one must hold an
        // attachment, as it is dereferenced without a check.
        for (const Skel::Skin::Entry& entry : skin->GetEntries())
        {
            digest.Int(entry.slotIndex);
            digest.Text(entry.name);
            DigestAttachment(digest, *entry.attachment);
        }
    }
    for (const std::unique_ptr<Skel::Animation>& animation : data->animations)
    {
        digest.Text(animation->GetName());
        digest.Float(animation->GetDuration());
        // The poses can't reveal a timeline that has no visible effect at the sampled times, so
        // the number of timelines is hashed as well.
        digest.Int(static_cast<int64_t>(animation->GetTimelines().size()));
        DigestPoses(digest, data, *animation);
    }
    return digest.Value();
}

// The path is relative to the spine content directory under QM_SOURCE_DIR, or under the working
// directory if that variable is unset. Binary mode keeps line endings as stored. A file that can't
// be opened records a failure but doesn't stop the test: an empty string is returned. The path is
// in the message because the case table is built before any SCOPED_TRACE names the case.
std::string ShippedText(const char* path)
{
    const char* root = std::getenv("QM_SOURCE_DIR");
    std::ifstream file(std::string(root ? root : ".") + "/content/gfx/spine/" + path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The text is an owning std::string because some cases are loaded from files at run time, while
// ErrorCase can point at literals.
struct DigestCase
{
    const char* what;
    std::string json;
    uint64_t digest;
};

struct ErrorCase
{
    const char* what;
    const char* json;
    const char* error;
};
} // namespace

TEST(SkeletonReadDigestTest, ShippedSkeletonsAndGrammarCornersGiveTheSameData)
{
    const DigestCase cases[] = {
        {"meshes, weights and deforms", ShippedText("test/test.json"), 0x5214abc4897e0da6},
        {"mesh", ShippedText("lantern/lantern.json"), 0x925d8ec084d5eb94},
        {"boxes, curves and colours", ShippedText("figure/pirate.json"), 0xe0752f364ff46cfb},
        {"largest", ShippedText("kraken/kraken.json"), 0x733384cf63ec8247},
        {"events", ShippedText("ent/ent.json"), 0xb1dce7403b3e648d},
        {"colour keys", ShippedText("wine_barrel/wine_barrel.json"), 0x92a26ebbaaa43f00},
        // A key given twice keeps its last value; escapes, unicode and number forms as JSON
        // writes them; white space anywhere.
        {"grammar corners",
         R"( {"bones": [{"name": "decoy"}], "bones": [{"name": "r\u00e9\"t\\n", "x": 1.5e2, "y": -0, "length": 0.000001},
             {"name": "b", "parent": "r\u00e9\"t\\n", "rotation": -12E-1, "x": 7, "x": 8}],
           "slots": [{"name": "s", "bone": "b", "attachment": null, "color": "0A0b0C0d"}],
           "events": [{"name": "e", "int": -2147483648, "string": "\ud83d\ude00"}, {"name": "f", "int": 2147483647}],
           "skins": [{"name": "default", "attachments": []}], "animations": []} )",
         0xa0dc10e204127e3e},
        // The same without \u escapes, with every short escape and number form.
        {"short escapes and number forms",
         R"({"bones": [{"name": "a\"\\\/\b\f\n\r\tz", "x": -0, "y": 0.5e1, "rotation": 1E+2, "length": 25e-1,
             "scaleX": -12.75e-1, "scaleY": 123456, "flipX": true, "inheritScale": false},
             {"name": "b", "parent": "a\"\\\/\b\f\n\r\tz", "x": 0.1, "y": -0.0, "rotation": 3.141592653589793238}],
           "slots": [{"name": "s", "bone": "b", "attachment": "t"}],
           "events": [{"name": "e", "int": -2147483648, "float": 1e-7, "string": ""}, {"name": "f", "int": 0}],
           "skins": [{"name": "default", "attachments": [{"slot": "s", "name": "t", "width": 1e0, "height": 2}]}],
           "animations": [{"name": "a", "bones": [{"bone": "b", "rotate": [{"time": 0, "angle": 1, "curve": "stepped"},
             {"time": 0.25, "angle": -7.5, "curve": [0.25, -1, 0.75, 2]}, {"time": 1, "angle": 30}]}]}]})",
         0xcd348c4b7e9a18ee},
        {"number below the smallest double", R"({"bones": [{"name": "a", "x": 1e-400, "y": -4.9e-324}]})",
         0xa4132a1144dc0c52},
        {"text beyond ASCII", "{\"bones\": [{\"name\": \"Zwerg \xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80\"}]}",
         0x3d65b4de4233e80e},
        {"byte order mark", "\xef\xbb\xbf{\"bones\": [{\"name\": \"a\"}]}", 0xb4b6da89bbf5efd2},
    };
    for (const DigestCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        const std::shared_ptr<Skel::SkeletonData> data = SkelTest::ReadValid(test.json);
        // A null result ends the whole test here, as the digest would dereference it; cases
        // further down the table are then not run. A digest mismatch below lets the loop go on.
        ASSERT_TRUE(data);
        // On a mismatch the digest is worked out again and printed in hex, the form used in the
        // table.
        EXPECT_EQ(DigestSkeleton(data), test.digest) << std::hex << DigestSkeleton(data);
    }
}

TEST(SkeletonReadDigestTest, MalformedTextsGiveTheSameErrors)
{
    const ErrorCase cases[] = {
        {"empty", "",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 1: syntax error "
         "while parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {"cut short", R"({"bones": [{"name": "a"})",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 25: syntax error "
         "while parsing array - unexpected end of input; expected ']'"},
        {"trailing text", R"({"bones": []} x)",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 15: syntax error "
         "while parsing value - invalid literal; last read: '\"bones\": []} x'; expected end of input"},
        {"bad escape", R"({"bones": [{"name": "\q"}]})",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 23: syntax error "
         "while parsing value - invalid string: forbidden character after backslash; last read: '\"\\q'"},
        {"bare control character", "{\"bones\": [{\"name\": \"a\tb\"}]}",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 23: syntax error "
         "while parsing value - invalid string: control character U+0009 (HT) must be escaped to \\u0009 or \\t; last "
         "read: '\"a<U+0009>'"},
        {"number overflow", R"({"bones": [{"name": "a", "x": 1e400}]})",
         "skeleton: not valid JSON: [json.exception.out_of_range.406] number overflow parsing '1e400'"},
        {"leading zero", R"({"bones": [{"name": "a", "x": 01}]})",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 32: syntax error "
         "while parsing object - unexpected number literal; expected '}'"},
        {"comment", R"({"bones": [] /* no */})",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 14: syntax error "
         "while parsing object - invalid literal; last read: '\"bones\": [] /'; expected '}'"},
        {"lone surrogate", R"({"bones": [{"name": "\ud83d"}]})",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 28: syntax error "
         "while parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF; last "
         "read: '\"\\ud83d\"'"},
        {"root scalar", "5", "skeleton: expected an object"},
        {"unsigned beyond int", R"({"events": [{"name": "e", "int": 18446744073709551615}]})",
         "event 'e' int: whole number outside -2147483648 .. 2147483647"},
        {"integer below int", R"({"events": [{"name": "e", "int": -9223372036854775808}]})",
         "event 'e' int: whole number outside -2147483648 .. 2147483647"},
        {"float for int", R"({"events": [{"name": "e", "int": 1.0}]})", "event 'e' int: expected a whole number"},
        {"curve of texts", R"({"bones": [{"name": "b"}], "animations": [{"name": "a", "bones": [{"bone": "b",
             "rotate": [{"time": 0, "curve": ["0", 0, 1, 1]}]}]}]})",
         "animation 'a' bone 'b' rotate[0] curve: expected a number"},
        {"integer beyond 64 bits", R"({"events": [{"name": "e", "int": 18446744073709551616}]})",
         "event 'e' int: expected a whole number"},
        {"comma before the end", R"({"bones": [{"name": "a"},]})",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 26: syntax error "
         "while parsing value - unexpected ']'; expected '[', '{', or a literal"},
        {"fraction without digits", R"({"bones": [{"name": "a", "x": 1.}]})",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 33: syntax error "
         "while parsing value - invalid number; expected digit after '.'; last read: '1.}'"},
        {"exponent without digits", R"({"bones": [{"name": "a", "x": 1e+}]})",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 34: syntax error "
         "while parsing value - invalid number; expected digit after exponent sign; last read: '1e+}'"},
        {"plus sign", R"({"bones": [{"name": "a", "x": +1}]})",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 31: syntax error "
         "while parsing value - invalid literal; last read: '\"x\": +'"},
        {"key without quotes", R"({bones: []})",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 2: syntax error "
         "while parsing object key - invalid literal; last read: '{b'; expected string literal"},
        {"literal cut short", R"({"bones": [{"name": "a", "flipX": tru}]})",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 38: syntax error "
         "while parsing value - invalid literal; last read: '\"flipX\": tru}'"},
        {"bytes that are not UTF-8", "{\"bones\": [{\"name\": \"a\xff\"}]}",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 23: syntax error "
         "while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"a\xFF'"},
        {"half a byte order mark", "\xef\xbb{}",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 3: syntax error "
         "while parsing value - invalid BOM; must be 0xEF 0xBB 0xBF if given; last read: '\xEF\xBB{'"},
        {"colon missing", R"({"bones" []})",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 10: syntax error "
         "while parsing object separator - unexpected '['; expected ':'"},
        {"second root", R"({} {})",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 4: syntax error "
         "while parsing value - unexpected '{'; expected end of input"},
        {"nothing but space", " \n\t ",
         "skeleton: not valid JSON: [json.exception.parse_error.101] parse error at line 2, column 3: syntax error "
         "while parsing value - unexpected end of input; expected '[', '{', or a literal"},
    };
    for (const ErrorCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        // The whole message is compared, so a change in wording, position or the quoted last-read
        // text fails the case. The check isn't fatal, and the remaining cases still run.
        EXPECT_EQ(SkelTest::ReadError(test.json), test.error);
    }
}
