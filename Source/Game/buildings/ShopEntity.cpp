// The shop's picture by the time of day and the water.
#include "Source/Game/buildings/ShopEntity.h"

#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/world/WorldTypes.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutSpine.h"

#include <array>

// Turns the day phase and the water level at the shop's cell into a code, and the code into an
// animation name. Update does this at a fixed period and hands the name to the layout's spine
// element only when the code differs from the stored one.
REGISTER_GAME_OBJECT(ShopEntity)

namespace
{
// Indexed by the picture code: three day entries, then three night entries, each in the order cat
// gone, orc gone, both present.
const std::array<const char*, 6> kAnimations = {"main_day_without_cat",   "main_without_orc", "main_day",
                                                "main_night_without_cat", "main_without_orc", "main_night"};
} // namespace

int32_t ShopEntity::PictureCode(int32_t dayPhase, int32_t waterLevel)
{
    const bool day = dayPhase == 0 || dayPhase == 1 || dayPhase == 5;
    // The higher level is tested first, so 5 and above give 1, exactly 4 gives 0 and less gives 2.
    // Phase 2 with water 4 makes 3 + 0 = 3, "main_night_without_cat".
    const int32_t water = waterLevel >= kOrcLeaves ? 1 : waterLevel == kCatLeaves ? 0 : 2;
    return (day ? 0 : 3) + water;
}

const char* ShopEntity::AnimationOf(int32_t code)
{
    return code >= 0 && code < static_cast<int32_t>(kAnimations.size()) ? kAnimations[static_cast<size_t>(code)]
                                                                        : nullptr;
}

void ShopEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    // The timer stands still as well while behaviours are present.
    if (!GetBehaviours().empty())
        return;
    if (SpineAniWrapper* skeleton = GetSkeleton(); skeleton && skeleton->IsFinished())
        skeleton->Play(true);
    m_timer -= dt;
    if (m_timer > 0.0f)
        return;
    // Restarted before the lookups, so a missing layout or world is tried again a full period
    // later.
    m_timer = kCheckPeriod;
    const engLayout* layout = GetLayout();
    const engLayoutObject* root = layout ? layout->GetRoot() : nullptr;
    auto* spine = root ? dynamic_cast<engLayoutSpine*>(root->FindByName("spine")) : nullptr;
    const World* world = GetWorld();
    const IGameWorld* query = IGameWorld::Of(world);
    if (!spine || !query)
        return;
    const vec2i& at = GetCellPos();
    const int32_t code = PictureCode(query->GetDayPhase(), Water::GetWaterLevel(*world, CellPos{at.x, at.y}));
    // The stored code starts at -1, which PictureCode does not return, so the first look sets an
    // animation.
    if (code != m_pictureCode)
    {
        m_pictureCode = code;
        spine->SetAnimation(AnimationOf(code));
    }
    spine->SetLoop(true);
    spine->SetPlay(true);
}
