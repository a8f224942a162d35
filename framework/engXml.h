// An XML document: loads from a file or text, prints and saves; a failed parse is logged with its
// position and dumped, numbered, into the user folder for the developer.
#pragma once

#include "framework/engXmlNode.h"

#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class engFile;

class engXml
{
public:
    engXml() = default;
    engXml(const engXml&) = delete;
    engXml& operator=(const engXml&) = delete;

    // Reads the whole open file and parses it. An unreadable file fails silently; an empty file
    // and a parse error are logged.
    bool Load(engFile& file);
    // Opens a path for reading, loads it and closes it; the loaded flag. A file that is missing or
    // does not load while path + ".bak" exists is logged and the backup loaded instead.
    bool LoadFile(const std::string& path);
    bool LoadFileW(const std::u16string& path);
    bool Parse(const char* text);
    // Replaces the file at path with the printed document (engFileSys::SaveReplacing: written to
    // path + ".tmp", the old file kept as path + ".bak", renamed over path), so that neither a
    // failed write nor a crash at any moment damages the saved file.
    bool SaveFile(const std::string& path);
    bool SaveFile(const std::u16string& path);
    void Clear();
    // Renames an existing root; otherwise starts the document with a declaration and a new root.
    engXmlNode AddDeclaration(const char* rootName);

    bool IsLoaded() const { return m_loaded != 0; }
    // The document's first element; invalid when there is none.
    engXmlNode GetRoot() const { return m_root; }
    // The whole document printed as saved.
    std::string ToString() const;
    TiXmlDocument& GetDocument() { return m_document; }

private:
    // Parses bytes that need no terminator (UTF-16 text holds zero bytes); see XmlText::Parse.
    bool ParseBytes(std::string_view bytes);
    // Writes "_temp/<date>-<time>.<counter>" into the user folder with the error (its quoted
    // description and position) and the lines.
    void WriteErrorDump(const std::string& error, const std::vector<std::string>* lines) const;

    int32_t m_loaded = 0;
    engXmlNode m_root;
    TiXmlDocument m_document;
};
