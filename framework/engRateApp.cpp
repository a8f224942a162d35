// Rate-request answers: reading and writing "rateApp.xml", and the reset when the version changes.
#include "framework/engRateApp.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "framework/engFileSys.h"
#include "framework/engLog.h"
#include "framework/engTextConv.h"
#include "framework/engXml.h"

namespace
{
constexpr char16_t kFileName[] = u"rateApp.xml";

// The application version the engine keeps; empty when it knows none.
std::u16string CurrentVersion()
{
    IEngine* engine = engGetEngine();
    const char16_t* version = engine ? engine->GetState(ENG_APP_VERSION) : nullptr;
    return version ? std::u16string(version) : std::u16string();
}
} // namespace

engRateApp* engRateApp::Instance()
{
    static engRateApp* s_instance = [] {
        engRateApp* rate = new engRateApp();
        rate->Load();
        return rate;
    }();
    return s_instance;
}

engRateApp::engRateApp() : m_laterDate(0) {}

std::u16string engRateApp::GetPath() const { return engFileSys::Instance()->GetUserFolder() + kFileName; }

void engRateApp::Load()
{
    const std::u16string path = GetPath();
    engXml xml;
    const bool loaded = xml.LoadFileW(path);
    engXmlNode root = xml.GetRoot();
    if (!loaded || !root.IsValid())
    {
        // No file is no answer yet. A file that is there but unreadable is taken as no answer too:
        // the next save replaces it.
        if (engFileSys::Instance()->IsFileExist(path))
            engLog::Instance()->Write(engLogMessage(
                engLogWarning, "engRateApp::Load() Damaged '" + engTextConv::Instance()->ToUtf8(path) + "' ignored"));
        return;
    }
    root.GetAttributeInt("count", m_count);
    std::u16string version;
    root.GetAttributeW("version", version);
    root.GetAttributeInt("never", m_never);
    int32_t later = 0;
    if (m_never == 0 && root.GetAttributeInt("later", later))
    {
        m_laterSet = 1;
        m_laterDate = engDateTime(later);
    }
    if (EngWcsCmp(version.c_str(), CurrentVersion().c_str(), false) != 0)
    {
        m_never = 0;
        m_count = 0;
        Save();
    }
}

bool engRateApp::Save()
{
    engXml xml;
    engXmlNode root = xml.AddDeclaration("settings");
    root.SetAttributeInt("count", m_count);
    root.SetAttributeW("version", CurrentVersion());
    if (m_never != 0)
        root.SetAttributeInt("never", m_never);
    else if (m_laterSet != 0)
        root.SetAttributeInt("later", m_laterDate.ToTimestamp());
    return xml.SaveFile(GetPath());
}
