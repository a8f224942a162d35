// The one-off camera shake of an object that comes into being in view.
#include "Source/Game/render/EarthQuakeBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/Frustum.h"
#include "Tarnex/portable/Portable.h"

// Start turns three text parameters into one AniShake on the camera and then destroys the
// behaviour, so a shake is tried only once per start. The camera comes from the function given to
// SetCameraSource; while there is none, the shake is skipped.
REGISTER_GAME_BEHAVIOUR(EarthQuakeBehaviour)

namespace
{
float QuakeParam(const GameBehaviour& behaviour, const char* name)
{
    // An empty text counts as 0 and does not reach the parser.
    const String& text = behaviour.GetParam(HashString(name));
    return text.empty() ? 0.0f : EngStrToFloat(text.c_str());
}
} // namespace

void EarthQuakeBehaviour::Start()
{
    const Transform* transform = GetTransform();
    AnimationContainer* camera = GetCamera();
    // The order matters: the cell is read only once the transform is known to exist.
    if (transform && camera && Frustum::Instance()->IsCellVisible(transform->GetCell()))
        camera->AddAnimation(
            new AniShake(QuakeParam(*this, "freq"), QuakeParam(*this, "amp"), QuakeParam(*this, "duration"), 0));
    GameBehaviour::Destroy(this);
}
