// A file with line reading and text writing on top of the file object.
#pragma once

#include "framework/engFile.h"

#include <cstdint>
#include <string>

class engTextFile : public engFile
{
public:
    using engFile::engFile;

    // The text as UTF-8, without a terminator; true when writable and every byte was written.
    virtual bool WriteWideString(const std::u16string& text);
    virtual bool WriteString(const std::string& text);
    // One line of 16-bit units (wide) or bytes (narrow): carriage returns are skipped, a line feed
    // ends the line and is not stored; with limit above 0 the line also ends at the first unit read
    // after limit units were stored (that unit is consumed). The result is the line's length; an
    // empty line and the end of the file both give 0 (IsEOF tells them apart).
    virtual int ReadLine(std::u16string& out, int limit);
    virtual int ReadLine(std::string& out, int limit);

    // Chaining forms for writers of text documents: the value in decimal, a zero-terminated text.
    engTextFile& WriteInt(int32_t value);
    engTextFile& WriteString(const char* text)
    {
        WriteString(std::string(text ? text : ""));
        return *this;
    }
};
