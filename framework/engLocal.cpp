// Keyed localised texts: loading the key files, lookups with a one-entry cache, language changes.
#include "framework/engLocal.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "core/BaseString.h"
#include "core/HashString.h"
#include "framework/engFileSys.h"
#include "framework/engGameApp.h"
#include "framework/engLog.h"
#include "framework/engRateApp.h"
#include "framework/engStringTable.h"
#include "framework/engTextConv.h"
#include "framework/engXml.h"

#include <algorithm>

namespace
{
constexpr char kMainFile[] = "data/local.xml";
constexpr char kFolder[] = "data/local/";

engLocal* s_instance = nullptr;
} // namespace

engLocal* engLocal::Instance()
{
    if (!s_instance)
    {
        // Known before the string table is set up, which asks for the language.
        s_instance = new engLocal();
        engStringTable::Instance()->SetLanguage(s_instance->m_language);
        s_instance->LoadAll();
    }
    return s_instance;
}

engLocal::engLocal()
{
    IEngine* engine = engGetEngine();
    const char16_t* language = engine ? engine->GetState(ENG_LANGUAGE) : nullptr;
    String code(engTextConv::Instance()->ToUtf8(language ? language : u""));
    m_language = code.ToLower();
    // Missing keys are met in play (a speech without a text): their list and the warning's text
    // have room from the start.
    m_warned.reserve(kWarnedRoom);
    m_warning.reserve(kWarningRoom);
}

bool engLocal::MarkWarned(uint32_t hash)
{
    const auto at = std::lower_bound(m_warned.begin(), m_warned.end(), hash);
    if (at != m_warned.end() && *at == hash)
        return false;
    m_warned.insert(at, hash);
    return true;
}

void engLocal::LoadAll()
{
    LoadFile(engTextConv::Instance()->ToWide(kMainFile));
    for (const std::string& name : engFileSys::Instance()->FindFiles(std::string(kFolder) + "*.xml", 0))
        LoadFile(engTextConv::Instance()->ToWide(kFolder + name));
    engLog::Instance()->Write(engLogMessage(engLogDebug, "loaded '" + m_language + "' locales"));
}

void engLocal::LoadFile(const std::u16string& path)
{
    engXml xml;
    if (!xml.LoadFileW(path))
        return;
    // The previous lookup may name a key that this file adds or replaces.
    ForgetLastLookup();
    engXmlNode root = xml.GetRoot();
    const char* prefix = root.GetAttributeText("prefix");
    for (engXmlNode entry = root.GetFirstChild(); entry.IsValid(); entry = entry.GetNext())
    {
        std::string key = prefix ? prefix : "";
        key += entry.GetName();
        std::u16string text;
        entry.GetTextW(text);
        m_texts[HashName(key)] = std::move(text);
    }
}

bool engLocal::HasText(const std::string& key) const { return m_texts.count(HashName(key)) != 0; }

void engLocal::SetText(const std::string& key, std::u16string text)
{
    ForgetLastLookup();
    const uint32_t hash = HashName(key);
    m_texts[hash] = std::move(text);
    // A key that was missing before may be asked again and found now.
    const auto at = std::lower_bound(m_warned.begin(), m_warned.end(), hash);
    if (at != m_warned.end() && *at == hash)
        m_warned.erase(at);
}

const std::u16string& engLocal::Localize(const std::string& key, bool* found)
{
    const uint32_t hash = HashName(key);
    if (hash == m_lastHash && EngStrCmp(key.c_str(), m_lastKey.c_str(), false) == 0)
    {
        // A repeated lookup gives the previous result without a search, a log line or a change
        // of the found flag.
        return m_result;
    }

    auto entry = m_texts.find(hash);
    const bool known = entry != m_texts.end();
    if (known)
    {
        m_result = entry->second;
    }
    else
    {
        // Texts are looked up every frame: one warning per missing key is enough.
        if (MarkWarned(hash))
        {
            m_warning.assign("engLocal::Localize() Can't find string '");
            m_warning.append(key);
            m_warning.push_back('\'');
            engLog::Instance()->WriteUtf8(engLogWarning, m_warning);
        }
        m_result.clear();
        engTextConv::Instance()->AppendWide(key, m_result);
    }
    if (found)
        *found = known;
    m_lastKey = key;
    m_lastHash = hash;
    return m_result;
}

void engLocal::SetLanguage(const std::string& code)
{
    if (EngStrCmp(code.c_str(), m_language.c_str(), false) == 0)
        return;
    m_language = code;
    m_texts.clear();
    m_warned.clear();
    ForgetLastLookup();
    // The engine's files follow the language from here on, so the texts below are its own.
    if (IEngine* engine = engGetEngine())
        engine->SetState(ENG_LANGUAGE, engTextConv::Instance()->ToWide(code).c_str());
    LoadAll();
    engStringTable::Instance()->SetLanguage(code);
    if (engGameApp* app = engGameApp::Instance())
        app->OnLanguageChanged();
    // The rate prompt's settings are first read at the language set-up. No rate request is shown
    // on this platform, so the prompt has no screen whose texts would need refreshing here.
    engRateApp::Instance();
}

void engLocal::ForgetLastLookup()
{
    m_lastKey.clear();
    m_lastHash = 0;
    m_result.clear();
}

std::u16string Localize(const std::string& key) { return engLocal::Instance()->Localize(key); }
