// The join page's list without its window: 200 listed lobbies turned into rows and sorted with the
// favourites and recent games first (the work of a list answer before the rows are laid out), and
// a frame of the ping round with its answer, which allocates nothing.
#include "Source/Game/net/HLK_ServerRows.h"
#include "bench/AllocationCount.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// Every field is computed from the index, so each run sorts the same list and timings stay
// comparable.
std::vector<ServerBrowserEntry> Entries()
{
    std::vector<ServerBrowserEntry> entries(200);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        ServerBrowserEntry& entry = entries[i];
        // The remainder binds before the sum, and 7919 shares no factor with 200, so the guids are
        // a shuffle of 1000 to 1199 without repeats: i = 1 gives 1119.
        entry.guid = 1000 + i * 7919 % 200;
        entry.lobbyId = 0x0186000000000000ULL + i;
        entry.serverId = 0x0190000000000000ULL + i;
        entry.serverName = "Hall number " + std::to_string(i * 37 % 200);
        entry.tags = {i % 2 ? "creative" : "survival"};
        entry.members = static_cast<int32_t>(i % 5);
        entry.maxPlayers = 5;
        // Runs from -100 to 99, so half the entries carry a negative ping.
        entry.ping = static_cast<int32_t>(i) - 100;
        entry.mods = {"Deeper caves"};
        entry.modIds = {"1001"};
    }
    return entries;
}

void BM_ServerRowsOf200(benchmark::State& state)
{
    const std::vector<ServerBrowserEntry> entries = Entries();
    // All of these guids occur in the list; 1003 is both a favourite and recent.
    const std::vector<uint64_t> favourites = {1003, 1050, 1111};
    const std::vector<uint64_t> recent = {1020, 1003, 1100, 1007, 1180};
    for (auto _ : state)
    {
        // Rebuilt in each pass, since sorting rows left ordered by the previous pass would be
        // different work.
        std::vector<ServerRow> rows = HLK_ServerRows::RowsFromEntries(entries, favourites);
        const int32_t selected = HLK_ServerRows::SortRows(rows, recent, HLK_ServerRows::kColumnName, true, 0);
        benchmark::DoNotOptimize(selected);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ServerRowsOf200)->Unit(benchmark::kMicrosecond);

void BM_PingRoundFrame(benchmark::State& state)
{
    std::vector<ServerRow> rows = HLK_ServerRows::RowsFromEntries(Entries(), {});
    HLK_PingRound round;
    round.Start(rows.size());
    uint64_t sent = 0;
    // Made once, outside the loop, so its construction is not counted.
    const std::function<void(uint64_t)> send = [&sent](uint64_t id) { sent += id; };
    const long long before = benchsupport::ThreadAllocationCount();
    for (auto _ : state)
    {
        round.OnTick(rows.size());
        round.Update(0.05f, rows, HLK_ServerRows::kColumnPing, send);
        // This id is that of entry 16.
        benchmark::DoNotOptimize(round.OnPingTime(rows, 0x0190000000000010ULL, 0.042f));
        if (round.TakeResort())
            HLK_ServerRows::SortRows(rows, {}, HLK_ServerRows::kColumnPing, true, 0);
    }
    benchmark::DoNotOptimize(sent);
    // A total over all iterations, not a mean; building the rows came before the first count.
    state.counters["allocations"] = static_cast<double>(benchsupport::ThreadAllocationCount() - before);
}
BENCHMARK(BM_PingRoundFrame);
} // namespace
