// The behaviour base: configuration, parameters, detaching on deletion and the enabled byte.
#include "Source/Game/objects/GameBehaviour.h"

#include "Source/Game/objects/GameObject.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/PathUtils.h"
#include "core/SaveVersion.h"
#include "framework/engXml.h"

GameBehaviour::GameBehaviour() = default;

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
        behaviour->m_destroyPending = true;
}

std::u16string GameBehaviour::GetConfigPath() const
{
    return PathUtils::JoinUtf8Wide({"data", "components", m_configName});
}

bool GameBehaviour::ReadConfig(engXml* doc) const
{
    if (!doc)
        return false;
    doc->Clear();
    if (!m_configName.empty())
    {
        // The name comes from data files and saves: it may only name a file below the folder.
        if (!PathUtils::IsRelativeInside(m_configName))
            CoreServices::Log(CoreServices::kError, "GameBehaviour: config name '" + m_configName +
                                                        "' is not a path inside '" + kConfigFolder + "'");
        else
            doc->LoadFileW(GetConfigPath());
    }
    else if (!m_configText.empty())
    {
        doc->Parse(m_configText.c_str());
    }
    return doc->GetRoot().IsValid();
}

std::unique_ptr<engXml> GameBehaviour::LoadConfigXml() const
{
    auto doc = std::make_unique<engXml>();
    ReadConfig(doc.get());
    return doc;
}

void GameBehaviour::LoadConfig()
{
    if (m_configName.empty() && m_configText.empty())
        return;
    engXml doc;
    ReadConfig(&doc);
    const TiXmlElement* root = doc.GetRoot().Element();
    m_params.ReadMap(root, true, "value");
    m_configLoaded = root != nullptr;
}

void GameBehaviour::SetConfigText(const String& text)
{
    m_configText = text;
    m_awoken = false;
}

const String& GameBehaviour::GetParam(const HashString& name) const
{
    static const String s_empty;
    const String* value = m_params.Find(name);
    return value ? *value : s_empty;
}

void GameBehaviour::SetSynchronizer(IGameBehaviourSynchronizer* synchronizer) { m_synchronizer.reset(synchronizer); }
