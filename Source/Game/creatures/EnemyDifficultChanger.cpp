// The difficulty changer's single step.
#include "Source/Game/creatures/EnemyDifficultChanger.h"

void EnemyDifficultChanger::Update(float dt)
{
    (void)dt;
    GameBehaviour::Destroy(this);
}
