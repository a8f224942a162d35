// What the running game does for the temples: the minimap shows the discovered temples of the
// world it shows.
#include "Source/Game/app/Game.h"
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/render/IMiniMapWorld.h"
#include "Source/Game/render/MiniMap.h"
#include "tests/Game/app/PaintedGameTest.h"

#include <gtest/gtest.h>

namespace
{
using GameShrinesTest = gametest::PaintedGameTest;

TEST_F(GameShrinesTest, TheMinimapShowsTheDiscoveredTemples)
{
    Paint({"......"});
    IMiniMapWorld* map = MiniMap::GetWorld();
    ASSERT_NE(map, nullptr);
    Ref<TempleEntity> hidden(new TempleEntity()), found(new TempleEntity());
    hidden->SetCellXY(1, 0);
    found->SetCellXY(4, 0);
    // The once-a-second hook of an explored temple discovers it; a hidden one stays unknown.
    Game::Instance()->GetWorld()->SetCellFlags(1, 0, 0x2);
    hidden->OnSecondTick(1.0f);
    found->OnSecondTick(1.0f);
    ASSERT_TRUE(found->IsOnMap());
    ASSERT_FALSE(hidden->IsOnMap());
    std::vector<vec2f> temples;
    map->CollectMapTemples(temples);
    EXPECT_EQ(temples, std::vector<vec2f>{found->GetTransform()->GetPosition()});
}
} // namespace
