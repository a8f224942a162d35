// Fuzz target: marked-up layout texts (placeholders, colour tags, line breaks) as a text widget
// parses, wraps, arranges and draws them, and the same units typed into an input field. The
// font (glyphs for the printable ASCII characters and a few others) and the colour tags are
// fixed; the input is five setting bytes followed by the text as 16-bit little-endian units:
//   0: wrap width / 2; 1: expand mode + 1; 2: horizontal (bits 0-1) and vertical (bits 2-3)
//   alignment; 3: bit 0 character wrap, bits 1-2 effect type, bit 3 font height 30, bits 4-6
//   the input field's character class; 4: the input field's maximum length (low 4 bits).
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutInput.h"
#include "fuzz/support/PictureEngine.h"

#include <cstdint>
#include <string>

namespace
{
constexpr size_t kSettings = 5;
constexpr size_t kMaxTyped = 96;

std::string FontDescription()
{
    std::string glyphs;
    auto glyph = [&](int code, int width) {
        glyphs += "<char code=\"" + std::to_string(code) + "\" w=\"" + std::to_string(width) + "\" h=\"12\" advx=\"" +
                  std::to_string(width + 1) + "\" />";
    };
    for (int c = 33; c < 127; ++c)
        glyph(c, 4 + c % 5);
    for (int c : {0x416, 0x44F, 0x3042, 0x4E2D, 0xD83D, 0xDE00})
        glyph(c, 11);
    return "<font Description=\"system\" fontHeight=\"12\" spaceWidth=\"4\">" + glyphs +
           "<kerning c1=\"65\" c2=\"86\" offset=\"-2\" /></font>";
}

void InstallFiles(PictureEngine& engine)
{
    engine.files[u"fonts/_fonts.txt"] = "0\n";
    engine.files[u"fonts/font_000.fnt"] = FontDescription();
    engine.files[u"data/colors.xml"] = "<colors><red color=\"230|60|50\" /><gold color=\"255|190|40\" effect=\"60\" />"
                                       "<big scale=\"1.25\" /><small scale=\"0.8\" offset=\"0|2\" /></colors>";
    engine.files[u"Layouts/fuzz_text.xml"] =
        "<root size=\"800|600\"><obj class=\"text\" var=\"t\" center=\"400|300\" size=\"200|100\" angle=\"10\" />"
        "<obj class=\"input\" var=\"i\" center=\"400|500\" size=\"200|40\" /></root>";
}

void Drain(engLayout& layout)
{
    engRequest request;
    while (layout.PopRequest(request))
    {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PictureEngine& s_engine = []() -> PictureEngine& {
        PictureEngine& engine = PictureEngine::Installed();
        InstallFiles(engine);
        engFontManager::Instance()->LoadFonts();
        return engine;
    }();
    (void)s_engine;
    if (size < kSettings)
        return 0;
    std::u16string text;
    for (size_t i = kSettings; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | data[i + 1] << 8);

    engLayoutText::SetCharacterWrap(data[3] & 1);
    engLayout layout("fuzz_text");
    auto* label = dynamic_cast<engLayoutText*>(layout.FindObject("t"));
    auto* field = dynamic_cast<engLayoutInput*>(layout.FindObject("i"));
    if (!label || !field)
        return 0;
    layout.Update(0);

    static const int32_t kEffects[] = {engLayoutText::kEffectNone, engLayoutText::kEffectShadow,
                                       engLayoutText::kEffectOutline, 7};
    label->SetWidth(data[0] * 2);
    label->SetExpand(static_cast<int32_t>(data[1] % 8) - 1);
    label->SetAlign((data[2] & 3) | ((data[2] >> 2) & 3) << engLayoutText::kVerticalShift);
    label->SetEffectType(kEffects[(data[3] >> 1) & 3]);
    label->SetEffectValue(200);
    label->SetHeight(data[3] & 8 ? 30 : 0);
    label->SetArgument(1, u"ab");
    label->SetArgument(10, u"<red>");
    label->SetText(text);
    label->SetSpacing(3);
    label->SetColor(Color4i(10, 20, 30, 255));
    layout.ThrowRequest(engLayoutObject::kRequestCustom + 1, "t", engRequestParam());
    layout.Draw();

    field->SetText(text.substr(0, 32));
    field->SetWidth(data[0]);
    field->SetType((data[3] >> 4) & 7);
    field->SetMaxLength(data[4] & 15);
    layout.SetFocus("i");
    for (size_t i = 0; i < text.size() && i < kMaxTyped; ++i)
        layout.HandleChar(text[i]);
    for (int32_t key : {37, 8, 46, 39, 37, 37, 46, 35, 36, 8, 39})
        layout.HandleKey(key, 1);
    layout.Update(0.6f);
    layout.Draw();
    layout.ThrowRequest(engLayoutObject::kRequestCustom, "i", engRequestParam(text));
    layout.ThrowRequest(engLayoutObject::kRequestCustom, "i", engRequestParam());
    layout.HandleKey(13, 1);
    layout.Update(0.1f);
    layout.Draw();
    Drain(layout);
    return 0;
}
