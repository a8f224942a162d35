// The switchable record of per-frame updates.
#include "core/UpdateTrace.h"

#include <utility>

namespace UpdateTrace
{
namespace
{
bool s_on = false;
std::vector<Entry>& Entries()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static std::vector<Entry> s_entries;
    return s_entries;
}
} // namespace

void Start()
{
    Entries().clear();
    s_on = true;
}

std::vector<Entry> Stop()
{
    s_on = false;
    // Leaves an empty record behind, so a second Stop returns nothing.
    return std::exchange(Entries(), {});
}

bool IsOn() { return s_on; }

void Record(const char* name, float dt)
{
    if (s_on)
        Entries().push_back(Entry{name ? name : "", dt});
}
} // namespace UpdateTrace
