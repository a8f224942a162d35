// The setup-pose records of a skeleton's bones, slots, events and IK constraints, as read from a
// skeleton file. They never change once the skeleton data is complete.
#pragma once

#include <string>
#include <vector>

namespace Skel
{
struct BoneData
{
    int index = 0;
    std::string name;
    int parent = -1; // index of the parent bone, -1 for a root
    float length = 0;
    float x = 0, y = 0;
    float rotation = 0; // degrees, counter-clockwise with y up
    float scaleX = 1, scaleY = 1;
    bool inheritScale = true;
    bool inheritRotation = true;
    bool flipX = false, flipY = false;
};

struct SlotData
{
    int index = 0;
    std::string name;
    int bone = 0;
    float r = 1, g = 1, b = 1, a = 1;
    std::string attachmentName; // empty: no attachment in the setup pose
};

struct EventData
{
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// One key of an event timeline: the event's own values, which default to its data's.
struct Event
{
    const EventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// Turns one bone, or a parent and its child, so that the end of the chain points at a target.
struct IkConstraintData
{
    std::string name;
    std::vector<int> bones; // one bone, or a parent followed by its child
    int target = 0;
    float mix = 1;         // 0 keeps the animated pose, 1 follows the target fully
    int bendDirection = 1; // 1 bends counter-clockwise, -1 clockwise
};
} // namespace Skel
