// Fuzz target: the store's statistics file of a user. A record read is written again and reads
// back to the same record and the same bytes.
#include "Tarnex/libs/store/StoreStatsFile.h"
#include "fuzz/support/FuzzCheck.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Store::UserStatsRecord record;
    if (!Store::DecodeUserStats(data, size, record))
        return 0;
    const std::vector<uint8_t> bytes = Store::EncodeUserStats(record);
    Store::UserStatsRecord again;
    Check(Store::DecodeUserStats(bytes.data(), bytes.size(), again));
    Check(Store::EncodeUserStats(again) == bytes);
    Check(again.intStats == record.intStats && again.achievements == record.achievements);
    return 0;
}
