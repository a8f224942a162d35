// The heart sprite's own fade.
#include "Source/Game/render/HeartSprite.h"

#include "Source/Game/render/AniFadeOut.h"

void HeartSprite::Update(float dt)
{
    Sprite::Update(dt);
    if (!IsAnyPlaying() && GetColor()->a >= 1)
        AddAnimation(new AniFadeOut(kIdleFade));
}
