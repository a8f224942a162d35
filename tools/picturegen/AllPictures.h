// Every picture and description that the picture generator writes under content/, gathered from
// the headers that draw them.
#pragma once

#include "tools/picturegen/AnimationPictures.h"
#include "tools/picturegen/AtlasPictures.h"
#include "tools/picturegen/BannerPictures.h"
#include "tools/picturegen/BeetlePictures.h"
#include "tools/picturegen/BlockPictures.h"
#include "tools/picturegen/BuildingSkeletonPictures.h"
#include "tools/picturegen/BurrowerPictures.h"
#include "tools/picturegen/CagePictures.h"
#include "tools/picturegen/DefencePictures.h"
#include "tools/picturegen/DevicePictures.h"
#include "tools/picturegen/HeartPictures.h"
#include "tools/picturegen/HeroPictures.h"
#include "tools/picturegen/HudPictures.h"
#include "tools/picturegen/InventoryPictures.h"
#include "tools/picturegen/ItemPictures.h"
#include "tools/picturegen/MenuFigurePictures.h"
#include "tools/picturegen/MenuPictures.h"
#include "tools/picturegen/ModeTilePictures.h"
#include "tools/picturegen/OverlayPictures.h"
#include "tools/picturegen/Pictures.h"
#include "tools/picturegen/PortalPictures.h"
#include "tools/picturegen/RoomPictures.h"
#include "tools/picturegen/ScenePictures.h"
#include "tools/picturegen/SkeletonPictures.h"
#include "tools/picturegen/SkyPictures.h"
#include "tools/picturegen/SpawnerPictures.h"
#include "tools/picturegen/TablePictures.h"
#include "tools/picturegen/ThoughtPictures.h"
#include "tools/picturegen/WeatherPictures.h"

#include <utility>
#include <vector>

namespace picturegen
{
// Joins the lists made by the separate drawing functions into one, in a fixed order: first what
// Outputs() gives, then each group as it stands in the braces. An entry carries its path with a
// picture or a text; AtlasOutputs(), for one, gives a picture and then its description for each of
// its four sheets, eight entries in all. Including a new header above adds nothing by itself: its
// function must also be called in the list.
inline std::vector<Output> AllOutputs()
{
    std::vector<Output> outputs = Outputs();
    // The elements of a braced list are const, so each group is copied into "more" by value; only
    // that copy lets the inner loop move the pictures out. The whole list is built, left to right,
    // before the first pass, and lives until the loop ends.
    for (std::vector<Output> more : {SkeletonOutputs(),
                                     AtlasOutputs(),
                                     AnimationOutputs(),
                                     SkyOutputs(),
                                     BlockOutputs(),
                                     SceneOutputs(),
                                     OverlayOutputs(),
                                     ItemOutputs(),
                                     ThoughtOutputs(),
                                     RoomOutputs(),
                                     HeartOutputs(),
                                     DeviceOutputs(),
                                     SpawnerOutputs(),
                                     TableOutputs(),
                                     CageOutputs(),
                                     CageSkeletonOutputs(),
                                     HeroOutputs(),
                                     PortalOutputs(),
                                     BuildingSkeletonOutputs(),
                                     HudOutputs(),
                                     InventoryOutputs(),
                                     WeatherOutputs(),
                                     DefenceOutputs(),
                                     BeetleOutputs(),
                                     BurrowerOutputs(),
                                     MenuOutputs(),
                                     MenuFigureOutputs(),
                                     BannerOutputs(),
                                     ModeTileOutputs()})
        for (Output& out : more)
            outputs.push_back(std::move(out));
    // Paths are not compared, so two groups that give the same path both stay in the result, the
    // later group's entry after the earlier one's.
    return outputs;
}
} // namespace picturegen
