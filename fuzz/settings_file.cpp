// Fuzz target: the player's settings "config.xml" and language file "lang.txt" of the user folder.
// The input is the settings file, then (after the first zero byte) the language file. Whatever they
// hold, the size read is the display's or at least 1 by 1, and the language chosen afterwards is a
// name of the language table.
// fuzz-link: game
#include "Source/Game/saves/GameSettings.h"
#include "framework/engLocal.h"
#include "fuzz/support/QuietFileEngine.h"

#include <string>

using fuzzsupport::Check;

namespace
{
const std::u16string kConfig = std::u16string(MemoryFileEngine::kUserFolder) + u"config.xml";
const std::u16string kLanguage = std::u16string(MemoryFileEngine::kUserFolder) + u"lang.txt";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFileEngine* engine = fuzzsupport::QuietFileEngine();
    const char16_t* const names[] = {kConfig.c_str(), kLanguage.c_str()};
    engine->FillFromParts(names, data, size);
    GameSettings::Read();
    Check(GameSettings::GetWidth() >= 1 || GameSettings::GetWidth() == 0);
    Check((GameSettings::GetWidth() >= 1) == (GameSettings::GetHeight() >= 1));
    engLocal::Instance()->SetLanguage("english");
    GameSettings::InitLanguages();
    Check(GameSettings::IsLanguageName(engLocal::Instance()->GetLanguage()));
    return 0;
}
