// Text data read line by line as editors on any system save it: a UTF-8 byte-order mark in front
// of the first line is skipped and the carriage return of a Windows line end is dropped, so that
// such a file gives the same lines as its plain form.
#pragma once

#include <string_view>

class TextLines
{
public:
    // The text is not copied: it must outlive the reader.
    explicit TextLines(std::string_view text);

    // The next line without its line end ("\n" or "\r\n"; a line that ends the text without one
    // keeps a last "\r" out too); false once the text is used up. A text that ends with a line end
    // has no empty line after it, and an empty text has no line at all.
    bool Next(std::string_view& line);
    // The number of the line that Next gave last, counting from 1; 0 before the first.
    int LineNumber() const { return m_number; }

private:
    std::string_view m_rest;
    int m_number = 0;
};
