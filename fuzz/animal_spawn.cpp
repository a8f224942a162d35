// Fuzz target: the creature registry's difficulty table "data/difficulty.csv", the animals'
// "spawn" element and the animals' saved spawning state. The input is cut at its first two zero
// bytes: the table text, the spawn element's document, then the record. Every table row is a pair
// of non-zero numbers or (1, 1); a record that is refused changes nothing, and one that is read
// saves, reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/creatures/Animal.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using fuzzsupport::Check;

// The three flags and the countdown, as the record holds them.
struct State
{
    bool started;
    float countdown;
    bool firstPass;
    bool operator==(const State& other) const
    {
        // A countdown read as NaN compares by its bits.
        return started == other.started && firstPass == other.firstPass &&
               std::string_view(reinterpret_cast<const char*>(&countdown), sizeof countdown) ==
                   std::string_view(reinterpret_cast<const char*>(&other.countdown), sizeof other.countdown);
    }
};

State Current() { return State{Animal::IsSpawningStarted(), Animal::GetSpawnCountdown(), Animal::IsFirstPassDone()}; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_quiet = (CoreServices::SetLog(&fuzzsupport::QuietLog), true);
    (void)s_quiet;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string parts[2];
    for (std::string& part : parts)
    {
        const size_t cut = rest.find('\0');
        part = std::string(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    const std::vector<uint8_t> record(rest.begin(), rest.end());

    for (const auto& [attack, health] : MonstersManager::ParseDifficultyTable(parts[0]))
        Check(attack != 0.0f && health != 0.0f);

    TiXmlDocument document;
    document.Parse(parts[1].c_str());
    Animal::LoadSpawnConfig(document.RootElement());
    for (const Animal::Kind& kind : Animal::GetKinds())
        (void)kind.name.size();

    const State before = Current();
    testsupport::MemoryByteStream in(record);
    if (!Animal::LoadSpawnState(in))
        Check(Current() == before);
    else
    {
        testsupport::MemoryByteStream first;
        Check(Animal::SaveSpawnState(first));
        first.Rewind();
        Check(Animal::LoadSpawnState(first));
        testsupport::MemoryByteStream second;
        Check(Animal::SaveSpawnState(second));
        Check(second.Bytes() == first.Bytes());
    }
    Animal::ResetPopulation();
    return 0;
}
