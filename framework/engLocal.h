// Localised texts by key, from "data/local.xml" and the XML files of "data/local/", following
// the current language.
#pragma once

#include "framework/engBaseObject.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class engLocal : public engBaseObject
{
public:
    // Created on first use with the engine's language, which also sets up the string table, then
    // reads the texts. Lives until the process ends.
    static engLocal* Instance();

    // Takes the engine's language, lower-cased; reads nothing yet.
    engLocal();
    engLocal(const engLocal&) = delete;
    engLocal& operator=(const engLocal&) = delete;

    // Reads "data/local.xml", then every XML file of "data/local/" in the engine's order; a later
    // file's key replaces an earlier one.
    void LoadAll();
    // Adds the entries of one keyed-text file: each child element of the root is a key (the
    // root's optional "prefix" attribute in front of its name) with its text. A file that does
    // not load adds nothing.
    void LoadFile(const std::u16string& path);

    // The text of the key, whose letter case does not matter. A missing key gives the key itself
    // and a warning, once per key until the language changes. found (when given) tells whether
    // the key was found; the same key asked again at once gives the previous result and leaves
    // found as it is. The result stays valid until the next call.
    const std::u16string& Localize(const std::string& key, bool* found = nullptr);

    // A code that differs from the current one (ignoring case) becomes the language of the engine,
    // the keyed texts and the string table, and the application is told.
    void SetLanguage(const std::string& code);
    const std::string& GetLanguage() const { return m_language; }

    // Whether the key (letter case aside) has a text; SetText adds or replaces it. The texts of
    // a language change start again from the keyed-text files.
    bool HasText(const std::string& key) const;
    void SetText(const std::string& key, std::u16string text);

    size_t Count() const { return m_texts.size(); }

private:
    void ForgetLastLookup();

    std::map<uint32_t, std::u16string> m_texts;
    std::string m_language;
    // The previous lookup: repeated lookups of one key (texts drawn every frame) cost nothing.
    uint32_t m_lastHash = 0;
    std::string m_lastKey;
    std::u16string m_result;
    // Reports the key's hash as warned; false when it already was.
    bool MarkWarned(uint32_t hash);

    static constexpr size_t kWarnedRoom = 64;
    static constexpr size_t kWarningRoom = 128;
    // Hashes of the missing keys already reported, in ascending order.
    std::vector<uint32_t> m_warned;
    // The warning's text, kept with its storage.
    std::string m_warning;
};

// A copy of the localised text of a key.
std::u16string Localize(const std::string& key);
