// What a creature says aloud: the speaker behaviour belongs to the HUD above the creatures, which
// installs the sayer. Without a sayer nothing is said.
#pragma once

#include "core/BaseString.h"

class GameObject;

class MobSpeech
{
public:
    // Lets the object's speaker say the key when the object has one that is silent; true when it
    // spoke.
    using Sayer = bool (*)(GameObject& owner, const String& key);

    static void SetSayer(Sayer sayer) { s_sayer = sayer; }
    static Sayer GetSayer() { return s_sayer; }
    static bool SayIfSilent(GameObject& owner, const String& key) { return s_sayer && s_sayer(owner, key); }

private:
    static inline Sayer s_sayer = nullptr;
};
