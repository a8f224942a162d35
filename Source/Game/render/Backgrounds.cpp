// The background layers (stand-in).
#include "Source/Game/render/Backgrounds.h"

#include "core/UpdateTrace.h"

void Backgrounds::PlayAnimation(const String& key, bool loop, float fraction)
{
    m_key = key;
    m_fraction = fraction;
    m_loop = loop;
}

void Backgrounds::Update(float dt) { UpdateTrace::Record("Backgrounds", dt); }
