// The workshop items that the loading sequence waits for: a counter and the item records.
#pragma once

#include "Source/Game/saves/DRM_Workshop.h"

#include <cstdint>
#include <vector>

class WorkshopDownloads
{
public:
    // Destroys every record and empties the list.
    void Clear() { m_records.clear(); }
    DRM_Workshop::Items& GetRecords() { return m_records; }
    const DRM_Workshop::Items& GetRecords() const { return m_records; }
    int32_t counter = 0;

private:
    DRM_Workshop::Items m_records;
};
