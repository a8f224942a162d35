// The options window: volumes, switches, languages and resolutions, and the two special buttons.
#include "Source/Game/menus/OptionsDialog.h"

#include "Source/Game/hud/Helper.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/GameSettings.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "framework/engBaseObject.h"
#include "framework/engFileSys.h"
#include "framework/engGameApp.h"
#include "framework/engInput.h"
#include "framework/engLocal.h"
#include "framework/engTextFile.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <utility>

namespace
{
// Options whose codes are compared without regard to case are all narrow ASCII here.
std::string OptionsLower(std::string text)
{
    // Only the 26 ASCII capitals change, whatever the locale: "EN_us" becomes "en_us", and the
    // bytes of any other character stay as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string OptionsTrimSpaces(const std::string& text)
{
    // Only the space character is trimmed; tabs and line breaks stay. Empty text and text of
    // spaces alone both give an empty string.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    // For " en " the first other character is at 1 and the last at 2, so the length is 2 - 1 + 1 =
    // 2.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The sender's name as the layout file gives it.
std::string OptionsSenderName(const engRequest& request)
{
    // A request without a sender still carries a name of its own. With a sender, its var wins and
    // its name is the fallback when the var is empty.
    if (!request.sender)
        return std::string(request.name.Text().c_str());
    return request.sender->GetVar().empty() ? request.sender->GetName() : request.sender->GetVar();
}

bool OptionsIsWindowed()
{
    // Without an application the answer is "not windowed", so Show() and UpdateFullscreenState()
    // then turn the fullscreen switch on.
    engGameApp* app = engGameApp::Instance();
    return app ? app->IsWindowed() : false;
}

vec2i OptionsScreenSize()
{
    const engGameApp* app = engGameApp::Instance();
    return app ? app->GetScreenSize() : vec2i(0, 0);
}

// The longest "lang.txt" taken for a language code; anything longer is not one.
constexpr int kLanguageFileLimit = 64;
} // namespace

OptionsDialog::OptionsDialog() : Dialog(String("dialog_options"), true, false)
{
    IEngine* engine = engGetEngine();
    const int device = engine ? engine->GetState(ENG_DEVICE_CLASS) : 0;
    if (device >= 3 && device <= 5)
        SetScale(0.8f);
}

// The empty test is needed because std::all_of is true for an empty range. Dots and slashes fail,
// so a text such as "../en" cannot become part of a file name. The ranges are compared by hand
// because isalnum follows the locale and is undefined for negative char values.
bool OptionsDialog::IsPlainLanguageCode(std::string_view code)
{
    return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string OptionsDialog::ReadChosenLanguage()
{
    // The fallback for each failure below is the running language in lower case. The text of the
    // file itself is not lowered.
    const std::string current = OptionsLower(engLocal::Instance()->GetLanguage());
    const std::string path =
        FileUtils::BuildPath(WideToUtf8String(engFileSys::Instance()->GetUserFolder()), "lang.txt").c_str();
    engTextFile file(path, engFile::kRead);
    if (!file.IsOpen())
        return current;
    std::string text;
    const int size = file.GetSize();
    // The size is tested before the buffer is made, so a huge file is never read. 64 bytes still
    // pass, 65 do not.
    if (size > kLanguageFileLimit)
    {
        CoreServices::Log(CoreServices::kWarning, "'lang.txt' is too long for a language code; it is ignored");
        return current;
    }
    // A negative size is taken as 0. An empty text then goes on to ParseLanguageFile(), which
    // refuses it and answers with the current language.
    text.resize(static_cast<size_t>(std::max(size, 0)));
    int read = 0;
    // A short read counts as a failure, because the first part of a code could itself look like a
    // plain code.
    if (size > 0 && (!file.Read(text.data(), size, &read) || read != size))
        return current;
    return ParseLanguageFile(std::move(text), current);
}

std::string OptionsDialog::ParseLanguageFile(std::string text, const std::string& current)
{
    // Show() leaves "chinese_t" out of its list, so the code is turned into one that the list can
    // hold.
    if (text == "chinese_t")
        text = "chinese";
    // Trimming comes before the check, since a space is not a plain character and " en" would
    // otherwise be refused.
    text = OptionsTrimSpaces(text);
    // The code names the string tables' files: one that is not a plain name is not used.
    if (!IsPlainLanguageCode(text))
    {
        CoreServices::Log(CoreServices::kWarning, "'lang.txt' does not hold a language code; it is ignored");
        return current;
    }
    return text;
}

std::vector<OptionsDialog::VideoModeEntry> OptionsDialog::BuildVideoModes(const std::vector<EngineMode>& modes,
                                                                          int32_t screenWidth, int32_t screenHeight,
                                                                          int32_t& index)
{
    std::vector<VideoModeEntry> entries;
    // Stays -1 when entries exist but none matches the screen; the users of the index test for
    // that before they read the list.
    index = -1;
    for (const EngineMode& mode : modes)
    {
        // Both sides must reach their minimum: 1280x720 is dropped for its height although it is
        // wide enough.
        if (mode.bitsPerPixel != 32 || mode.width < 1024 || mode.height < 768)
            continue;
        VideoModeEntry entry;
        entry.width = mode.width;
        entry.height = mode.height;
        entry.text = std::to_string(mode.width) + "x" + std::to_string(mode.height);
        // The index is taken before the entry is added, so the present size of the list is the
        // entry's position. With 1024x768, 1280x720 and 1920x1080 in 32 bits on a 1920x1080
        // screen, the second mode is dropped and the index becomes 1. Equal sizes are not merged,
        // and the last match wins.
        if (mode.width == screenWidth && mode.height == screenHeight)
            index = static_cast<int32_t>(entries.size());
        entries.push_back(std::move(entry));
    }
    if (entries.empty())
    {
        // The stand-by entry carries the present size, so ApplyResolution() still has a valid mode
        // to work with when only the fullscreen switch was changed.
        entries.push_back(VideoModeEntry{screenWidth, screenHeight, "---"});
        index = 0;
    }
    return entries;
}

void OptionsDialog::SetSwitch(std::string_view name, bool on)
{
    // The switch is addressed by name with the same kind of request that OnRequest() takes in the
    // other direction.
    GetLayout()->ThrowRequest(engLayoutObject::kRequestCustom, name, engRequestParam(on));
}

void OptionsDialog::Show()
{
    Sounds* sounds = Sounds::Instance();
    // The volumes are kept before anything is sent to the sliders, because OnRequest() writes each
    // slider report straight into Sounds. RestoreVolumes() goes back to these three values.
    m_savedAmbient = sounds->ambientVolume;
    m_savedMusic = sounds->musicVolume;
    m_savedSound = sounds->soundVolume;
    engLayout* layout = GetLayout();
    layout->ThrowRequest(engLayoutObject::kRequestCustom, "ambient", engRequestParam(m_savedAmbient));
    layout->ThrowRequest(engLayoutObject::kRequestCustom, "music", engRequestParam(m_savedMusic));
    layout->ThrowRequest(engLayoutObject::kRequestCustom, "sound", engRequestParam(m_savedSound));

    // An element that the layout lacks is passed over.
    const auto visible = [this](std::string_view name, bool on) {
        if (engLayoutObject* element = FindElement(name))
            element->SetVisible(on);
    };
    IEngine* engine = engGetEngine();
    const int device = engine ? engine->GetState(ENG_DEVICE_CLASS) : 0;
    const bool desktop = GameSettings::IsDesktopDevice();
    visible("cloud", false);
    visible("feedback_bg", device != 1);
    // One of the two is hidden: desktops lose "two_touch", other devices lose "disp_mode". The
    // two-touch switch is still set below, hidden or not.
    visible(desktop ? "two_touch" : "disp_mode", false);
    SetSwitch("two_touch", GameSettings::IsTwoTouchScroll());
    visible("closed_game", desktop);
    SetSwitch("closed_game", Lobby::IsClosedFlag());

    m_fullscreen = !OptionsIsWindowed();
    SetSwitch("fullscreen", m_fullscreen);

    m_chosenLanguage = ReadChosenLanguage();
    // Both start equal. ApplyLanguage() later compares them to tell whether the choice has changed
    // since the window opened.
    m_openLanguage = m_chosenLanguage;
    // The list is built anew at each showing; without this a second showing would append every
    // language again.
    m_languages.clear();
    m_languageIndex = -1;
    if (engLayoutObject* langs = FindElement("langs"))
        for (int i = 0; i < langs->GetChildCount(); ++i)
        {
            engLayoutObject* child = langs->GetChild(i);
            // Every child is hidden first, including the ones skipped below; ShowCurrentLanguage()
            // then makes the chosen one visible.
            child->SetVisible(false);
            const std::string& code = child->GetVar();
            // The traditional script is reached through its own builds, never offered here.
            if (code == "chinese_t")
                continue;
            // As with the video modes, the index is the size before the push. A language missing
            // from the layout leaves it at -1, and no child is shown.
            if (code == m_chosenLanguage)
                m_languageIndex = static_cast<int32_t>(m_languages.size());
            m_languages.push_back(code);
        }
    ShowCurrentLanguage();

    std::vector<EngineMode> modes;
    // A count of 0 without an engine also keeps the loop from touching the null pointer.
    const int count = engine ? engine->GetDisplayModeCount() : 0;
    for (int i = 0; i < count; ++i)
    {
        EngineMode mode;
        int w = 0, h = 0, bits = 0;
        // A mode that the engine fails to describe is left out, so positions in this list need not
        // equal the engine's mode numbers.
        if (engine->GetDisplayMode(i, &w, &h, &bits))
            modes.push_back(EngineMode{w, h, bits});
    }
    const vec2i screen = OptionsScreenSize();
    m_videoModes = BuildVideoModes(modes, screen.x, screen.y, m_videoModeIndex);
    ShowVideoMode();
    // The base shows the window last, when every control has its value.
    Dialog::Show();
}

void OptionsDialog::ShowCurrentLanguage()
{
    engLayoutObject* langs = FindElement("langs");
    if (!langs)
        return;
    // The comparison is signed, so an index of -1 matches no child and hides them all.
    for (size_t i = 0; i < m_languages.size(); ++i)
        if (engLayoutObject* child = langs->FindByName(m_languages[i]))
            child->SetVisible(static_cast<int32_t>(i) == m_languageIndex);
}

void OptionsDialog::ShowVideoMode()
{
    // Some modes qualify but none has the present size: no entry is shown rather than one read
    // before the list.
    const bool valid = m_videoModeIndex >= 0 && static_cast<size_t>(m_videoModeIndex) < m_videoModes.size();
    const std::string text = valid ? m_videoModes[static_cast<size_t>(m_videoModeIndex)].text : std::string("---");
    if (auto* shown = dynamic_cast<engLayoutText*>(FindElement("cur_res")))
        shown->SetArgument(1, Utf8ToWideString(text));
}

void OptionsDialog::StepLanguage(int32_t step)
{
    const int32_t count = static_cast<int32_t>(m_languages.size());
    if (count > 0)
    {
        // The index wraps at both ends: with 3 languages, next from 2 gives 0 and previous from 0
        // gives 2. From -1, next gives 0 and previous gives 2, so a language missing from the list
        // is no special case.
        if (step > 0)
            m_languageIndex = m_languageIndex + 1 >= count ? 0 : m_languageIndex + 1;
        else
            m_languageIndex = m_languageIndex <= 0 ? count - 1 : m_languageIndex - 1;
        // The language changes at once, but m_chosenLanguage and the stored setting wait for
        // ApplyLanguage().
        engLocal::Instance()->SetLanguage(m_languages[static_cast<size_t>(m_languageIndex)]);
        ShowCurrentLanguage();
    }
    if (IMenuHost* host = IMenuHost::Get())
        host->ReloadLanguageTexts(false);
}

void OptionsDialog::StepVideoMode(int32_t step)
{
    // After Show() the list has at least one entry, so 0 is met only before the first showing. A
    // step changes the index and the shown text; the engine hears of it in ApplyResolution().
    const int32_t count = static_cast<int32_t>(m_videoModes.size());
    if (count == 0)
        return;
    if (step > 0)
        m_videoModeIndex = m_videoModeIndex + 1 >= count ? 0 : m_videoModeIndex + 1;
    else
        m_videoModeIndex = m_videoModeIndex <= 0 ? count - 1 : m_videoModeIndex - 1;
    ShowVideoMode();
}

void OptionsDialog::ApplyLanguage()
{
    // With no valid index the language read at opening stays chosen, which leads to the unchanged
    // case below.
    if (m_languageIndex >= 0 && static_cast<size_t>(m_languageIndex) < m_languages.size())
        m_chosenLanguage = m_languages[static_cast<size_t>(m_languageIndex)];
    // When the choice equals the opening language, nothing is written and no texts are reloaded;
    // the language is only set again, since the steps may have moved it.
    if (m_chosenLanguage == m_openLanguage)
    {
        engLocal::Instance()->SetLanguage(m_openLanguage);
        return;
    }
    // The language is set before the reload, so that the texts are fetched for the new choice.
    engLocal::Instance()->SetLanguage(m_chosenLanguage);
    GameSettings::WriteLanguage(m_chosenLanguage);
    if (IMenuHost* host = IMenuHost::Get())
        host->ReloadLanguageTexts(true);
}

void OptionsDialog::ApplyResolution()
{
    if (m_videoModeIndex < 0 || static_cast<size_t>(m_videoModeIndex) >= m_videoModes.size())
        return;
    const VideoModeEntry& mode = m_videoModes[static_cast<size_t>(m_videoModeIndex)];
    const vec2i screen = OptionsScreenSize();
    // Applying the size and window mode already in force would only reset the display, so it is
    // left out. Either difference alone is enough to go on: the same size with the switch flipped
    // still reaches the engine.
    if (mode.width == screen.x && mode.height == screen.y && m_fullscreen == !OptionsIsWindowed())
        return;
    if (IEngine* engine = engGetEngine())
        engine->SetVideoModeFlags(mode.width, mode.height, !m_fullscreen);
    // The application takes the new screen and window size from the engine.
    if (engGameApp* app = engGameApp::Instance())
        app->SetResolution(vec2i(mode.width, mode.height));
}

void OptionsDialog::Claim()
{
    const IMenuHost* host = IMenuHost::Get();
    Lobby* lobby = Lobby::Instance();
    // The member list must not be empty, since front() on an empty list is undefined. The null
    // tests stand first so that the later calls have an object.
    if (!host || !host->IsNetworkGame() || !lobby || lobby->IsMatchClosed() || lobby->GetMembers().empty())
        return;
    lobby->Claim(lobby->GetMembers().front().storeId);
    // The hint is only feedback. The claim has already gone out, and without a Helper just the
    // message is missing.
    if (Helper* helper = Helper::InstanceIfExists())
    {
        const vec2i pointer = engInput::Instance()->GetCursorPosition();
        helper->AddHint(String("Help"), static_cast<const Dialog*>(nullptr),
                        vec2f(static_cast<float>(pointer.x), static_cast<float>(pointer.y)),
                        String(WideToUtf8String(Localize("ClaimSend")).c_str()), 3.0f, Helper::kScreenPoint, true,
                        Helper::kStylePop);
    }
    CoreServices::Log(CoreServices::kInfo, "Claim send.");
}

void OptionsDialog::LoadPakSave()
{
    IMenuHost* host = IMenuHost::Get();
    // The path is the game's own, inside the user folder's saves; the world loader checks the
    // file as it checks every save.
    const std::string path = "saves/pakslot" + std::to_string(s_pakSaveCounter) + ".sav";
    // A failed load returns before the counter moves, so the next press tries the same number
    // again. After "saves/pakslot1.sav" loads, the next one is "saves/pakslot2.sav". The counter
    // is static and goes on across windows.
    if (!host || !host->LoadGame(path))
        return;
    host->ApplyGraphicsQuality();
    ++s_pakSaveCounter;
}

void OptionsDialog::RestoreVolumes()
{
    // Both places must go back: OnRequest() has already written every slider move to Sounds and to
    // the settings.
    Sounds* sounds = Sounds::Instance();
    sounds->ambientVolume = m_savedAmbient;
    sounds->musicVolume = m_savedMusic;
    sounds->soundVolume = m_savedSound;
    GameSettings::SetVolumes(m_savedAmbient, m_savedMusic, m_savedSound);
}

void OptionsDialog::OnResult(uint32_t result)
{
    static const uint32_t kOk = HashString("ok").Hash();
    static const uint32_t kCancel = HashString("cancel").Hash();
    // A click on "ok" or "cancel" has done its work in OnRequest() and set the flag; without this
    // test the result that follows would apply it a second time.
    if (m_answered)
        return;
    m_answered = true;
    if (result == kOk)
    {
        ApplyLanguage();
        ApplyResolution();
    }
    else if (result == kCancel)
    {
        RestoreVolumes();
    }
    else
    {
        // A result other than these two is no answer, so the flag is taken back and a later "ok"
        // or "cancel" still counts.
        m_answered = false;
    }
}

void OptionsDialog::UpdateFullscreenState()
{
    // This replaces a fullscreen choice that has not been confirmed yet.
    m_fullscreen = !OptionsIsWindowed();
    SetSwitch("fullscreen", m_fullscreen);
}

uint32_t OptionsDialog::OnRequest(const engRequest& request)
{
    const std::string name = OptionsSenderName(request);
    float v = 0.0f;
    if (request.id == engLayoutObject::kRequestCustom)
    {
        // Sliders and switches both report numbers; a switch counts as on for anything but 0. A
        // value that is no number changes nothing.
        if (!request.value.ToFloat(v))
            return 0;
        // Volumes and "two_touch" act at once, while "fullscreen" is only remembered until
        // ApplyResolution().
        Sounds* sounds = Sounds::Instance();
        if (engLayoutObject::SameText(name, "ambient"))
            sounds->ambientVolume = v;
        else if (engLayoutObject::SameText(name, "music"))
            sounds->musicVolume = v;
        else if (engLayoutObject::SameText(name, "sound"))
            sounds->soundVolume = v;
        else if (engLayoutObject::SameText(name, "two_touch"))
            GameSettings::SetTwoTouchScroll(v != 0);
        else if (engLayoutObject::SameText(name, "fullscreen"))
            m_fullscreen = v != 0;
        // The settings file keeps what the catalogue plays.
        GameSettings::SetVolumes(sounds->ambientVolume, sounds->musicVolume, sounds->soundVolume);
        return 0;
    }
    std::string event;
    // A button acts on release, and only with the pointer still over it, so a press can be
    // withdrawn by sliding off. The sender is tested before its hover state is read.
    if (request.id != engLayoutObject::kRequestEvent || !request.value.ToString(event) ||
        !engLayoutObject::SameText(event, "unclick") || !request.sender || !request.sender->IsHovered())
        return 0;
    if (engLayoutObject::SameText(name, "next"))
        StepLanguage(+1);
    else if (engLayoutObject::SameText(name, "prev"))
        StepLanguage(-1);
    else if (engLayoutObject::SameText(name, "next_res"))
        StepVideoMode(+1);
    else if (engLayoutObject::SameText(name, "prev_res"))
        StepVideoMode(-1);
    else if (engLayoutObject::SameText(name, "cancel"))
    {
        // The flag is set here because the same click also reaches the base as a result, which
        // OnResult() must then ignore.
        m_answered = true;
        RestoreVolumes();
    }
    else if (engLayoutObject::SameText(name, "ok"))
    {
        m_answered = true;
        ApplyLanguage();
        ApplyResolution();
    }
    else if (engLayoutObject::SameText(name, "claim"))
        Claim();
    else if (engLayoutObject::SameText(name, "load_pak_save"))
        LoadPakSave();
    return 0;
}
