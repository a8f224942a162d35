// Line reading and text writing.
#include "framework/engTextFile.h"

#include "framework/engTextConv.h"

#include <algorithm>

namespace
{
// Reads one line of units of type C through read, which delivers one unit or fails at the end.
template <class C, class ReadUnit>
int ReadUnits(std::basic_string<C>& out, int limit, ReadUnit read)
{
    out.clear();
    // Gathered in chunks so that long lines grow the text a piece at a time.
    C chunk[512];
    int gathered = 0;
    int stored = 0;
    C c;
    while (read(c))
    {
        if (c == C(13))
            continue;
        if (limit > 0 && stored >= limit)
            break;
        if (c == C(10))
            break;
        chunk[gathered++] = c;
        ++stored;
        if (gathered == 511)
        {
            out.append(chunk, static_cast<size_t>(gathered));
            gathered = 0;
        }
    }
    out.append(chunk, static_cast<size_t>(gathered));
    return static_cast<int>(out.size());
}
} // namespace

bool engTextFile::WriteWideString(const std::u16string& text)
{
    if (!CanWrite())
        return false;
    std::string utf8 = engTextConv::Instance()->ToUtf8(text);
    if (utf8.empty() && !text.empty())
        return false;
    return WriteString(utf8);
}

bool engTextFile::WriteString(const std::string& text)
{
    if (!CanWrite())
        return false;
    return Write(text.data(), static_cast<int>(text.size()));
}

int engTextFile::ReadLine(std::u16string& out, int limit)
{
    if (!CanRead())
        return 0;
    const auto readUnit = [this](char16_t& c) {
        uint8_t b[2];
        if (!ReadBytes(b, 2))
            return false;
        c = static_cast<char16_t>(b[0] | b[1] << 8);
        return true;
    };
    // The byte-order mark an editor puts in front of the first line is no part of it.
    char16_t first = 0;
    bool pending = Tell() == 0 && readUnit(first) && first != 0xFEFF;
    return ReadUnits<char16_t>(out, limit, [&](char16_t& c) {
        if (!pending)
            return readUnit(c);
        c = first;
        pending = false;
        return true;
    });
}

int engTextFile::ReadLine(std::string& out, int limit)
{
    if (!CanRead())
        return 0;
    // The UTF-8 byte-order mark an editor puts in front of the first line is no part of it; bytes
    // read while looking for it that turn out to be text are served first.
    static constexpr char kMark[] = "\xEF\xBB\xBF";
    char pending[3];
    size_t count = 0;
    if (Tell() == 0)
    {
        while (count < 3 && ReadBytes(&pending[count], 1))
        {
            const bool marks = pending[count] == kMark[count];
            ++count;
            if (!marks)
                break;
        }
        if (count == 3 && std::equal(pending, pending + 3, kMark))
            count = 0;
    }
    size_t next = 0;
    return ReadUnits<char>(out, limit, [&](char& c) {
        if (next < count)
        {
            c = pending[next++];
            return true;
        }
        return ReadBytes(&c, 1);
    });
}

engTextFile& engTextFile::WriteInt(int32_t value)
{
    WriteString(std::to_string(value));
    return *this;
}
