// The registry of the world's attackable objects: the sprites of the order marks.
#include "Source/Game/combat/EnemyManager.h"

#include "Source/Game/render/Sprite.h"

#include <string>

EnemyManager::EnemyManager() = default;

EnemyManager::~EnemyManager() = default;

Sprite* EnemyManager::GetMarkSprite(int32_t kind)
{
    static constexpr const char* kPictures[] = {"gfx/extra/target", "gfx/extra/scissors", "gfx/extra/lasso",
                                                "gfx/extra/release"};
    if (kind < 0 || kind >= static_cast<int32_t>(m_markSprites.size()))
        return nullptr;
    Ref<Sprite>& sprite = m_markSprites[static_cast<size_t>(kind)];
    if (!sprite)
    {
        sprite = Ref<Sprite>(new Sprite());
        if (!sprite->SetImage(std::string(kPictures[kind])))
            m_markFailed[static_cast<size_t>(kind)] = true;
    }
    return m_markFailed[static_cast<size_t>(kind)] ? nullptr : sprite.Get();
}
