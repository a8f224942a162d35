// The rigid-body test object: its set-up and its key-driven update.
#include "Source/Game/tools/Debug_TestRigidbody.h"

#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/IGameCamera.h"
#include "framework/engInput.h"

// Registers the class with the object factory and drives a rigid body straight from the keyboard.
// Instantiate makes sure the body is there and configures it. Update looks the body up again on
// each call, overwrites its velocity from the keys held and then points the camera at the object.
REGISTER_GAME_OBJECT(Debug_TestRigidbody)

Debug_TestRigidbody::Debug_TestRigidbody() : GameObject(true, false) {}

void Debug_TestRigidbody::Instantiate()
{
    RigidBodySimplyfied* body = GetComponent<RigidBodySimplyfied>();
    if (!body)
    {
        body = new RigidBodySimplyfied();
        AddComponent(body);
    }
    body->SetBounceRatio(vec2f(0.0f, 0.0f));
    body->SetVelocityDamping(vec2f(5000.0f, 5000.0f));
    body->SetGravity(vec2f(0.0f, 0.0f));
    GetSizeRect().SetSize(kSize, kSize);
}

void Debug_TestRigidbody::Update(float dt)
{
    (void)dt;
    const engInput* input = engInput::Instance();
    // Of two opposite keys held together, left and up win.
    float x = 0.0f, y = 0.0f;
    if (input->GetKeyState(kKeyPadLeft))
        x = -1.0f;
    else if (input->GetKeyState(kKeyPadRight))
        x = 1.0f;
    if (input->GetKeyState(kKeyPadUp))
        y = -1.0f;
    else if (input->GetKeyState(kKeyPadDown))
        y = 1.0f;
    // The velocity is replaced, not added to, so with no key held it is set to zero. Left and up
    // together give (-50, -50), about 70.7 units per second, which is faster than one axis alone.
    if (RigidBodySimplyfied* body = GetComponent<RigidBodySimplyfied>())
        body->m_velocity = vec2f(x * kSpeed, y * kSpeed);
    // The running game's camera, while a game runs.
    if (IGameCamera* camera = IGameCamera::Get(); camera && GetTransform())
        camera->ScrollCameraTo(GetTransform()->GetPosition(), false);
}
