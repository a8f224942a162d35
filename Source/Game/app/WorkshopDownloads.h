// The workshop downloads that the loading sequence waits for: a counter and the download records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct WorkshopDownload
{
    uint64_t itemId = 0;
    // 0 to 1.
    float progress = 0.0f;
};

class WorkshopDownloads
{
public:
    // Destroys every record and empties the list.
    void Clear() { m_records.clear(); }
    std::vector<std::unique_ptr<WorkshopDownload>>& GetRecords() { return m_records; }
    int32_t counter = 0;

private:
    std::vector<std::unique_ptr<WorkshopDownload>> m_records;
};
