// Shared pieces of the object framework tests: a fixture with a fresh object manager, behaviours
// that record their hooks into one journal, and a builder of little-endian record bytes.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace objtest
{
// Every hook of every recording behaviour and object, as "<name>.<Hook>".
inline std::vector<std::string> g_journal;

class RecordingBehaviour : public GameBehaviour
{
public:
    explicit RecordingBehaviour(std::string name = "b") : m_name(std::move(name)) {}
    ~RecordingBehaviour() override { g_journal.push_back(m_name + ".~"); }

    void Awake() override { g_journal.push_back(m_name + ".Awake"); }
    void Start() override { g_journal.push_back(m_name + ".Start"); }
    void Render() override { g_journal.push_back(m_name + ".Render"); }
    void FixedUpdate(float) override { g_journal.push_back(m_name + ".FixedUpdate"); }
    void Update(float) override { g_journal.push_back(m_name + ".Update"); }
    void LateUpdate(float) override { g_journal.push_back(m_name + ".LateUpdate"); }
    void OnDestroy() override { g_journal.push_back(m_name + ".OnDestroy"); }
    void OnEnable() override { g_journal.push_back(m_name + ".OnEnable"); }
    void OnDisable() override { g_journal.push_back(m_name + ".OnDisable"); }

    std::string m_name;
};

// A second class, so that exact-class lookups have something to tell apart.
class OtherBehaviour : public RecordingBehaviour
{
public:
    explicit OtherBehaviour(std::string name = "o") : RecordingBehaviour(std::move(name)) {}
};

class RecordingObject : public GameObject
{
public:
    explicit RecordingObject(std::string name = "g", bool updatable = true, bool saveable = false)
        : GameObject(String(name), updatable, saveable), m_tag(std::move(name))
    {
    }
    ~RecordingObject() override { g_journal.push_back(m_tag + ".~"); }

    void Awake() override { g_journal.push_back(m_tag + ".Awake"); }
    void Instantiate() override { g_journal.push_back(m_tag + ".Instantiate"); }
    void Start() override { g_journal.push_back(m_tag + ".Start"); }
    void FixedUpdate(float step) override
    {
        g_journal.push_back(m_tag + ".FixedUpdate");
        GameObject::FixedUpdate(step);
    }
    void Update(float dt) override
    {
        g_journal.push_back(m_tag + ".Update");
        GameObject::Update(dt);
    }
    void LateUpdate(float dt) override
    {
        g_journal.push_back(m_tag + ".LateUpdate");
        GameObject::LateUpdate(dt);
    }
    void OnDestroy() override { g_journal.push_back(m_tag + ".OnDestroy"); }
    void OnEnable() override
    {
        g_journal.push_back(m_tag + ".OnEnable");
        GameObject::OnEnable();
    }
    void OnDisable() override
    {
        g_journal.push_back(m_tag + ".OnDisable");
        GameObject::OnDisable();
    }

    std::string m_tag;
};

// A fresh manager for each test; the world and the load version as a new game has them.
class ObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_journal.clear();
        CurrentWorld = nullptr;
        m_manager = new GameObjectManager();
    }
    void TearDown() override
    {
        delete GameObjectManager::InstanceIfExists();
        CurrentWorld = nullptr;
        g_journal.clear();
    }
    // The journal so far, leaving it empty.
    static std::vector<std::string> TakeJournal()
    {
        std::vector<std::string> taken;
        taken.swap(g_journal);
        return taken;
    }

    GameObjectManager* m_manager = nullptr;
};

// Little-endian record bytes, field by field.
class Bytes
{
public:
    Bytes& I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& F32(float v) { return I32(std::bit_cast<int32_t>(v)); }
    Bytes& U8(uint8_t v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    Bytes& U64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // A narrow string: its length with the terminator, the characters, the terminator.
    Bytes& Str(const std::string& text)
    {
        I32(static_cast<int32_t>(text.size() + 1));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return U8(0);
    }
    // A framed record: Begin leaves room for its end position, End fills it in.
    Bytes& Begin()
    {
        m_frames.push_back(m_bytes.size());
        return I32(0);
    }
    Bytes& End()
    {
        const size_t at = m_frames.back();
        m_frames.pop_back();
        const auto end = static_cast<uint32_t>(m_bytes.size());
        for (int i = 0; i < 4; ++i)
            m_bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(end >> (8 * i));
        return *this;
    }
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    std::vector<size_t> m_frames;
};
} // namespace objtest
