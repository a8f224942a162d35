// Fuzz target: a peer's weather message (15 a shower's record, 16 a changed cell, 21 a player's
// rain spell) applied to a small world's weather. A message is taken only with its exact length
// and id; a taken record has finite edges and an intensity within range, a taken cell or spell
// lies in the grid, and every shower the weather then shows has finite edges.
// fuzz-link: game
#include "Source/Game/environment/Weather.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "fuzz/support/CellMessageFuzz.h"

#include <cmath>
#include <cstdint>

using cellmessagefuzz::Check;
using cellmessagefuzz::Word;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World* world = &cellmessagefuzz::SmallWorld();
    CurrentWorld = world;
    Weather& weather = *new Weather();
    const uint8_t id = size > 0 ? data[0] : 0;
    bool applied = false;
    if (id == Weather::kRecordMessage)
    {
        PrecipitationRecord record;
        const bool read = Weather::ReadRecordMessage(data, size, record);
        Check(!read || size == Weather::kRecordMessageSize);
        Check(!read || (std::isfinite(record.left) && std::isfinite(record.left + record.width) &&
                        record.intensity >= 0.0f && record.intensity <= Weather::kMaxIntensity));
        applied = weather.ApplyRecordMessage(data, size);
        Check(applied == read);
    }
    else if (id == Weather::kCellMessage)
    {
        applied = weather.ApplyCellMessage(data, size);
        Check(!applied ||
              (size == Weather::kCellMessageSize && Word(data, 1) >= 0 && Word(data, 1) < world->GetWidth() &&
               Word(data, 5) >= 0 && Word(data, 5) < world->GetHeight() * 5));
    }
    else if (id == Weather::kSpellMessage)
    {
        applied = weather.ApplySpellMessage(data, size);
        Check(!applied || (size == Weather::kSpellMessageSize && Word(data, 1) >= 0 && Word(data, 5) >= 0 &&
                           Word(data, 1) / world->GetCellSize() < world->GetWidth() &&
                           Word(data, 5) / world->GetCellSize() < world->GetHeight()));
    }
    else
    {
        Check(!weather.ApplyRecordMessage(data, size));
        Check(!weather.ApplyCellMessage(data, size));
        Check(!weather.ApplySpellMessage(data, size));
    }
    for (const Ref<Precipitation>& shower : weather.GetPrecipitations())
        Check(std::isfinite(shower->leftEdge) && std::isfinite(shower->rightEdge) &&
              shower->GetIntensity() <= Weather::kMaxIntensity);
    Weather::ReleaseInstance();
    CurrentWorld = nullptr;
    CoreServices::SetLog(nullptr);
    return 0;
}
