// Reading of the JSON skeleton format. Every value is checked for its type and range before it
// is used; the first problem ends the read with a text that says where it is.
#include "Tarnex/libs/skeleton/SkeletonReader.h"

#include "Tarnex/libs/skeleton/Animation.h"
#include "Tarnex/libs/skeleton/AttachmentLoader.h"
#include "Tarnex/libs/skeleton/BoneTimelines.h"
#include "Tarnex/libs/skeleton/BoundingBoxAttachment.h"
#include "Tarnex/libs/skeleton/JsonDocument.h"
#include "Tarnex/libs/skeleton/MeshAttachment.h"
#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/SkeletonPaths.h"
#include "Tarnex/libs/skeleton/SkeletonTimelines.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "Tarnex/libs/skeleton/SkinnedMeshAttachment.h"
#include "Tarnex/libs/skeleton/SlotTimelines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Skel
{
namespace
{
using Json = JsonValue;

// Every number of a file lies within this magnitude (positions, angles, scales, times, weights).
constexpr double kMaxMagnitude = 1e6;
// Applied to the raw text by NestingWithin before the parser runs, so the depth the parser can
// meet is bounded as well.
constexpr int kMaxNesting = 64;
// Storage that short texts can multiply (deform keys times vertices, draw-order keys times
// slots, IK constraints times bones) is capped so that a small file cannot exhaust memory.
constexpr size_t kMaxDerivedValues = size_t(1) << 22;
// Upper limit on the bones that may pull on one vertex of a skinned mesh; ReadSkinnedMesh refuses
// a longer list.
constexpr int kMaxInfluences = 64;

// Thrown by Fail and caught in ReadText, so it does not leave this source file. It is not derived
// from std::exception, so a handler for that type would miss it.
struct FormatError
{
    std::string message;
};

// Does not return, so code after a failed check can use the checked value without a branch of its
// own. The text reads as place, colon, problem: "bone 'arm': the name is used twice".
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw FormatError{where + ": " + what}; }

std::string Quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// A bound as people write it: 1e+06, 0.5, -3.
std::string Bound(double value)
{
    // With %g a double prints at most six significant digits plus sign, point and exponent, as in
    // -1.79769e+308, so 32 characters are enough.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Gives the zero-based position in an array: At("bones", 3) is "bones[3]". Nested calls build
// longer places such as "skin 'a' attachments[2]".
std::string At(const std::string& where, size_t index) { return where + "[" + std::to_string(index) + "]"; }

// Counts open brackets in one pass without building anything. With a limit of 64, the 64th open
// bracket is accepted and the 65th ends the scan. Whether brackets match in kind is left to the
// parser.
bool NestingWithin(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text)
    {
        // Brackets inside a string are text and must not count. The escaped flag covers exactly
        // one character, so \" does not end the string, while in \\" the second backslash is used
        // up and the quote does end it.
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if ((c == '[' || c == '{') && ++depth > limit)
            return false;
        else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}

// Null means that the key is missing. A key whose value is JSON null still gives a pointer, and
// the callers must tell the two apart.
const Json* Find(const Json& object, const char* key) { return object.Find(key); }

void RequireObject(const Json& value, const std::string& where)
{
    if (!value.is_object())
        Fail(where, "expected an object");
}

// Checks the range on the double, before narrowing, so the limits are not blurred by float
// rounding. Infinity and NaN are refused as well; NaN would slip through the two comparisons,
// which are both false for it.
float ToFloat(const Json& value, const std::string& where, double low = -kMaxMagnitude, double high = kMaxMagnitude)
{
    if (!value.is_number())
        Fail(where, "expected a number");
    const double v = value.Number();
    if (!std::isfinite(v) || v < low || v > high)
        Fail(where, "number outside " + Bound(low) + " .. " + Bound(high));
    return static_cast<float>(v);
}

// The bounds must lie within the range of int, because the result is narrowed after the check. A
// number written with a fraction is refused, not rounded.
int ToInt(const Json& value, const std::string& where, long long low, long long high)
{
    if (!value.is_number_integer())
        Fail(where, "expected a whole number");
    long long v = 0;
    if (value.is_number_unsigned())
    {
        // Values above the long long maximum are clamped to it instead of wrapping to a negative
        // number. The clamped value then exceeds a bound that fits an int, so 2^63 is reported as
        // out of range.
        const uint64_t u = value.Unsigned();
        v = u > static_cast<uint64_t>(std::numeric_limits<long long>::max()) ? std::numeric_limits<long long>::max()
                                                                             : static_cast<long long>(u);
    }
    else
    {
        v = value.Integer();
    }
    if (v < low || v > high)
        Fail(where, "whole number outside " + std::to_string(low) + " .. " + std::to_string(high));
    return static_cast<int>(v);
}

// The fallback stands in for a missing key and is not range-checked itself. A key that is present
// with a wrong type, null included, ends the read instead of falling back.
float ReadFloat(const Json& object, const char* key, float fallback, const std::string& where,
                double low = -kMaxMagnitude, double high = kMaxMagnitude)
{
    const Json* value = Find(object, key);
    return value ? ToFloat(*value, where + " " + key, low, high) : fallback;
}

// Counterpart of ReadFloat for values without a sensible default, such as key times and region
// sizes. The bounds have no defaults here, so each caller states its own range.
float RequireFloat(const Json& object, const char* key, const std::string& where, double low, double high)
{
    const Json* value = Find(object, key);
    if (!value)
        Fail(where, std::string("missing '") + key + "'");
    return ToFloat(*value, where + " " + key, low, high);
}

// Numbers are not accepted as flags: 0 or 1 ends the read just as text would.
bool ReadBool(const Json& object, const char* key, bool fallback, const std::string& where)
{
    const Json* value = Find(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        Fail(where + " " + key, "expected true or false");
    return value->Boolean();
}

// Text of the key; empty when it is missing or null.
std::string ReadString(const Json& object, const char* key, const std::string& where)
{
    const Json* value = Find(object, key);
    // Null counts as missing here, unlike in the number and flag readers, so a file can write null
    // for "no name".
    if (!value || value->is_null())
        return {};
    if (!value->is_string())
        Fail(where + " " + key, "expected text");
    return std::string(value->Text());
}

std::string RequireName(const Json& object, const char* key, const std::string& where)
{
    // Missing, null and "" all end up as empty text and are refused with the same message. Names
    // that pass can therefore be used as map keys without a special case for empty ones.
    std::string name = ReadString(object, key, where);
    if (name.empty())
        Fail(where, std::string("missing '") + key + "'");
    return name;
}

// The array of the key; an empty one when the key is missing.
const Json& ReadArray(const Json& object, const char* key, const std::string& where)
{
    const Json* value = Find(object, key);
    // Returning an empty array lets callers loop or test empty() without a null check, so an
    // absent section and an empty one are handled alike. Null is not an array and is refused.
    if (!value)
        return Json::EmptyArray();
    if (!value->is_array())
        Fail(where + " " + key, "expected an array");
    return *value;
}

// Gives an empty vector for a missing key. Callers that need a certain number of values must check
// the size themselves, as the mesh and bounding box readers do.
std::vector<float> ReadFloats(const Json& object, const char* key, const std::string& where)
{
    const Json& array = ReadArray(object, key, where);
    std::vector<float> values;
    values.reserve(array.size());
    for (size_t i = 0; i < array.size(); ++i)
        values.push_back(ToFloat(array[i], At(where + " " + key, i)));
    return values;
}

// Accepts indexes 0 to count - 1. With a count of 0 the upper bound becomes -1, so a list with
// entries is refused while an empty one still passes.
std::vector<int> ReadIndexes(const Json& object, const char* key, const std::string& where, int count)
{
    const Json& array = ReadArray(object, key, where);
    std::vector<int> values;
    values.reserve(array.size());
    for (size_t i = 0; i < array.size(); ++i)
        values.push_back(ToInt(array[i], At(where + " " + key, i), 0, count - 1));
    return values;
}

// "RRGGBBAA" in hexadecimal.
void ReadColor(const Json& object, const char* key, const std::string& where, float& r, float& g, float& b, float& a)
{
    // A missing key leaves the four channels as the caller set them, so the caller's initial
    // values serve as the default colour.
    const Json* value = Find(object, key);
    if (!value)
        return;
    if (!value->is_string() || value->Text().size() != 8)
        Fail(where + " " + key, "expected a colour of 8 hexadecimal digits RRGGBBAA");
    const std::string_view text = value->Text();
    // The pointers follow the digit order of the text, so pair i of the digits belongs to channel
    // i. For "FF8000FF" r is 1, g is 128 / 255, about 0.502, b is 0 and a is 1.
    float* channels[4] = {&r, &g, &b, &a};
    for (int i = 0; i < 4; ++i)
    {
        int byte = 0;
        for (int k = 0; k < 2; ++k)
        {
            const char c = text[static_cast<size_t>(i * 2 + k)];
            int digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                Fail(where + " " + key, "expected a colour of 8 hexadecimal digits RRGGBBAA");
            // The first digit of a pair is the high one: "8C" gives 8, then 8 * 16 + 12 = 140.
            byte = byte * 16 + digit;
        }
        *channels[i] = static_cast<float>(byte) / 255.0f;
    }
}

// Holds the state of one read. The index maps store positions in the vectors of m_data, so bones,
// slots, constraints and events must only be appended while it runs. Skins are mapped to shared
// pointers instead, since a default skin is inserted at the front and moves the others along.
class Reading
{
public:
    // Both references must outlive the object. The data is filled in place, so after a throw it is
    // left partly filled and the caller has to discard it.
    Reading(AttachmentLoader& loader, SkeletonData& data) : m_loader(loader), m_data(data) {}

    // The order matters because names are resolved at once. Slots and IK constraints name bones,
    // attachments name slots and index bones, and timelines refer to bones, slots, constraints,
    // skins and events. Events must also be complete before animations, which keep pointers into
    // that vector.
    void Read(const Json& root)
    {
        RequireObject(root, "skeleton");
        ReadBones(root);
        ReadSlots(root);
        ReadIkConstraints(root);
        ReadEvents(root);
        ReadSkins(root);
        ReadAnimations(root);
    }

private:
    // Either gives a valid index into m_data.bones or throws, so callers index the vector without
    // another check. It needs the names entered by ReadBones.
    int BoneIndex(const std::string& name, const std::string& where) const
    {
        const auto found = m_boneIndexes.find(name);
        if (found == m_boneIndexes.end())
            Fail(where, "bone " + Quoted(name) + " not found");
        return found->second;
    }

    // The same contract as BoneIndex, for m_data.slots: the result is a valid index, and ReadSlots
    // must have run.
    int SlotIndex(const std::string& name, const std::string& where) const
    {
        const auto found = m_slotIndexes.find(name);
        if (found == m_slotIndexes.end())
            Fail(where, "slot " + Quoted(name) + " not found");
        return found->second;
    }

    void Spend(size_t values, const std::string& where)
    {
        // Compared by subtraction so that the sum cannot wrap. m_spent never exceeds the cap,
        // because it grows only after this test, so the difference cannot go below zero. With
        // 4,000,000 spent, 194,304 values are left of 4,194,304.
        if (values > kMaxDerivedValues - m_spent)
            Fail(where, "the animation data grows too large");
        m_spent += values;
    }

    // Works in three passes: read the records, resolve the parent names, then build the update
    // order. The first pass cannot resolve parents, because a bone may name one that stands later
    // in the file.
    void ReadBones(const Json& root)
    {
        const Json& bones = ReadArray(root, "bones", "skeleton");
        std::vector<std::string> parentNames;
        for (size_t i = 0; i < bones.size(); ++i)
        {
            const Json& bone = bones[i];
            RequireObject(bone, At("bones", i));
            BoneData data;
            data.index = static_cast<int>(i);
            data.name = RequireName(bone, "name", At("bones", i));
            const std::string where = "bone " + Quoted(data.name);
            // emplace leaves the map unchanged and returns false when the name is there already,
            // so this one call both records the name and detects a duplicate.
            if (!m_boneIndexes.emplace(data.name, data.index).second)
                Fail(where, "the name is used twice");
            // Kept parallel to m_data.bones: entry i is the parent name of bone i, and empty text
            // marks a bone without a parent.
            parentNames.push_back(ReadString(bone, "parent", where));
            data.length = ReadFloat(bone, "length", 0, where, 0);
            data.x = ReadFloat(bone, "x", 0, where);
            data.y = ReadFloat(bone, "y", 0, where);
            data.rotation = ReadFloat(bone, "rotation", 0, where);
            data.scaleX = ReadFloat(bone, "scaleX", 1, where);
            data.scaleY = ReadFloat(bone, "scaleY", 1, where);
            data.inheritScale = ReadBool(bone, "inheritScale", true, where);
            data.inheritRotation = ReadBool(bone, "inheritRotation", true, where);
            data.flipX = ReadBool(bone, "flipX", false, where);
            data.flipY = ReadBool(bone, "flipY", false, where);
            m_data.bones.push_back(std::move(data));
        }
        for (size_t i = 0; i < m_data.bones.size(); ++i)
        {
            // A bone without a parent name keeps the value that BoneData starts with; the walk
            // below treats a negative parent as the end of the chain.
            if (!parentNames[i].empty())
                m_data.bones[i].parent = BoneIndex(parentNames[i], "bone " + Quoted(m_data.bones[i].name) + " parent");
        }
        // Parents before children; a chain of parents that comes back to itself is refused.
        enum : uint8_t
        {
            kOpen,
            kWalking,
            kPlaced
        };
        // A bone goes from open to walking to placed. Walking marks belong to the current chain
        // alone, since each finished chain is placed before the next walk starts.
        std::vector<uint8_t> state(m_data.bones.size(), kOpen);
        std::vector<int> chain;
        for (size_t i = 0; i < m_data.bones.size(); ++i)
        {
            chain.clear();
            int j = static_cast<int>(i);
            // Climbs from bone i towards the root and stops at a bone already handled or past the
            // root. With bone 0 under 2, and 2 under the root 1, the first walk collects 0, 2, 1;
            // the later walks from 1 and 2 find them placed and add nothing.
            while (j >= 0 && state[static_cast<size_t>(j)] == kOpen)
            {
                state[static_cast<size_t>(j)] = kWalking;
                chain.push_back(j);
                j = m_data.bones[static_cast<size_t>(j)].parent;
            }
            // Stopping at a walking bone means that this same walk has already passed it, so the
            // parents form a loop. This includes a bone that names itself as parent. Without the
            // check the loop's bones would be placed in an order that puts one before its parent.
            if (j >= 0 && state[static_cast<size_t>(j)] == kWalking)
                Fail("bone " + Quoted(m_data.bones[static_cast<size_t>(j)].name), "its parents form a cycle");
            // The chain was collected from child to parent, so it is appended in reverse. The
            // chain 0, 2, 1 gives the update order 1, 2, 0. If the walk stopped at a placed bone,
            // that ancestor is already earlier in the order.
            for (auto k = chain.rbegin(); k != chain.rend(); ++k)
            {
                state[static_cast<size_t>(*k)] = kPlaced;
                m_data.boneUpdateOrder.push_back(*k);
            }
        }
    }

    void ReadSlots(const Json& root)
    {
        const Json& slots = ReadArray(root, "slots", "skeleton");
        for (size_t i = 0; i < slots.size(); ++i)
        {
            const Json& slot = slots[i];
            RequireObject(slot, At("slots", i));
            SlotData data;
            data.index = static_cast<int>(i);
            data.name = RequireName(slot, "name", At("slots", i));
            const std::string where = "slot " + Quoted(data.name);
            if (!m_slotIndexes.emplace(data.name, data.index).second)
                Fail(where, "the name is used twice");
            // The bone is required, so each slot that is stored has a valid bone index.
            data.bone = BoneIndex(RequireName(slot, "bone", where), where);
            ReadColor(slot, "color", where, data.r, data.g, data.b, data.a);
            // Stored as a name and not looked up, because the skins are read later. No check here
            // or in ReadSkins ties it to an existing attachment.
            data.attachmentName = ReadString(slot, "attachment", where);
            m_data.slots.push_back(std::move(data));
        }
    }

    void ReadIkConstraints(const Json& root)
    {
        const Json& constraints = ReadArray(root, "ik", "skeleton");
        for (size_t i = 0; i < constraints.size(); ++i)
        {
            const Json& constraint = constraints[i];
            RequireObject(constraint, At("ik", i));
            IkConstraintData data;
            data.name = RequireName(constraint, "name", At("ik", i));
            const std::string where = "ik constraint " + Quoted(data.name);
            // Position i equals the index in m_data.ikConstraints, because each turn of the loop
            // either appends one constraint or throws.
            if (!m_ikIndexes.emplace(data.name, static_cast<int>(i)).second)
                Fail(where, "the name is used twice");
            const Json& bones = ReadArray(constraint, "bones", where);
            if (bones.empty() || bones.size() > 2)
                Fail(where, "needs one bone, or a parent bone and its child");
            for (size_t k = 0; k < bones.size(); ++k)
            {
                if (!bones[k].is_string())
                    Fail(At(where + " bones", k), "expected a bone name");
                data.bones.push_back(BoneIndex(std::string(bones[k].Text()), where));
            }
            // The order in the file is parent first, then child. Naming one bone twice fails here
            // too, since ReadBones has refused a bone that is its own parent.
            if (data.bones.size() == 2 && m_data.bones[static_cast<size_t>(data.bones[1])].parent != data.bones[0])
                Fail(where, "its second bone must be a child of the first");
            data.target = BoneIndex(RequireName(constraint, "target", where), where + " target");
            if (std::find(data.bones.begin(), data.bones.end(), data.target) != data.bones.end())
                Fail(where, "a bone cannot be its own target");
            data.mix = ReadFloat(constraint, "mix", 1, where, 0, 1);
            // The flag becomes a sign, 1 or -1, the same form that ReadIkTimelines gives its keys.
            data.bendDirection = ReadBool(constraint, "bendPositive", true, where) ? 1 : -1;
            // Charges one value per bone for each constraint: 100 constraints on 200 bones use
            // 20,000 of the budget that the deform and draw-order keys share.
            Spend(m_data.bones.size(), where);
            m_data.ikConstraints.push_back(std::move(data));
        }
    }

    void ReadEvents(const Json& root)
    {
        const Json& events = ReadArray(root, "events", "skeleton");
        for (size_t i = 0; i < events.size(); ++i)
        {
            const Json& event = events[i];
            RequireObject(event, At("events", i));
            EventData data;
            data.name = RequireName(event, "name", At("events", i));
            const std::string where = "event " + Quoted(data.name);
            if (!m_eventIndexes.emplace(data.name, static_cast<int>(i)).second)
                Fail(where, "the name is used twice");
            // Without the key, intValue keeps the value that EventData starts with. The bounds are
            // the full int range, so just values that do not fit an int are refused.
            if (const Json* value = Find(event, "int"))
                data.intValue =
                    ToInt(*value, where + " int", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            data.floatValue = ReadFloat(event, "float", 0, where);
            data.stringValue = ReadString(event, "string", where);
            m_data.events.push_back(std::move(data));
        }
    }

    void ReadSkins(const Json& root)
    {
        const Json& skins = ReadArray(root, "skins", "skeleton");
        for (size_t i = 0; i < skins.size(); ++i)
        {
            const Json& skinJson = skins[i];
            RequireObject(skinJson, At("skins", i));
            auto skin = std::make_shared<Skin>(RequireName(skinJson, "name", At("skins", i)));
            const std::string where = "skin " + Quoted(skin->GetName());
            // The map keeps its own shared pointer for the deform timelines, which look up skins
            // by name after the pointer here has been moved into m_data.skins.
            if (!m_skins.emplace(skin->GetName(), skin).second)
                Fail(where, "the name is used twice");
            const Json& attachments = ReadArray(skinJson, "attachments", where);
            for (size_t k = 0; k < attachments.size(); ++k)
                ReadAttachment(*skin, attachments[k], At(where + " attachments", k));
            if (skin->GetName() == "default")
            {
                // The pointer is copied to defaultSkin before it is moved into the list, so both
                // refer to the same Skin. Inserting at the front puts it first wherever the file
                // lists it.
                m_data.defaultSkin = skin;
                m_data.skins.insert(m_data.skins.begin(), std::move(skin));
            }
            else
            {
                m_data.skins.push_back(std::move(skin));
            }
        }
    }

    // Checks the shared fields, lets the loader make the object, then fills in the fields of its
    // kind. The attachment joins the skin at the very end, so one that fails a check is not added.
    void ReadAttachment(Skin& skin, const Json& json, const std::string& at)
    {
        RequireObject(json, at);
        const int slotIndex = SlotIndex(RequireName(json, "slot", at), at);
        const std::string name = RequireName(json, "name", at);
        const std::string where = "skin " + Quoted(skin.GetName()) + " attachment " + Quoted(name);
        // An attachment is identified by slot and name together, so the same name may be used in
        // two slots of one skin.
        if (skin.GetAttachment(slotIndex, name))
            Fail(where, "slot " + Quoted(m_data.slots[static_cast<size_t>(slotIndex)].name) + " has it twice");
        // A missing type means a region, but a type that is present and empty or null is refused
        // by RequireName.
        const std::string typeName = Find(json, "type") ? RequireName(json, "type", where) : "region";
        AttachmentType type = AttachmentType::Region;
        if (typeName == "region")
            type = AttachmentType::Region;
        else if (typeName == "boundingbox")
            type = AttachmentType::BoundingBox;
        else if (typeName == "mesh")
            type = AttachmentType::Mesh;
        else if (typeName == "skinnedmesh")
            type = AttachmentType::SkinnedMesh;
        else
            Fail(where, "unknown attachment type " + Quoted(typeName));
        // Without a path of its own the attachment uses its name as the path, so the name then has
        // to pass the picture path check below.
        std::string path = ReadString(json, "path", where);
        if (path.empty())
            path = name;
        // Done before the loader is called, so a picture path such as "../a" ends the read before
        // it is looked up. Bounding boxes are exempt, as no picture is read for them.
        if (type != AttachmentType::BoundingBox && !IsSafeRelativePath(path))
            Fail(where, "picture path " + Quoted(path) + " is not a relative path inside the skeleton's folder");

        std::string loaderError;
        std::shared_ptr<Attachment> attachment = m_loader.NewAttachment(skin, type, name, path, loaderError);
        // Null with an error text ends the read; null without one means that the loader leaves
        // this attachment out, and the rest of the file is still read. A deform timeline that
        // names a skipped attachment then fails in ReadDeformTimelines.
        if (!attachment)
        {
            if (!loaderError.empty())
                Fail(where, loaderError);
            return;
        }
        switch (type)
        {
        case AttachmentType::Region: ReadRegion(Expect<RegionAttachment>(attachment, where), json, path, where); break;
        case AttachmentType::BoundingBox:
        {
            auto& box = Expect<BoundingBoxAttachment>(attachment, where);
            box.vertices = ReadFloats(json, "vertices", where);
            // Three corners of two floats make 6, and an odd count would leave an x without its y.
            if (box.vertices.size() < 6 || box.vertices.size() % 2 != 0)
                Fail(where, "vertices must hold x, y of at least three corners");
            break;
        }
        case AttachmentType::Mesh:
        {
            auto& mesh = Expect<MeshAttachment>(attachment, where);
            mesh.vertices = ReadFloats(json, "vertices", where);
            if (mesh.vertices.size() < 6 || mesh.vertices.size() % 2 != 0)
                Fail(where, "vertices must hold x, y of at least three vertices");
            // The vertex count is half the float count: 8 floats are 4 vertices, so the uvs must
            // have 8 values and triangle indexes run from 0 to 3.
            ReadMeshCommon(mesh, json, path, where, static_cast<int>(mesh.vertices.size() / 2));
            break;
        }
        case AttachmentType::SkinnedMesh:
            ReadSkinnedMesh(Expect<SkinnedMeshAttachment>(attachment, where), json, path, where);
            break;
        }
        skin.AddAttachment(slotIndex, name, std::move(attachment));
    }

    template <typename T>
    static T& Expect(const std::shared_ptr<Attachment>& attachment, const std::string& where)
    {
        // The loader is supplied from outside and returns the base type, so the kind is checked at
        // run time. A mismatch ends the read instead of filling an object of the wrong class.
        T* typed = dynamic_cast<T*>(attachment.get());
        if (!typed)
            Fail(where, "the attachment loader made an attachment of another kind");
        return *typed;
    }

    static void ReadRegion(RegionAttachment& region, const Json& json, const std::string& path,
                           const std::string& where)
    {
        region.path = path;
        region.x = ReadFloat(json, "x", 0, where);
        region.y = ReadFloat(json, "y", 0, where);
        region.rotation = ReadFloat(json, "rotation", 0, where);
        region.scaleX = ReadFloat(json, "scaleX", 1, where);
        region.scaleY = ReadFloat(json, "scaleY", 1, where);
        region.width = RequireFloat(json, "width", where, 0, kMaxMagnitude);
        region.height = RequireFloat(json, "height", where, 0, kMaxMagnitude);
        ReadColor(json, "color", where, region.r, region.g, region.b, region.a);
        // Called last, once the position, scale, size and the other fields read here have their
        // values.
        region.UpdateOffset();
    }

    // Shared by plain and skinned meshes. The caller passes the vertex count because the two store
    // their vertices differently, and the uvs, triangles, hull and edges are all checked against
    // it.
    static void ReadMeshCommon(TexturedMesh& mesh, const Json& json, const std::string& path, const std::string& where,
                               int vertexCount)
    {
        mesh.path = path;
        mesh.regionUVs = ReadFloats(json, "uvs", where);
        if (mesh.regionUVs.size() != static_cast<size_t>(vertexCount) * 2)
            Fail(where, "uvs must hold u, v of each of its " + std::to_string(vertexCount) + " vertices");
        // Each index is checked against the vertex count, so a triangle cannot refer to a vertex
        // that the mesh lacks.
        mesh.triangles = ReadIndexes(json, "triangles", where + " triangles", vertexCount);
        if (mesh.triangles.empty() || mesh.triangles.size() % 3 != 0)
            Fail(where, "triangles must hold three vertex indexes per triangle");
        // The file counts hull vertices while hullLength counts floats, two per vertex: a hull of
        // 4 is stored as 8. Without the key the mesh keeps its initial value.
        if (const Json* hull = Find(json, "hull"))
            mesh.hullLength = ToInt(*hull, where + " hull", 0, vertexCount) * 2;
        mesh.edges = ReadIndexes(json, "edges", where + " edges", vertexCount);
        // Edges are optional: a missing or empty list has size 0 and passes, unlike triangles, of
        // which at least one is required.
        if (mesh.edges.size() % 2 != 0)
            Fail(where, "edges must hold pairs of vertex indexes");
        mesh.width = ReadFloat(json, "width", 0, where, 0);
        mesh.height = ReadFloat(json, "height", 0, where, 0);
        ReadColor(json, "color", where, mesh.r, mesh.g, mesh.b, mesh.a);
        // Runs after regionUVs has been filled and its size checked against the vertex count.
        mesh.UpdateUVs();
    }

    void ReadSkinnedMesh(SkinnedMeshAttachment& mesh, const Json& json, const std::string& path,
                         const std::string& where)
    {
        const Json& vertices = ReadArray(json, "weights", where);
        if (vertices.size() < 3)
            Fail(where, "weights must list at least three vertices");
        // Bones are stored as plain indexes here, not names, so ReadBones must be finished for
        // this bound to be right.
        const int boneCount = static_cast<int>(m_data.bones.size());
        for (size_t v = 0; v < vertices.size(); ++v)
        {
            const std::string vertexWhere = At(where + " weights", v);
            const Json& influences = vertices[v];
            if (!influences.is_array() || influences.empty() || influences.size() > kMaxInfluences)
                Fail(vertexWhere,
                     "expected 1 to " + std::to_string(kMaxInfluences) + " influences [bone, x, y, weight]");
            // Flattens the nested lists into two arrays. For a vertex held by bones 2 and 5, bones
            // receives 2, 2, 5, the count and then the indexes, while weights receives x, y,
            // weight twice. The count in front is what tells a reader where the next vertex
            // starts.
            mesh.bones.push_back(static_cast<int>(influences.size()));
            for (size_t k = 0; k < influences.size(); ++k)
            {
                const Json& influence = influences[k];
                const std::string influenceWhere = At(vertexWhere, k);
                if (!influence.is_array() || influence.size() != 4)
                    Fail(influenceWhere, "expected [bone, x, y, weight]");
                mesh.bones.push_back(ToInt(influence[0], influenceWhere, 0, boneCount - 1));
                mesh.weights.push_back(ToFloat(influence[1], influenceWhere));
                mesh.weights.push_back(ToFloat(influence[2], influenceWhere));
                mesh.weights.push_back(ToFloat(influence[3], influenceWhere));
            }
        }
        // Uses the number of entries in the weights list as the vertex count, since the flat
        // arrays no longer show it directly.
        ReadMeshCommon(mesh, json, path, where, static_cast<int>(vertices.size()));
    }

    // The time of a key, not before the key before it.
    static float ReadKeyTime(const Json& key, const std::string& where, float& previous)
    {
        RequireObject(key, where);
        const float time = RequireFloat(key, "time", where, 0, kMaxMagnitude);
        // Equal times are allowed; just a step back is refused. Callers start previous at 0 for
        // each timeline, and the lower bound of 0 already rules out negative times.
        if (time < previous)
            Fail(where, "keys must be in time order");
        previous = time;
        return time;
    }

    // Sets how the given frame leads on to the next. Without the key nothing is set and the frame
    // keeps the timeline's own default. The frame's time and values are set by the caller
    // beforehand.
    static void ReadCurve(const Json& key, CurveTimeline& timeline, int frame, const std::string& where)
    {
        const Json* curve = Find(key, "curve");
        if (!curve)
            return;
        if (curve->is_string() && curve->Text() == "linear")
            timeline.SetLinear(frame);
        else if (curve->is_string() && curve->Text() == "stepped")
            timeline.SetStepped(frame);
        else if (curve->is_array() && curve->size() == 4)
        {
            const std::string curveWhere = where + " curve";
            // x1 and x2 must lie in 0..1 so that the curve does not run backwards in time, which
            // would give one moment several values. y1 and y2 are free to leave that range, so a
            // curve can overshoot its end values.
            timeline.SetBezier(frame, ToFloat((*curve)[0], curveWhere, 0, 1), ToFloat((*curve)[1], curveWhere),
                               ToFloat((*curve)[2], curveWhere, 0, 1), ToFloat((*curve)[3], curveWhere));
        }
        else
            Fail(where + " curve", "expected \"linear\", \"stepped\" or [x1, y1, x2, y2] with x1, x2 in 0..1");
    }

    void ReadAnimations(const Json& root)
    {
        const Json& animations = ReadArray(root, "animations", "skeleton");
        // Local to this method because no later step looks up an animation by name; the set is
        // there to catch duplicates.
        std::unordered_set<std::string> names;
        for (size_t i = 0; i < animations.size(); ++i)
        {
            const Json& animation = animations[i];
            RequireObject(animation, At("animations", i));
            const std::string name = RequireName(animation, "name", At("animations", i));
            const std::string where = "animation " + Quoted(name);
            if (!names.insert(name).second)
                Fail(where, "the name is used twice");
            std::vector<std::unique_ptr<Timeline>> timelines;
            // The timelines are collected in the order of these six calls, and Animation receives
            // them in that order.
            ReadBoneTimelines(animation, where, timelines);
            ReadSlotTimelines(animation, where, timelines);
            ReadIkTimelines(animation, where, timelines);
            ReadDeformTimelines(animation, where, timelines);
            ReadDrawOrderTimeline(animation, where, timelines);
            ReadEventTimeline(animation, where, timelines);
            // The animation lasts as long as its longest timeline: durations of 1.5, 2 and 0.5
            // give 2. An animation without timelines has duration 0.
            float duration = 0;
            for (const std::unique_ptr<Timeline>& timeline : timelines)
                duration = std::max(duration, timeline->GetDuration());
            m_data.animations.push_back(std::make_unique<Animation>(name, std::move(timelines), duration));
        }
    }

    void ReadBoneTimelines(const Json& animation, const std::string& animationWhere,
                           std::vector<std::unique_ptr<Timeline>>& timelines)
    {
        const Json& bones = ReadArray(animation, "bones", animationWhere);
        for (size_t i = 0; i < bones.size(); ++i)
        {
            const Json& bone = bones[i];
            RequireObject(bone, At(animationWhere + " bones", i));
            const std::string boneName = RequireName(bone, "bone", At(animationWhere + " bones", i));
            const std::string where = animationWhere + " bone " + Quoted(boneName);
            const int boneIndex = BoneIndex(boneName, where);

            const Json& rotate = ReadArray(bone, "rotate", where);
            // An empty list makes no timeline, so a timeline built here has at least one frame.
            // The same holds for the other key lists of a bone.
            if (!rotate.empty())
            {
                auto timeline = std::make_unique<RotateTimeline>(boneIndex, static_cast<int>(rotate.size()));
                float previous = 0;
                for (size_t k = 0; k < rotate.size(); ++k)
                {
                    const std::string keyWhere = At(where + " rotate", k);
                    const float time = ReadKeyTime(rotate[k], keyWhere, previous);
                    timeline->SetFrame(static_cast<int>(k), time, ReadFloat(rotate[k], "angle", 0, keyWhere));
                    ReadCurve(rotate[k], *timeline, static_cast<int>(k), keyWhere);
                }
                timelines.push_back(std::move(timeline));
            }
            // One loop serves both kinds, since a ScaleTimeline can be held and filled as a
            // TranslateTimeline. Translate comes first in the resulting list.
            for (const bool scale : {false, true})
            {
                const char* key = scale ? "scale" : "translate";
                const Json& keys = ReadArray(bone, key, where);
                if (keys.empty())
                    continue;
                std::unique_ptr<TranslateTimeline> timeline;
                if (scale)
                    timeline = std::make_unique<ScaleTimeline>(boneIndex, static_cast<int>(keys.size()));
                else
                    timeline = std::make_unique<TranslateTimeline>(boneIndex, static_cast<int>(keys.size()));
                // A missing x or y means "no change": 0 for a translation, 1 for a scale. Using 0
                // for scale would collapse the bone on an axis that the key leaves out.
                const float fallback = scale ? 1.0f : 0.0f;
                float previous = 0;
                for (size_t k = 0; k < keys.size(); ++k)
                {
                    const std::string keyWhere = At(where + " " + key, k);
                    const float time = ReadKeyTime(keys[k], keyWhere, previous);
                    timeline->SetFrame(static_cast<int>(k), time, ReadFloat(keys[k], "x", fallback, keyWhere),
                                       ReadFloat(keys[k], "y", fallback, keyWhere));
                    ReadCurve(keys[k], *timeline, static_cast<int>(k), keyWhere);
                }
                timelines.push_back(std::move(timeline));
            }
            // Makes a separate timeline per axis, so flipX and flipY can have keys at different
            // times.
            for (const bool vertical : {false, true})
            {
                const char* key = vertical ? "flipY" : "flipX";
                const Json& keys = ReadArray(bone, key, where);
                if (keys.empty())
                    continue;
                auto timeline = std::make_unique<FlipTimeline>(boneIndex, vertical, static_cast<int>(keys.size()));
                float previous = 0;
                for (size_t k = 0; k < keys.size(); ++k)
                {
                    const std::string keyWhere = At(where + " " + key, k);
                    const float time = ReadKeyTime(keys[k], keyWhere, previous);
                    // No curve is read for these keys, because a flag has no values in between to
                    // ease through.
                    timeline->SetFrame(static_cast<int>(k), time, ReadBool(keys[k], "flip", false, keyWhere));
                }
                timelines.push_back(std::move(timeline));
            }
        }
    }

    void ReadSlotTimelines(const Json& animation, const std::string& animationWhere,
                           std::vector<std::unique_ptr<Timeline>>& timelines)
    {
        const Json& slots = ReadArray(animation, "slots", animationWhere);
        for (size_t i = 0; i < slots.size(); ++i)
        {
            const Json& slot = slots[i];
            RequireObject(slot, At(animationWhere + " slots", i));
            const std::string slotName = RequireName(slot, "slot", At(animationWhere + " slots", i));
            const std::string where = animationWhere + " slot " + Quoted(slotName);
            const int slotIndex = SlotIndex(slotName, where);

            const Json& colors = ReadArray(slot, "color", where);
            if (!colors.empty())
            {
                auto timeline = std::make_unique<ColorTimeline>(slotIndex, static_cast<int>(colors.size()));
                float previous = 0;
                for (size_t k = 0; k < colors.size(); ++k)
                {
                    const std::string keyWhere = At(where + " color", k);
                    const float time = ReadKeyTime(colors[k], keyWhere, previous);
                    // ReadColor accepts a missing key and would leave the white set below, so the
                    // check is made here first. A colour key without a colour is an error, whereas
                    // a slot without one is not.
                    if (!Find(colors[k], "color"))
                        Fail(keyWhere, "missing 'color'");
                    float r = 1, g = 1, b = 1, a = 1;
                    ReadColor(colors[k], "color", keyWhere, r, g, b, a);
                    timeline->SetFrame(static_cast<int>(k), time, r, g, b, a);
                    ReadCurve(colors[k], *timeline, static_cast<int>(k), keyWhere);
                }
                timelines.push_back(std::move(timeline));
            }
            const Json& attachments = ReadArray(slot, "attachment", where);
            if (!attachments.empty())
            {
                auto timeline = std::make_unique<AttachmentTimeline>(slotIndex, static_cast<int>(attachments.size()));
                float previous = 0;
                for (size_t k = 0; k < attachments.size(); ++k)
                {
                    const std::string keyWhere = At(where + " attachment", k);
                    const float time = ReadKeyTime(attachments[k], keyWhere, previous);
                    // A missing or null name is stored as empty text. The name is not looked up in
                    // a skin, so a misspelt one does not end the read.
                    timeline->SetFrame(static_cast<int>(k), time, ReadString(attachments[k], "name", keyWhere));
                }
                timelines.push_back(std::move(timeline));
            }
        }
    }

    void ReadIkTimelines(const Json& animation, const std::string& animationWhere,
                         std::vector<std::unique_ptr<Timeline>>& timelines)
    {
        const Json& constraints = ReadArray(animation, "ik", animationWhere);
        for (size_t i = 0; i < constraints.size(); ++i)
        {
            const Json& constraint = constraints[i];
            RequireObject(constraint, At(animationWhere + " ik", i));
            const std::string name = RequireName(constraint, "constraint", At(animationWhere + " ik", i));
            const std::string where = animationWhere + " ik constraint " + Quoted(name);
            const auto found = m_ikIndexes.find(name);
            if (found == m_ikIndexes.end())
                Fail(where, "ik constraint " + Quoted(name) + " not found");
            // The index refers to m_data.ikConstraints, which is complete by the time animations
            // are read.
            const int index = found->second;
            const Json& keys = ReadArray(constraint, "keys", where);
            if (keys.empty())
                continue;
            auto timeline = std::make_unique<IkConstraintTimeline>(index, static_cast<int>(keys.size()));
            float previous = 0;
            for (size_t k = 0; k < keys.size(); ++k)
            {
                const std::string keyWhere = At(where + " keys", k);
                const float time = ReadKeyTime(keys[k], keyWhere, previous);
                // Each key falls back to mix 1 and positive bend on its own; the values of the
                // constraint itself or of the key before are not carried over.
                timeline->SetFrame(static_cast<int>(k), time, ReadFloat(keys[k], "mix", 1, keyWhere, 0, 1),
                                   ReadBool(keys[k], "bendPositive", true, keyWhere) ? 1 : -1);
                ReadCurve(keys[k], *timeline, static_cast<int>(k), keyWhere);
            }
            timelines.push_back(std::move(timeline));
        }
    }

    // Turns the sparse changes of each key into a full set of floats for the mesh, so the frames
    // of one timeline have the same length and do not depend on each other.
    void ReadDeformTimelines(const Json& animation, const std::string& animationWhere,
                             std::vector<std::unique_ptr<Timeline>>& timelines)
    {
        const Json& deforms = ReadArray(animation, "deform", animationWhere);
        for (size_t i = 0; i < deforms.size(); ++i)
        {
            const Json& deform = deforms[i];
            const std::string at = At(animationWhere + " deform", i);
            RequireObject(deform, at);
            const std::string skinName = RequireName(deform, "skin", at);
            const std::string slotName = RequireName(deform, "slot", at);
            const std::string attachmentName = RequireName(deform, "attachment", at);
            const std::string where = animationWhere + " deform of " + Quoted(attachmentName);
            const auto foundSkin = m_skins.find(skinName);
            if (foundSkin == m_skins.end())
                Fail(where, "skin " + Quoted(skinName) + " not found");
            // Deforms refer to one skin by name, so the same attachment name in another skin needs
            // an entry of its own.
            const std::shared_ptr<Skin>& skin = foundSkin->second;
            const int slotIndex = SlotIndex(slotName, where);
            const std::shared_ptr<Attachment>& attachment = skin->GetAttachment(slotIndex, attachmentName);
            if (!attachment)
                Fail(where, "skin " + Quoted(skinName) + " has no such attachment in slot " + Quoted(slotName));
            // The base that the changes are added to. For a plain mesh it is the vertices, so
            // frames hold final positions; for a skinned mesh it is zeros, so frames hold the bare
            // changes.
            std::vector<float> rest;
            if (const auto* mesh = dynamic_cast<const MeshAttachment*>(attachment.get()))
                rest = mesh->vertices;
            else if (const auto* skinned = dynamic_cast<const SkinnedMeshAttachment*>(attachment.get()))
                rest.assign(static_cast<size_t>(skinned->DeformLength()), 0.0f);
            else
                Fail(where, "only meshes can be deformed");
            const Json& keys = ReadArray(deform, "keys", where);
            if (keys.empty())
                continue;
            // Charged before the frames are built, because a key may be a few characters long and
            // still take a full set of floats: 1,000 keys on a mesh of 400 floats cost 400,000.
            Spend(keys.size() * rest.size(), where);
            const int vertexFloats = static_cast<int>(rest.size());
            // The timeline is given a plain pointer to the attachment. The skin owns it and is
            // itself held by m_data.skins, so it lives on after this Reading is gone.
            auto timeline = std::make_unique<DeformTimeline>(slotIndex, attachment.get(), vertexFloats,
                                                             static_cast<int>(keys.size()));
            timeline->SetRestVertices(rest.data());
            std::vector<float> frame;
            float previous = 0;
            for (size_t k = 0; k < keys.size(); ++k)
            {
                const std::string keyWhere = At(where + " keys", k);
                const float time = ReadKeyTime(keys[k], keyWhere, previous);
                // Starts again from the base for each key, so changes do not add up from key to
                // key, and floats that the key leaves out return to their base value.
                frame = rest;
                int offset = 0;
                if (const Json* value = Find(keys[k], "offset"))
                    offset = ToInt(*value, keyWhere + " offset", 0, vertexFloats);
                const std::vector<float> deltas = ReadFloats(keys[k], "vertices", keyWhere);
                // offset is at most vertexFloats, so the subtraction cannot go negative before the
                // cast. On a mesh of 8 floats an offset of 6 leaves room for 2 values, and an
                // offset of 8 for none.
                if (deltas.size() > static_cast<size_t>(vertexFloats - offset))
                    Fail(keyWhere,
                         "offset and vertices reach past the " + std::to_string(vertexFloats) + " floats of the mesh");
                // Offset counts floats, not vertices: offset 2 with the values 1, -1 moves the
                // second vertex by 1 in x and -1 in y.
                for (size_t v = 0; v < deltas.size(); ++v)
                    frame[static_cast<size_t>(offset) + v] += deltas[v];
                timeline->SetFrame(static_cast<int>(k), time, frame.data());
                ReadCurve(keys[k], *timeline, static_cast<int>(k), keyWhere);
            }
            timelines.push_back(std::move(timeline));
        }
    }

    // Builds one timeline for the whole animation, with a slot index for each place in the order.
    // Slot offsets are relative to the order of the slots in the file, not to the key before.
    void ReadDrawOrderTimeline(const Json& animation, const std::string& animationWhere,
                               std::vector<std::unique_ptr<Timeline>>& timelines)
    {
        const Json& keys = ReadArray(animation, "drawOrder", animationWhere);
        if (keys.empty())
            return;
        const std::string where = animationWhere + " drawOrder";
        const size_t slotCount = m_data.slots.size();
        // Charges each key for the full number of slots, even one without offsets, so the cost is
        // known before the keys are read.
        Spend(keys.size() * slotCount, where);
        auto timeline = std::make_unique<DrawOrderTimeline>(static_cast<int>(keys.size()));
        float previous = 0;
        for (size_t k = 0; k < keys.size(); ++k)
        {
            const std::string keyWhere = At(where, k);
            const float time = ReadKeyTime(keys[k], keyWhere, previous);
            const Json& offsets = ReadArray(keys[k], "offsets", keyWhere);
            // Stays empty when the key lists no offsets, and the frame then receives an empty
            // order, not a list of the slots in file order.
            std::vector<int> order;
            if (!offsets.empty())
            {
                // Each listed slot moves by its offset; the others keep their relative order in
                // the places left free.
                order.assign(slotCount, -1);
                // Slots that are not listed, in ascending order. original is the next slot not yet
                // dealt with, so each slot ends up either here or at a place of its own.
                std::vector<int> unchanged;
                int original = 0;
                for (size_t o = 0; o < offsets.size(); ++o)
                {
                    const std::string offsetWhere = At(keyWhere + " offsets", o);
                    RequireObject(offsets[o], offsetWhere);
                    const int slotIndex = SlotIndex(RequireName(offsets[o], "slot", offsetWhere), offsetWhere);
                    // After slot s is handled, original is s + 1, so both a repeated slot and one
                    // out of order fall below it.
                    if (slotIndex < original)
                        Fail(offsetWhere, "slots must be listed in slot order, each once");
                    while (original < slotIndex)
                        unchanged.push_back(original++);
                    const Json* offset = Find(offsets[o], "offset");
                    if (!offset)
                        Fail(offsetWhere, "missing 'offset'");
                    // The offset is limited to the slot count either way, which keeps the sum
                    // small before the exact test below. Slot 1 with offset 2 goes to place 3.
                    const int place =
                        original + ToInt(*offset, offsetWhere + " offset", -static_cast<long long>(slotCount),
                                         static_cast<long long>(slotCount));
                    // A value of -1 marks a free place, so one of 0 or more means that another
                    // listed slot has already taken it.
                    if (place < 0 || static_cast<size_t>(place) >= slotCount || order[static_cast<size_t>(place)] >= 0)
                        Fail(offsetWhere, "the offset moves the slot outside the draw order or onto another slot");
                    order[static_cast<size_t>(place)] = original++;
                }
                while (static_cast<size_t>(original) < slotCount)
                    unchanged.push_back(original++);
                // Fills the free places from the back, taking the last unlisted slot first, which
                // keeps their relative order. Of four slots with slot 1 moved by 2, the unlisted
                // ones are 0, 2, 3 and the result is 0, 2, 3, 1.
                for (size_t place = slotCount; place-- > 0;)
                {
                    if (order[place] < 0)
                    {
                        // Guards back(), which must not be called on an empty vector. Free places
                        // and unlisted slots are equal in number, as each listed slot takes
                        // exactly one place.
                        if (unchanged.empty())
                            Fail(keyWhere, "the offsets do not make a draw order");
                        order[place] = unchanged.back();
                        unchanged.pop_back();
                    }
                }
            }
            timeline->SetFrame(static_cast<int>(k), time, std::move(order));
        }
        timelines.push_back(std::move(timeline));
    }

    void ReadEventTimeline(const Json& animation, const std::string& animationWhere,
                           std::vector<std::unique_ptr<Timeline>>& timelines)
    {
        const Json& keys = ReadArray(animation, "events", animationWhere);
        if (keys.empty())
            return;
        const std::string where = animationWhere + " events";
        auto timeline = std::make_unique<EventTimeline>(static_cast<int>(keys.size()));
        float previous = 0;
        for (size_t k = 0; k < keys.size(); ++k)
        {
            const std::string keyWhere = At(where, k);
            Event event;
            event.time = ReadKeyTime(keys[k], keyWhere, previous);
            const std::string name = RequireName(keys[k], "name", keyWhere);
            const auto found = m_eventIndexes.find(name);
            if (found == m_eventIndexes.end())
                Fail(keyWhere, "event " + Quoted(name) + " not found");
            // Points into m_data.events, which must not grow, shrink or be reordered while the
            // timeline uses it, or the pointer would dangle.
            event.data = &m_data.events[static_cast<size_t>(found->second)];
            // Starts from the value of the event's definition, which the key may override. A
            // definition with int 5 gives 5 for a key without "int", and 0 for a key that says 0.
            event.intValue = event.data->intValue;
            if (const Json* value = Find(keys[k], "int"))
                event.intValue =
                    ToInt(*value, keyWhere + " int", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            event.floatValue = ReadFloat(keys[k], "float", event.data->floatValue, keyWhere);
            // Tests for the key itself, not for empty text, so a key can replace the definition's
            // text with "" or null. Just a missing key takes over the text of the definition.
            event.stringValue =
                Find(keys[k], "string") ? ReadString(keys[k], "string", keyWhere) : event.data->stringValue;
            timeline->SetFrame(static_cast<int>(k), std::move(event));
        }
        timelines.push_back(std::move(timeline));
    }

    // Held by reference and called once per attachment; the objects it makes are filled in here
    // and then owned by the skin.
    AttachmentLoader& m_loader;
    SkeletonData& m_data;
    std::unordered_map<std::string, int> m_boneIndexes;
    std::unordered_map<std::string, int> m_slotIndexes;
    std::unordered_map<std::string, int> m_ikIndexes;
    std::unordered_map<std::string, int> m_eventIndexes;
    // Holds the skins under the names used by the deform timelines. Sharing ownership means that
    // the map and m_data.skins refer to the same objects, so a lookup finds the attachments
    // already read.
    std::unordered_map<std::string, std::shared_ptr<Skin>> m_skins;
    // Running total for the whole file, not per animation, so many modest animations meet the same
    // cap as one large one.
    size_t m_spent = 0;
};
} // namespace

// Returns either complete data or null with the reason in m_error. Clearing the error first keeps
// a message from an earlier call from showing after a successful one.
std::shared_ptr<SkeletonData> SkeletonReader::ReadText(std::string_view json)
{
    m_error.clear();
    // Must come before the parse: it needs just the raw text, and it limits the nesting that the
    // parser has to follow.
    if (!NestingWithin(json, kMaxNesting))
    {
        m_error = "skeleton: nested deeper than " + std::to_string(kMaxNesting) + " levels";
        return nullptr;
    }
    JsonDocument document;
    std::string parseError;
    if (!document.Parse(json, parseError))
    {
        m_error = "skeleton: not valid JSON: " + parseError;
        return nullptr;
    }
    auto data = std::make_shared<SkeletonData>();
    try
    {
        // The Reading is a temporary, so its maps and its share in the skins are gone once this
        // line ends. The document stays alive throughout, as the values read are references into
        // it.
        Reading(m_loader, *data).Read(document.Root());
    }
    catch (const FormatError& error)
    {
        // The partly filled data is released on return, so callers do not see it. Just FormatError
        // is handled here; other exceptions, such as std::bad_alloc, pass on to the caller.
        m_error = error.message;
        return nullptr;
    }
    return data;
}

std::shared_ptr<SkeletonData> SkeletonReader::ReadFile(const std::string& path, const FileReader& fileReader)
{
    std::string text;
    // An empty fileReader is reported in the same way as a failed read, since calling it would not
    // be possible.
    if (!fileReader || !fileReader(path, text))
    {
        m_error = "cannot read " + path;
        return nullptr;
    }
    // ReadText resets m_error and sets it anew on failure, so the path is put in front afterwards.
    // The result reads from the outside in, for example "a.json: bone 'arm': its parents form a
    // cycle".
    std::shared_ptr<SkeletonData> data = ReadText(text);
    if (!data)
        m_error = path + ": " + m_error;
    return data;
}
} // namespace Skel
