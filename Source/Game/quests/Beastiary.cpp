// The bestiary's discoveries.
#include "Source/Game/quests/Beastiary.h"

#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/races/Kraken.h"
#include "Source/Game/races/ScorpioSphinx.h"
#include "Source/Game/saves/Profile.h"

namespace
{
// The scorpion sphinx's death shows the boss banner.
[[maybe_unused]] const bool s_sphinxBanner = (ScorpioSphinx::SetBossDeathHook(&Beastiary::ShowBossDeath), true);
// And so does the kraken's.
[[maybe_unused]] const bool s_krakenBanner = (Kraken::SetBossDeathHook(&Beastiary::ShowBossDeath), true);
} // namespace

void Beastiary::DiscoverCreature(const vec2i& cell, const HashString& bestiaryName)
{
    Profile* profile = Profile::Instance();
    if (bestiaryName.Hash() == 0 || profile->HasBestiaryEntry(bestiaryName.Hash()))
        return;
    profile->AddBestiaryEntry(bestiaryName.Hash());
    EventsManager::Instance()->AddEvent(new NewCreatureEvent(cell, 1));
}
