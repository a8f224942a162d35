// The behaviour base: configuration, parameters, detaching on deletion and the enabled byte.
#include "Source/Game/objects/GameBehaviour.h"

#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/PathUtils.h"
#include "core/SaveVersion.h"
#include "framework/engXml.h"

#include <map>
#include <memory>

GameBehaviour::GameBehaviour() = default;

// The step hooks are defined here, once, so that the object manager can tell by their address
// which classes leave them as they are.
void GameBehaviour::FixedUpdate(float) {}
void GameBehaviour::Update(float) {}
void GameBehaviour::LateUpdate(float) {}

void GameBehaviour::NoteSceneChange()
{
    if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
        manager->NoteSceneChange();
}

GameBehaviour::~GameBehaviour()
{
    // A behaviour deleted while still attached must not stay behind in its owner's lists.
    if (m_owner)
        m_owner->ForgetComponent(this);
    m_owner = nullptr;
    m_transform = nullptr;
}

void GameBehaviour::SaveState(IByteStream& stream) { FileUtils::WriteRaw8(stream, m_enabled ? 1 : 0); }

bool GameBehaviour::LoadState(IByteStream& stream)
{
    if (FileUtils::GetLoadVersion() < SaveVersion::kBehaviourEnabled)
        return true;
    uint8_t enabled;
    if (!FileUtils::ReadRaw8(stream, enabled))
        return false;
    m_enabled = enabled != 0;
    return true;
}

void GameBehaviour::Destroy(GameBehaviour* behaviour)
{
    if (behaviour)
        behaviour->SetDestroyPending(true);
}

std::u16string GameBehaviour::GetConfigPath() const
{
    return PathUtils::JoinUtf8Wide({"data", "components", GetConfigName()});
}

bool GameBehaviour::ReadConfig(engXml* doc) const
{
    if (!doc)
        return false;
    doc->Clear();
    const String& name = GetConfigName();
    if (!name.empty())
    {
        // The name comes from data files and saves: it may only name a file below the folder.
        if (!PathUtils::IsRelativeInside(name))
            CoreServices::Log(CoreServices::kError,
                              "GameBehaviour: config name '" + name + "' is not a path inside '" + kConfigFolder + "'");
        else
            doc->LoadFileW(GetConfigPath());
    }
    else if (!GetConfigText().empty())
    {
        doc->Parse(GetConfigText().c_str());
    }
    return doc->GetRoot().IsValid();
}

std::unique_ptr<engXml> GameBehaviour::LoadConfigXml() const
{
    auto doc = std::make_unique<engXml>();
    ReadConfig(doc.get());
    return doc;
}

namespace
{
// An inline configuration as read once: its parameters and whether it had a root element.
struct ReadInlineConfig
{
    std::shared_ptr<const ParamMap> params;
    bool loaded = false;
};

// The inline configurations read so far, by their text: every object of a kind carries the same
// text, which is parsed once and its parameters shared. Texts also come from peers and saves, so
// that only the first ones are kept; later texts are parsed each time as before.
constexpr size_t kKeptInlineConfigs = 512;

std::map<String, ReadInlineConfig, std::less<>>& InlineConfigs()
{
    static std::map<String, ReadInlineConfig, std::less<>> s_read;
    return s_read;
}
} // namespace

ParamMap& GameBehaviour::ConfigData::OwnParams()
{
    if (shared)
    {
        params = *shared;
        shared.reset();
    }
    return params;
}

void GameBehaviour::LoadConfig()
{
    if (!m_config || (m_config->name.empty() && m_config->text.empty()))
        return;
    // A behaviour without parameters yet, configured inline, takes those of the first behaviour
    // that read the same text: the same table the text gives, without parsing it again.
    const bool fresh = m_config->name.empty() && !m_config->shared && m_config->params.size() == 0;
    std::map<String, ReadInlineConfig, std::less<>>& read = InlineConfigs();
    if (fresh)
        if (const auto known = read.find(m_config->text); known != read.end())
        {
            m_config->shared = known->second.params;
            m_configLoaded = known->second.loaded;
            return;
        }
    engXml doc;
    ReadConfig(&doc);
    const TiXmlElement* root = doc.GetRoot().Element();
    m_config->OwnParams().ReadMap(root, true, "value");
    m_configLoaded = root != nullptr;
    if (fresh && read.size() < kKeptInlineConfigs)
    {
        auto params = std::make_shared<const ParamMap>(std::move(m_config->params));
        m_config->params = ParamMap();
        m_config->shared = params;
        read.emplace(m_config->text, ReadInlineConfig{std::move(params), m_configLoaded});
    }
}

void GameBehaviour::SetConfigText(const String& text)
{
    EditConfig().text = text;
    SetAwoken(false);
}

const String& GameBehaviour::GetParam(const HashString& name) const
{
    static const String s_empty;
    const String* value = m_config ? m_config->Params().Find(name) : nullptr;
    return value ? *value : s_empty;
}

void GameBehaviour::SetSynchronizer(IGameBehaviourSynchronizer* synchronizer) { m_synchronizer.reset(synchronizer); }

GameBehaviour::ConfigData& GameBehaviour::EditConfig()
{
    if (!m_config)
        m_config = std::make_unique<ConfigData>();
    return *m_config;
}

const String& GameBehaviour::GetConfigName() const
{
    static const String s_none;
    return m_config ? m_config->name : s_none;
}

const String& GameBehaviour::GetConfigText() const
{
    static const String s_none;
    return m_config ? m_config->text : s_none;
}

const ParamMap& GameBehaviour::GetParams() const
{
    static const ParamMap s_none;
    return m_config ? m_config->Params() : s_none;
}

ParamMap& GameBehaviour::GetParams() { return EditConfig().OwnParams(); }

void GameBehaviour::SetConfigName(const String& name) { EditConfig().name = name; }
