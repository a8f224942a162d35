// Two (or more) games on the loopback store in one test process: an in-process broker on a free
// port, a backend per game, and the store client switched to whichever game the test acts as.
// Also a raw connection to the broker that sends whatever records a test makes.
#pragma once

#include "Tarnex/libs/store/LoopbackBroker.h"
#include "Tarnex/libs/store/LoopbackStoreBackend.h"
#include "Tarnex/libs/store/LoopbackWire.h"
#include "Tarnex/libs/store/StoreClient.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport
{
class LoopbackGames
{
public:
    explicit LoopbackGames(uint32_t brokerTimeoutMs = Store::kDefaultLoopbackTimeoutMs)
    {
        m_broker.SetPeerTimeout(brokerTimeoutMs);
        started = m_broker.Start(0);
        Store::Shutdown();
        Store::Init(nullptr);
    }
    ~LoopbackGames()
    {
        Store::Shutdown();
        m_parked.clear();
    }

    Store::LoopbackBroker& Broker() { return m_broker; }

    // A game under the name, connected and welcomed (nullptr when that failed); the store client
    // acts as it.
    Store::LoopbackStoreBackend* Join(const std::string& name)
    {
        auto game = std::make_unique<Store::LoopbackStoreBackend>("", name, m_broker.GetPort());
        Store::LoopbackStoreBackend* raw = game.get();
        if (!game->StartConnect())
            return nullptr;
        m_parked.push_back(std::move(game));
        ActAs(raw);
        if (!PumpUntil([raw] { return raw->IsConnected() || raw->WasRefused(); }))
            return nullptr;
        return raw->IsConnected() ? raw : nullptr;
    }
    // Ends a game as a game quits: it says goodbye to the broker.
    void Leave(Store::LoopbackStoreBackend* game)
    {
        if (Store::Backend() == game)
            Store::ReplaceBackend(nullptr);
        for (auto it = m_parked.begin(); it != m_parked.end(); ++it)
            if (it->get() == game)
            {
                m_parked.erase(it);
                return;
            }
    }
    // The store client acts as the game from now on.
    void ActAs(Store::LoopbackStoreBackend* game)
    {
        if (Store::Backend() == game)
            return;
        for (auto& parked : m_parked)
            if (parked.get() == game)
            {
                std::unique_ptr<Store::IStoreBackend> taken = std::move(parked);
                parked = Store::ReplaceBackend(std::move(taken));
                std::erase_if(m_parked, [](const auto& p) { return p == nullptr; });
                return;
            }
    }
    // Games whose pump runs; a game left out stops answering.
    std::vector<Store::LoopbackStoreBackend*> Games()
    {
        std::vector<Store::LoopbackStoreBackend*> games;
        if (auto* installed = dynamic_cast<Store::LoopbackStoreBackend*>(Store::Backend()))
            games.push_back(installed);
        for (auto& parked : m_parked)
            games.push_back(static_cast<Store::LoopbackStoreBackend*>(parked.get()));
        return games;
    }
    // Services the broker and the games (all but the silent one) once.
    void PumpOnce(const Store::LoopbackStoreBackend* silent = nullptr)
    {
        m_broker.Service(0);
        for (Store::LoopbackStoreBackend* game : Games())
            if (game != silent)
                game->Service();
        m_broker.Service(1);
    }
    // Pumps until done answers true or the time is up; answers done's last word.
    bool PumpUntil(const std::function<bool()>& done, int milliseconds = 3000,
                   const Store::LoopbackStoreBackend* silent = nullptr)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            PumpOnce(silent);
        }
        return true;
    }

    bool started = false;

private:
    Store::LoopbackBroker m_broker;
    std::vector<std::unique_ptr<Store::IStoreBackend>> m_parked;
};

// A connection to the broker that is no game of the store: it sends the records it is given.
class RawBrokerClient
{
public:
    explicit RawBrokerClient(uint16_t port)
    {
        Store::AcquireEnet();
        m_host = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress address{};
        address.host = ENET_HOST_TO_NET_32(0x7F000001u);
        address.port = port;
        m_peer = m_host ? enet_host_connect(m_host, &address, 1, 0) : nullptr;
    }
    ~RawBrokerClient()
    {
        if (m_host)
            enet_host_destroy(m_host);
        Store::ReleaseEnet();
    }
    // Services the connection once; records received are kept.
    void Service()
    {
        ENetEvent event;
        while (m_host && enet_host_service(m_host, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                connected = true;
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                received.emplace_back(event.packet->data, event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
            }
        }
    }
    void Send(const std::vector<uint8_t>& record)
    {
        ENetPacket* packet = enet_packet_create(record.data(), record.size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(m_peer, 0, packet) != 0)
            enet_packet_destroy(packet);
        enet_host_flush(m_host);
    }
    // A send record of the packet to the recipient, or a record of another kind with that header.
    static std::vector<uint8_t> Packet(uint8_t kind, uint64_t user, const std::vector<uint8_t>& packet)
    {
        std::vector<uint8_t> record(Store::LoopbackWire::kPacketHeader);
        Store::LoopbackWire::WritePacketHeader(record.data(), kind, user, 0);
        record.insert(record.end(), packet.begin(), packet.end());
        return record;
    }

    bool connected = false;
    std::vector<std::vector<uint8_t>> received;

private:
    ENetHost* m_host = nullptr;
    ENetPeer* m_peer = nullptr;
};
} // namespace testsupport
