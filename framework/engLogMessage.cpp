// Log messages from UTF-8 text.
#include "framework/engLogMessage.h"

#include "framework/engTextConv.h"

namespace
{
// Bytes converted at a time: well inside the converter's wide capacity, whatever the text holds.
constexpr size_t kPieceBytes = 8000;
} // namespace

engLogMessage::engLogMessage(int32_t level, std::string_view source) : level(level) { AppendText(source, text); }

void engLogMessage::AppendText(std::string_view source, std::u16string& out)
{
    engTextConv* conv = engTextConv::Instance();
    if (source.size() <= kPieceBytes)
    {
        conv->AppendWide(source, out);
        return;
    }
    while (!source.empty())
    {
        size_t n = source.size() <= kPieceBytes ? source.size() : kPieceBytes;
        // A piece never ends inside a character: back off over continuation bytes.
        while (n < source.size() && n > 0 && (static_cast<unsigned char>(source[n]) & 0xC0) == 0x80)
            --n;
        if (n == 0)
            n = source.size() <= kPieceBytes ? source.size() : kPieceBytes;
        conv->AppendWide(source.substr(0, n), out);
        source.remove_prefix(n);
    }
}
