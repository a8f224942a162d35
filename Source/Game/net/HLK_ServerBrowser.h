// The server browser of the second network layer: the lists of hosted games on the local network
// and on the internet.
// Stand-in: the requests are counted and the list stays as it is (empty unless filled by hand);
// the lobby search through the store client comes with the multiplayer layer.
#pragma once

#include <cstdint>
#include <vector>

class HLK_ServerBrowser
{
public:
    struct Entry
    {
        uint64_t lobbyId = 0;
    };

    void RequestLanList() { ++m_lanRequests; }
    void RequestInternetList() { ++m_internetRequests; }
    std::vector<Entry>& GetEntries() { return m_entries; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    int GetLanRequests() const { return m_lanRequests; }
    int GetInternetRequests() const { return m_internetRequests; }

private:
    std::vector<Entry> m_entries;
    int m_lanRequests = 0;
    int m_internetRequests = 0;
};
