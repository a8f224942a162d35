// The fixture of the text widget, input field and hint tests: the image engine double (so that
// fonts precache and drawing is recorded) in a fresh working folder, with a font whose glyphs are
// 10 pixels wide and 20 high (the space 5), and the colour tags "red" and "big" (scale 2).
#pragma once

#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/layout/engLayoutFactoryManager.h"
#include "tests/framework/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <string>

class TextWidgetFixture : public ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        std::string glyphs;
        auto glyph = [&](int code) {
            glyphs += "<char code=\"" + std::to_string(code) + "\" w=\"10\" h=\"20\" advx=\"10\" />";
        };
        for (int c = 33; c < 127; ++c)
            glyph(c);
        // The two halves of one surrogate pair, so that the input field may take it.
        glyph(0xD83D);
        glyph(0xDE00);
        work.Dir().Write("fonts/_fonts.txt", "0\n");
        work.Dir().Write("fonts/font_000.fnt", "<font Description=\"system\" spaceWidth=\"5\">" + glyphs + "</font>");
        engine.AddPicture(u"fonts/font_000", 256, 256);
        engine.existing.insert(u"fonts/font_000.png");
        work.Dir().Write("data/colors.xml", "<colors><red color=\"255|0|0\" /><big scale=\"2\" /></colors>");
        engFontManager* fonts = engFontManager::Instance();
        // The catalogue lives for the whole program: later tests read the files of their own folder.
        if (fonts->GetFontCount() == 0)
            fonts->LoadFonts();
        else
            fonts->ReloadFonts();
        font = fonts->FindFont("system", true);
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(font->GetTextWidth(std::u16string_view(u"ab")), 20);
    }

    template <class T>
    T* Make(const char* type, const std::string& name = "w")
    {
        return static_cast<T*>(engLayoutFactoryManager::Instance()->Find(type)->Create(name));
    }

    engFont* font = nullptr;
};
