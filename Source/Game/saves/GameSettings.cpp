// The player's settings: "config.xml" and "lang.txt" in the user folder, the language switch and
// the device questions.
#include "Source/Game/saves/GameSettings.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "core/CoreServices.h"
#include "core/XmlParam.h"
#include "framework/engBaseObject.h"
#include "framework/engFileSys.h"
#include "framework/engGameApp.h"
#include "framework/engLocal.h"
#include "framework/engTextFile.h"
#include "framework/engXml.h"
#include "framework/layout/engLayoutText.h"

#include <array>
#include <utility>

// Keeps the player's settings in static fields that the whole program shares, moves them between
// those fields, the user folder's files and the engine, and settles the interface language. Read
// has to come before InitLanguages, which writes a new settings file from the fields whenever the
// last Read did not succeed. Both files are located through UserFile, and an empty path from it
// turns reading and writing off while the fields stay usable. The device questions ask the engine
// or the application afresh on each call, and nothing about the device is cached.
bool GameSettings::s_asianLanguage = false;

namespace
{
// System language codes and the localisation's language names; the first row is the fall-back
// for an unknown code.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kLanguages = {{
    {"ru", "russian"},
    {"en", "english"},
    {"de", "german"},
    {"fr", "french"},
    {"it", "italian"},
    {"es", "spanish"},
    {"ja", "japanese"},
    {"ko", "korean"},
    {"zh", "chinese"},
    {"zh_t", "chinese_t"},
    {"pl", "polish"},
}};

// The file's path in the user folder; empty (logged) when the engine knows no user folder, so
// that nothing is read from or written to the working folder in its place.
std::u16string UserFile(const char* name)
{
    // The folder is tested before the name is appended, because a bare "config.xml" would be a
    // valid path relative to the working folder.
    const std::u16string folder = engFileSys::Instance()->GetUserFolder();
    if (folder.empty())
    {
        CoreServices::Log(CoreServices::kInfo,
                          std::string("GameSettings: no user folder; '") + name + "' is neither read nor written");
        return std::u16string();
    }
    return folder + Utf8ToWideString(name);
}

// Gives 0 by 0 when there is no engine; Read then keeps that size unless the file names a usable
// one.
void DesktopSize(int32_t& width, int32_t& height)
{
    int w = 0, h = 0;
    if (IEngine* engine = engGetEngine())
        engine->GetDesktopSize(&w, &h);
    width = w;
    height = h;
}

const char* BoolText(bool value) { return value ? "true" : "false"; }
} // namespace

// The comparison is exact and case-sensitive, so "chinese_t" needs its own entry beside "chinese".
bool GameSettings::IsAsianLanguageName(const std::string& language)
{
    return language == "japanese" || language == "korean" || language == "chinese" || language == "chinese_t";
}

std::string GameSettings::LanguageOfCode(std::string_view code)
{
    // The whole code must match a row: "de" gives "german", while "de_DE" gives an empty string,
    // so callers shorten longer codes first.
    for (const auto& [c, name] : kLanguages)
        if (c == code)
            return std::string(name);
    return std::string();
}

bool GameSettings::IsLanguageName(std::string_view name)
{
    for (const auto& row : kLanguages)
        if (row.second == name)
            return true;
    return false;
}

// Must run after every language change, since the flag and the text layout's wrapping are only
// brought up to date here.
void GameSettings::UpdateAsianLanguageFlag()
{
    s_asianLanguage = IsAsianLanguageName(engLocal::Instance()->GetLanguage());
    engLayoutText::SetCharacterWrap(s_asianLanguage);
}

void GameSettings::Read()
{
    int32_t displayWidth = 0, displayHeight = 0;
    DesktopSize(displayWidth, displayHeight);
    // Every field gets its default before the file is touched, so a missing or broken file leaves
    // a complete set. These defaults replace the initial values in the class: pausing on lost
    // focus, for example, starts as true there and becomes false here.
    s_width = displayWidth;
    s_height = displayHeight;
    s_ambientVolume = 0.7f;
    s_musicVolume = 0.7f;
    s_soundVolume = 1.0f;
    s_fullscreen = true;
    s_showFps = true;
    s_vsync = false;
    s_maxResourcesCount = 999;
    s_pauseOnFocusLost = false;
    s_disableDetailDegradation = false;
    s_minimapOpen = true;
    s_twoTouchScroll = false;
    s_read = false;

    const std::u16string path = UserFile(kFileName);
    engXml document;
    // Leaving here keeps s_read false, which later makes InitLanguages write the file, and leaves
    // the engine's video mode untouched.
    if (path.empty() || !document.LoadFileW(path) || !document.GetRoot().IsValid())
        return;
    const TiXmlElement* root = document.GetRoot();
    // Width and height go into locals first, because they are accepted only as a pair.
    const int32_t width = XmlParam::ReadInt(root, "display/width", displayWidth);
    const int32_t height = XmlParam::ReadInt(root, "display/height", displayHeight);
    s_fullscreen = XmlParam::ReadBool(root, "display/fullscreen", true);
    s_showFps = XmlParam::ReadBool(root, "display/fps", true);
    s_vsync = XmlParam::ReadBool(root, "display/vsync", false);
    s_ambientVolume = XmlParam::ReadFloat(root, "audio/ambient", 0.7f);
    s_musicVolume = XmlParam::ReadFloat(root, "audio/music", 0.7f);
    s_soundVolume = XmlParam::ReadFloat(root, "audio/sound", 1.0f);
    s_maxResourcesCount = XmlParam::ReadInt(root, "game/max_resources_count", 999);
    s_pauseOnFocusLost = XmlParam::ReadBool(root, "game/pause_on_focus_lost", false);
    s_disableDetailDegradation = XmlParam::ReadBool(root, "game/disable_detail_degradation", false);
    s_minimapOpen = XmlParam::ReadBool(root, "game/show_minimap", true);
    // This platform has no touch input.
    s_twoTouchScroll = XmlParam::ReadBool(root, "game/two_touch_scroll", false) && IsTouchDevice();
    // One bad value rejects both: 1920 by 0 in the file keeps the desktop's width and height, so
    // no mixed size arises.
    if (width >= 1 && height >= 1)
    {
        s_width = width;
        s_height = height;
    }
    // Set before the engine is looked up, so the file counts as read even when there is no engine
    // to apply it to.
    s_read = true;

    IEngine* engine = engGetEngine();
    if (!engine)
        return;
    engine->SetState(ENG_DISABLE_RESOLUTIONLOCK, true);
    engine->SetState(ENG_HIGHRES, true);
    // The last argument means windowed, hence the negation; Write turns the engine's windowed
    // value back the same way.
    engine->SetVideoModeFlags(s_width, s_height, !s_fullscreen);
    engine->SetState(ENG_VSYNC, s_vsync);
    if (engGameApp* app = engGameApp::Instance())
        app->SetResolution(vec2i(s_width, s_height));
}

void GameSettings::Write()
{
    // Counts calls, not successes: the number also rises when there is no user folder or the save
    // fails.
    ++s_writes;
    const std::u16string path = UserFile(kFileName);
    if (path.empty())
        return;
    // The stored fields serve as the fallback for when no engine exists or it reports no usable
    // size.
    int width = s_width, height = s_height, windowed = s_fullscreen ? 0 : 1;
    if (IEngine* engine = engGetEngine())
    {
        int w = 0, h = 0, win = 0;
        engine->GetVideoMode(&w, &h, &win);
        // The live mode wins over the fields, so a window resized to 1280 by 720 is saved at that
        // size. The fields themselves are not updated.
        if (w >= 1 && h >= 1)
        {
            width = w;
            height = h;
            windowed = win;
        }
    }
    engXml document;
    engXmlNode root = document.AddDeclaration("root");
    engXmlNode display = root.AddChild("display");
    display.AddChild("width").SetAttributeInt("value", width);
    display.AddChild("height").SetAttributeInt("value", height);
    // The engine reports windowed but the file stores fullscreen, so 0 becomes "true".
    display.AddChild("fullscreen").SetAttribute("value", BoolText(windowed == 0));
    display.AddChild("fps").SetAttribute("value", BoolText(s_showFps));
    display.AddChild("vsync").SetAttribute("value", BoolText(s_vsync));
    engXmlNode audio = root.AddChild("audio");
    audio.AddChild("ambient").SetAttributeFloat("value", s_ambientVolume);
    audio.AddChild("music").SetAttributeFloat("value", s_musicVolume);
    audio.AddChild("sound").SetAttributeFloat("value", s_soundVolume);
    engXmlNode game = root.AddChild("game");
    game.AddChild("max_resources_count").SetAttributeInt("value", s_maxResourcesCount);
    game.AddChild("pause_on_focus_lost").SetAttribute("value", BoolText(s_pauseOnFocusLost));
    game.AddChild("disable_detail_degradation").SetAttribute("value", BoolText(s_disableDetailDegradation));
    game.AddChild("show_minimap").SetAttribute("value", BoolText(s_minimapOpen));
    game.AddChild("two_touch_scroll").SetAttribute("value", BoolText(s_twoTouchScroll));
    if (!document.SaveFile(path))
        CoreServices::Log(CoreServices::kError, "GameSettings: cannot write '" + WideToUtf8String(path) + "'");
}

bool GameSettings::WriteLanguage(const std::string& language)
{
    const std::u16string path = UserFile(kLanguageFile);
    if (path.empty())
        return false;
    // The name is written without a line end. The lambda may capture the language by reference as
    // long as SaveReplacing calls it before returning.
    const auto result = engFileSys::Instance()->SaveReplacing(
        path, [&language](engFile& file) { return file.Write(language.data(), static_cast<int>(language.size())); });
    if (result == engFileSys::SaveResult::kSaved)
        return true;
    CoreServices::Log(CoreServices::kError, "GameSettings: cannot write '" + WideToUtf8String(path) + "'");
    return false;
}

void GameSettings::InitLanguages()
{
    // Raised before any file work, so the volumes count as handed over even if the writes below
    // fail.
    s_volumesHanded = true;
    if (!s_read)
        Write();
    const std::u16string path = UserFile(kLanguageFile);
    engFileSys* files = engFileSys::Instance();
    const engGameApp* app = engGameApp::Instance();
    if (app && app->HasLanguageOption())
    {
        // "-lang:CODE" holds for this run; the file keeps the player's own choice.
    }
    else if (!path.empty() && !files->IsFileExist(path))
    {
        IEngine* engine = engGetEngine();
        const char* system = engine ? engine->GetSystemLanguage() : nullptr;
        // Only the first two characters count, so "de_DE" is looked up as "de". A null pointer
        // becomes an empty code, which matches no row and leads to the fallback language.
        const std::string_view code = std::string_view(system ? system : "").substr(0, 2);
        std::string language = LanguageOfCode(code);
        if (language.empty())
            language = std::string(kLanguages[0].second);
        // The language is set before it is written, so it holds for this run even when the file
        // cannot be saved.
        engLocal::Instance()->SetLanguage(language);
        WriteLanguage(language);
    }
    else if (!path.empty())
    {
        engTextFile file(path, engFile::kRead);
        std::string line;
        // Only the first line is read, and it must be an exact table name: "German" is not
        // accepted and leads to "english".
        if (file.IsOpen())
            file.ReadLine(line, 256);
        // The engine set the language from the same file when it made the user folder.
        if (!file.IsOpen() || !IsLanguageName(line))
        {
            // Closed first because WriteLanguage replaces this very file, and an open handle can
            // block that on some systems.
            file.Close();
            engLocal::Instance()->SetLanguage("english");
            WriteLanguage("english");
        }
    }
    // Runs on every path, including a command-line language or a missing user folder, so the
    // wrapping matches whatever language is now set.
    UpdateAsianLanguageFlag();
}

namespace
{
// Without an engine the class is 0, which the questions below answer as a desktop without touch.
int DeviceClass()
{
    IEngine* engine = engGetEngine();
    return engine ? engine->GetState(ENG_DEVICE_CLASS) : 0;
}
} // namespace

bool GameSettings::IsTouchDevice()
{
    const int device = DeviceClass();
    return device == 1 || device == 2;
}

// Overlaps with IsTouchDevice at class 1, so a device can be both and the two answers must not be
// treated as opposites.
bool GameSettings::IsDesktopDevice()
{
    const int device = DeviceClass();
    return device == 0 || device == 1;
}

// Class 2 is a handheld that also counts as a touch device; classes 3 to 5 are handhelds only.
bool GameSettings::IsHandheldDevice()
{
    const int device = DeviceClass();
    return device >= 2 && device <= 5;
}

// Independent of the device class: the application object answers, and without one the result is
// false.
bool GameSettings::IsMobile()
{
    const engGameApp* app = engGameApp::Instance();
    return app && app->IsMobile();
}
