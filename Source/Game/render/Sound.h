// One entry of the sound catalogue: a name, the sound files one of which is chosen at each start,
// and the properties that say how it plays (volume, delay, loop, sequence, instance limit,
// audible distance, streamed ambience, music).
#pragma once

#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/Properties.h"
#include "core/ReferenceCount.h"
#include "core/qoArray.h"

#include <string>

class engXmlNode;

class Sound : public ReferenceCount
{
public:
    Sound() = default;
    ~Sound() override = default;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Fills the entry from one "sound" element: its "name", its "file" list (a single file also
    // collects its numbered variants that exist), the "mod" folder of its files and its
    // "properties".
    void LoadFromXml(const engXmlNode& node);

    // The name equals text ignoring letter case (A to Z).
    bool IsNamed(const String& text) const;
    bool IsNamed(const HashString& other) const;

    Properties properties;
    HashString name;
    qoArray<std::string> files;
    bool ambient = false;
};
