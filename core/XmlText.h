// Outside XML text made ready for TinyXML and parsed: the one way every document of the program
// is parsed from bytes.
#pragma once

#include <tinyxml.h>

#include <string>
#include <string_view>

class XmlText
{
public:
    // Parses a document from bytes that need no terminator:
    // - UTF-16 with a byte-order mark, and text declared ISO-8859-1 or windows-1252, is converted
    //   to UTF-8 first, parsed as UTF-8, and its declaration then says UTF-8, so that a document
    //   saved again is read back the same; any other text is parsed as TinyXML detects it
    //   (encoding, which forces one when not TIXML_DEFAULT_ENCODING, applies to such text);
    // - an internal DTD subset ("<!DOCTYPE a [ ... ]>") is skipped, which TinyXML cannot read,
    //   and kept as text on the document's DOCTYPE node;
    // - elements nested deeper than kMaxDepth are refused before parsing: TinyXML parses, copies,
    //   prints and frees nested elements by recursion, which a deep enough file (a few hundred
    //   kilobytes) turns into a stack overflow;
    // - the parser gets a copy terminated well past the last byte, so that text ending inside
    //   a multi-byte sequence cannot make it read beyond the buffer.
    // False with a description in error when the text cannot be converted, when TinyXML reports
    // an error (its description, the document carrying its row and column), or when parsing
    // stopped at text it could not read before finding any element. A byte that is not valid in
    // the encoding the text is read in (declared, marked by a byte-order mark, or forced) is named
    // with its offset, row and column and that encoding: by a failed conversion, and after
    // TinyXML's description when the text was read as UTF-8 and the byte comes no later than the
    // row where the parser stopped. parsedText, when given,
    // receives the text the parser saw (UTF-8 after a conversion, without the terminators).
    static bool Parse(TiXmlDocument& document, std::string_view bytes, std::string& error,
                      TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING, std::string* parsedText = nullptr);

    // Deepest element nesting accepted; the game's data files stay far below it.
    static constexpr int kMaxDepth = 256;
    // Zero bytes placed after the text: more than the longest UTF-8 sequence TinyXML may skip.
    static constexpr size_t kTerminatorBytes = 8;
};
