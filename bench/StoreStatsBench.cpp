// The caller's time of one statistics store of the offline store, as the game makes one in the
// frame of an achievement: a statistic set, then StoreStats, over a user file of 12 statistics and
// 20 achievements in a temporary folder on the machine's disk. Each store is timed alone, with the
// one before it answered (its file written), as achievements come seconds apart in play. Counts
// the caller's own allocations per store once the first store is made.
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "bench/AllocationCount.h"
#include "core/CoreServices.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace
{
std::u16string s_benchUserFolder;
std::u16string BenchUserFolder() { return s_benchUserFolder; }
void DropLine(int, std::string_view) {}

void BM_StoreStatsCallerTime(benchmark::State& state)
{
    char name[] = "/tmp/qm_storestats_XXXXXX";
    if (!::mkdtemp(name))
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string home = name;
    s_benchUserFolder = std::filesystem::path(home + "/").u16string();
    CoreServices::SetUserFolder(&BenchUserFolder);
    CoreServices::SetLog(&DropLine);
    Store::Shutdown();
    Store::Init();
    Store::IStoreBackend* store = Store::Backend();
    const Store::UserId self = Store::GetCurrentUser();
    for (int i = 0; i < 12; ++i)
        store->SetStat(self, "stat_ach_number_" + std::to_string(i), i);
    for (int i = 0; i < 20; ++i)
        store->SetAchievement(self, "ACH_NUMBER_" + std::to_string(i));
    int answers = 0;
    int failures = 0;
    Store::RegisterCallback<Store::UserStatsStored>([&](const Store::UserStatsStored& answer) {
        ++answers;
        failures += answer.result == Store::kResultOk ? 0 : 1;
    });
    // The first store names the file and takes the writer's room.
    store->StoreStats(self);
    const std::string key = "stat_ach_number_0";
    int32_t value = 0;
    long long allocations = 0;
    double longest = 0.0;
    for (auto _ : state)
    {
        const int before = answers;
        const long long allocationsBefore = benchsupport::ThreadAllocationCount();
        const auto start = std::chrono::steady_clock::now();
        store->SetStat(self, key, ++value);
        store->StoreStats(self);
        const auto end = std::chrono::steady_clock::now();
        allocations += benchsupport::ThreadAllocationCount() - allocationsBefore;
        const double seconds = std::chrono::duration<double>(end - start).count();
        longest = std::max(longest, seconds);
        state.SetIterationTime(seconds);
        // Waits for the answer (the file on the disk) before the next store.
        while (answers == before)
        {
            Store::RunCallbacks();
            if (answers == before)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    state.counters["caller_allocs_per_store"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["longest_store_us"] = longest * 1.0e6;
    state.counters["failed_stores"] = failures;
    Store::Shutdown();
    CoreServices::SetLog(nullptr);
    CoreServices::SetUserFolder(nullptr);
    std::filesystem::remove_all(home);
}
} // namespace

BENCHMARK(BM_StoreStatsCallerTime)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
