// The host page's slot rules apart from the window: an empty slot's settings, played-time texts,
// the hosted name, the weather code, the technology modes and the sizes offered for a planet.
#include "Source/Game/net/HLK_HostSlots.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

// The password and world name are filled beforehand to show that they are overwritten and not just
// left at their initial values.
TEST(HLK_HostSlotsTest, AnEmptySlotStartsWithTheDefaultsAndTheNameOfItsPlayer)
{
    SlotSettings slot;
    slot.password = "old";
    slot.worldName = "old";
    HLK_HostSlots::ApplyEmptySlotDefaults(slot, "Ann");
    EXPECT_EQ(slot.worldName, "Ann`s world");
    EXPECT_EQ(slot.password, "");
    EXPECT_NE(slot.guid, 0u);
    // Filling in the defaults does not make the slot a used one: both marks are still set
    // afterwards.
    EXPECT_TRUE(slot.empty && slot.defaultNamePending) << "the marks stay";
    EXPECT_EQ(slot.planet, "usual_medium");
    EXPECT_EQ(slot.maxPlayers, 5);
    EXPECT_EQ(slot.maxDwarfs, 10);
    EXPECT_EQ(slot.respawnTime, 3);
    EXPECT_EQ(slot.personalResourceCount, 50);
    EXPECT_EQ(slot.manaCount, 100);
    EXPECT_EQ(slot.manaNerf, 1);
    EXPECT_TRUE(slot.unlimitedResources);
    EXPECT_EQ(slot.weather, "normal");
    EXPECT_EQ(slot.size, "normal");
    EXPECT_EQ(slot.techMode, 2);
    EXPECT_EQ(slot.difficulty, 2);
    EXPECT_EQ(slot.waveFrequency, 1);
    // The second slot has the same player name, so the guid cannot be made from the name alone.
    SlotSettings other;
    HLK_HostSlots::ApplyEmptySlotDefaults(other, "Ann");
    EXPECT_NE(other.guid, slot.guid) << "each empty slot a new guid";
}

// Played time is cut down to whole minutes, never rounded up, and padded to two digits: 3725
// seconds are one hour and 125 seconds over, so "01" and "02", while 599.9 stays at nine minutes.
// NaN and negative times count as zero.
TEST(HLK_HostSlotsTest, TextsNamesCodesAndModesAsTheHostPageShowsThem)
{
    const struct
    {
        float seconds;
        const char* hours;
        const char* minutes;
    } times[] = {{3725.0f, "01", "02"},
                 {36000.0f, "10", "00"},
                 {600.0f, "00", "10"},
                 {599.9f, "00", "09"},
                 {35999.0f, "09", "59"},
                 {0.0f, "00", "00"},
                 {std::numeric_limits<float>::quiet_NaN(), "00", "00"},
                 {-5.0f, "00", "00"}};
    for (const auto& c : times)
    {
        const auto [hours, minutes] = HLK_HostSlots::PlayedTimeTexts(c.seconds);
        EXPECT_EQ(hours, c.hours) << c.seconds;
        EXPECT_EQ(minutes, c.minutes) << c.seconds;
    }
    // Only spaces at the two ends are removed. Inner double spaces and a leading tab stay, and a
    // name with nothing left becomes "<...>".
    const struct
    {
        const char* name;
        const char* hosted;
    } names[] = {{"   ", "<...>"}, {"", "<...>"}, {" Deep halls ", "Deep halls"}, {"a  b", "a  b"}, {"\tx", "\tx"}};
    for (const auto& c : names)
        EXPECT_EQ(HLK_HostSlots::HostedName(c.name), c.hosted) << "[" << c.name << "]";
    EXPECT_EQ(HLK_HostSlots::WeatherCode("low"), 0);
    // Upper case shows that the code is found whatever the case of the name.
    EXPECT_EQ(HLK_HostSlots::WeatherCode("NORMAL"), 1);
    EXPECT_EQ(HLK_HostSlots::WeatherCode("rainy"), 2);
    // Mode 3 stands alone only for 1 together with true; changing either argument brings mode 2
    // back.
    EXPECT_EQ(HLK_HostSlots::TechModeChoices(1, true), std::vector<int32_t>{3});
    EXPECT_EQ(HLK_HostSlots::TechModeChoices(1, false), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(HLK_HostSlots::TechModeChoices(0, true), (std::vector<int32_t>{2, 3}));
}

// A size is offered when its include list is empty, says "all" or names the planet, and its
// exclude list neither says "all" nor names it. Exclusion wins: "not_green" includes all planets
// yet is dropped for greenvale and frostvale.
TEST(HLK_HostSlotsTest, SizesAreOfferedByTheirIncludeAndExcludeLists)
{
    using Size = HLK_HostSlots::SizeChoice;
    const std::vector<Size> sizes = {{"small", "", "", "", false},
                                     {"never", "", "", "all", false},
                                     {"only_green", "", "greenvale", "", false},
                                     {"not_green", "", "all", "greenvale,frostvale", false},
                                     {"phone", "", "", "", true},
                                     {"normal", "", "greenvale,usual_medium", "", false}};
    // Compares names in sequence, so the offered sizes must also keep the order of the full list.
    const auto names = [](const std::vector<Size>& offered) {
        std::vector<std::string> out;
        for (const Size& size : offered)
            out.push_back(size.name);
        return out;
    };
    EXPECT_EQ(names(HLK_HostSlots::OfferedSizes(sizes, "greenvale")),
              (std::vector<std::string>{"small", "only_green", "normal"}));
    EXPECT_EQ(names(HLK_HostSlots::OfferedSizes(sizes, "usual_medium")),
              (std::vector<std::string>{"small", "not_green", "normal"}));
    const std::vector<Size> frozen = HLK_HostSlots::OfferedSizes(sizes, "frostvale");
    EXPECT_EQ(names(frozen), std::vector<std::string>{"small"});
    // The index counts within the offered list: "normal" is at 5 in the full list but at 2 among
    // the three offered for greenvale.
    EXPECT_EQ(HLK_HostSlots::SizeIndex(HLK_HostSlots::OfferedSizes(sizes, "greenvale"), "normal"), 2);
    EXPECT_EQ(HLK_HostSlots::SizeIndex(frozen, "normal"), 0) << "a size no longer offered: the first";
}
