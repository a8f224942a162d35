// What the temples, the altar and the rune doors ask of the game, recorded: creatures they make
// (attackable stand-ins with network ids, registered while they live), tutorials (those listed as
// new start once), quest names, event-log entries, bestiary keys and camera glides.
#pragma once

#include "Source/Game/buildings/IShrineHost.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/MsgExchange.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace shrinetest
{
// An attackable object of a type code at a world point, with its own network id, that records
// the messages posted to it.
class FakeCreature : public GameObject, public IEnemyBase, public MsgExchange
{
public:
    FakeCreature(std::string kindName, int32_t typeCode, const vec2f& at, uint64_t id)
        : GameObject(true, false), kind(std::move(kindName))
    {
        SetTypeCode(typeCode);
        SetAlive(true);
        GetTransform()->SetPosition(at);
        // A point: the box tests see its position alone.
        GetSizeRect().SetSize(0.0f, 0.0f);
        SetIdentity(new BaseIdentifierItem(id));
        EnemyManager::Instance()->AddActive(this);
    }
    ~FakeCreature() override { EnemyManager::Instance()->RemoveActive(this); }
    void Post(const String& message) override { messages.emplace_back(message.c_str()); }

    std::string kind;
    IShrineHost::Entrance entrance = IShrineHost::Entrance::kPlain;
    CellPos cell{0, 0};
    std::vector<std::string> messages;
};

class RecordingShrineHost : public IShrineHost
{
public:
    GameObject* CreateCreature(const std::string& kind, const CellPos& cell, Entrance how) override
    {
        if (refused.count(kind))
            return nullptr;
        auto creature = std::make_unique<FakeCreature>(kind, 0x8000, vec2f(0.0f, 0.0f), nextId++);
        creature->entrance = how;
        creature->cell = cell;
        creatures.push_back(std::move(creature));
        return creatures.back().get();
    }
    bool ShowTutorial(const std::string& name) override
    {
        tutorials.push_back(name);
        return fresh.erase(name) != 0;
    }
    void ActivateQuest(const std::string& name) override { activated.push_back(name); }
    void CompleteQuest(const std::string& name) override { completed.push_back(name); }
    void PostEvent(const std::string& kind, const CellPos& cell) override
    {
        (void)cell;
        events.push_back(kind);
    }
    bool AddBestiaryEntry(const std::string& key) override { return bestiary.insert(key).second; }
    void ScrollCameraToCell(const CellPos& cell) override { scrolls.push_back(cell); }
    void GlideCamera(const vec2f& from) override { glides.push_back(from); }
    void AnnounceMonk(uint64_t dwarfId) override { monks.push_back(dwarfId); }
    void ResetGameSpeed() override { ++speedResets; }
    int32_t GetColonyLevel() const override { return colonyLevel; }
    std::string DrawFishKind() override { return fishKind; }

    // Kinds the registry refuses, and tutorials that start (each once).
    std::set<std::string> refused;
    std::set<std::string> fresh;
    uint64_t nextId = 1000;
    int32_t colonyLevel = 1;
    std::string fishKind = "fish";
    std::vector<std::unique_ptr<FakeCreature>> creatures;
    std::vector<std::string> tutorials;
    std::vector<std::string> activated;
    std::vector<std::string> completed;
    std::vector<std::string> events;
    std::set<std::string> bestiary;
    std::vector<CellPos> scrolls;
    std::vector<vec2f> glides;
    std::vector<uint64_t> monks;
    int speedResets = 0;

    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> out;
        for (const auto& creature : creatures)
            out.push_back(creature->kind);
        return out;
    }
};

// Installs the host for the scope and puts the previous one back.
class ScopedShrineHost
{
public:
    explicit ScopedShrineHost(IShrineHost* host) : m_previous(IShrineHost::Get()) { IShrineHost::Set(host); }
    ~ScopedShrineHost() { IShrineHost::Set(m_previous); }
    ScopedShrineHost(const ScopedShrineHost&) = delete;
    ScopedShrineHost& operator=(const ScopedShrineHost&) = delete;

private:
    IShrineHost* m_previous;
};
} // namespace shrinetest
