// The simple map icon of a creature game object: the image named by its kind's "params/ico".
// Drawing the icon comes with the render layer's icon drawing; until then it keeps the name and
// the loaded picture's reference stays empty.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/BaseString.h"

class Sprite;

class DrawSimpleIconBehaviour : public GameBehaviour
{
public:
    const String& GetImageName() const { return m_imageName; }
    void SetImageName(const String& name) { m_imageName = name; }
    Sprite* GetIcon() const { return m_icon; }

private:
    String m_imageName;
    // Not owned: the picture cache keeps it.
    Sprite* m_icon = nullptr;
};
