// Fuzz target: the save-stream primitives reading a world file at one of the load versions whose
// forms differ, over a stream with a memory window (a file read whole) or without one (a file
// read through the engine). Each value read is written again and read back, so that writer and
// reader cannot drift apart.
#include "core/Color3i.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "core/SimpleVariant.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using fuzzsupport::Check;

// A read-only stream over the input.
class InputStream : public IByteStream
{
public:
    InputStream(const uint8_t* data, size_t size, bool windowed) : m_data(data), m_size(size), m_windowed(windowed)
    {
        // The start position is set in the body because with a window it lives in the inherited
        // m_readCursor and m_readEnd, which SetPosition fills in.
        SetPosition(0);
    }

    bool IsOpen() const override { return true; }
    bool Read(void* buffer, int size, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        const size_t position = Position();
        // Reads are all or nothing: with 10 bytes and position 8, a read of 4 fails because 4 > 2,
        // and the position stays at 8. The negative test comes first, since the cast would turn -1
        // into a huge count. Subtracting avoids a sum that could wrap, and relies on the position
        // not passing m_size.
        if (size < 0 || static_cast<size_t>(size) > m_size - position)
            return false;
        if (size > 0)
            std::memcpy(buffer, m_data + position, static_cast<size_t>(size));
        SetPosition(position + static_cast<size_t>(size));
        if (count)
            *count = size;
        return true;
    }
    bool Write(const void*, int, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        return false;
    }
    int Seek(int offset, int origin) override
    {
        const long long base = origin == 0   ? 0
                               : origin == 1 ? static_cast<long long>(Position())
                                             : static_cast<long long>(m_size);
        // Origin 2 counts backwards from the end, unlike fseek: with 10 bytes, an offset of 3
        // lands on 7. The long long arithmetic keeps a large offset from overflowing before the
        // range test, and a refused seek leaves the position alone.
        const long long target = origin == 2 ? base - offset : base + offset;
        if (origin < 0 || origin > 2 || target < 0 || target > static_cast<long long>(m_size))
            return -1;
        SetPosition(static_cast<size_t>(target));
        return static_cast<int>(target);
    }
    int Tell() override { return static_cast<int>(Position()); }

private:
    // With a window the cursor is the only record of the position, so bytes taken straight from
    // the window count as read without a call to Read.
    size_t Position() const { return m_windowed ? static_cast<size_t>(m_readCursor - m_data) : m_position; }
    void SetPosition(size_t position)
    {
        if (m_windowed)
        {
            m_readCursor = m_data + position;
            m_readEnd = m_data + m_size;
        }
        else
        {
            m_position = position;
        }
    }

    const uint8_t* m_data;
    size_t m_size;
    bool m_windowed;
    size_t m_position = 0;
};

// A growing stream the values are written to and read back from.
class EchoStream : public IByteStream
{
public:
    bool IsOpen() const override { return true; }
    bool Read(void* buffer, int size, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        // Reading begins at the first byte written without a rewind, because Write appends to
        // m_bytes and only Read moves m_position. That index never passes the size, so the
        // subtraction cannot wrap.
        if (size < 0 || static_cast<size_t>(size) > m_bytes.size() - m_position)
            return false;
        if (size > 0)
            std::memcpy(buffer, m_bytes.data() + m_position, static_cast<size_t>(size));
        m_position += static_cast<size_t>(size);
        if (count)
            *count = size;
        return true;
    }
    bool Write(const void* buffer, int size, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        if (size < 0)
            return false;
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
        if (count)
            *count = size;
        return true;
    }
    // Every move is refused, so a reader handed to Echo has to take its bytes in order.
    int Seek(int, int) override { return -1; }
    int Tell() override { return static_cast<int>(m_position); }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_position = 0;
};

// Reads back what a writer wrote, in the newest form every writer uses.
template <class Value, class Writer, class Reader>
Value Echo(const Value& value, Writer write, Reader read)
{
    EchoStream echo;
    write(echo, value);
    // The writer writes the newest form, which is read back at that version.
    FileUtils::LoadVersionScope newest(SaveVersion::kCurrent);
    Value back{};
    Check(read(echo, back));
    return back;
}

// Tells how many bytes of a variant's value count for its type. A type not listed gives 0, so the
// memcmp in case 4 compares nothing and the type and text checks decide alone.
size_t PayloadSize(int32_t type)
{
    switch (type)
    {
    case SimpleVariant::Bool: return 1;
    case SimpleVariant::Int:
    case SimpleVariant::Float: return 4;
    case SimpleVariant::Vec2: return 8;
    case SimpleVariant::Color255:
    case SimpleVariant::Color1: return 16;
    default: return 0;
    }
}

// The versions on both sides of every change of form.
constexpr int kVersions[] = {
    1,
    SaveVersion::kColorWord - 1,
    SaveVersion::kColorWord,
    SaveVersion::kWideUnits32,
    SaveVersion::kLegacyFormsBegin,
    SaveVersion::kLegacyFormsEnd - 1,
    SaveVersion::kLegacyFormsEnd,
    SaveVersion::kObjectId64 - 1,
    SaveVersion::kObjectId64,
    SaveVersion::kCurrent,
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte is taken modulo the ten entries: 23 gives index 3, kWideUnits32. This scope
    // lives until the function returns, and Echo nests its own inside it for reading back.
    const FileUtils::LoadVersionScope version(kVersions[data[0] % std::size(kVersions)]);
    InputStream stream(data + 2, size - 2, data[1] & 1);

    // The cap is what guarantees an end: case 9 can seek back to an offset named by the input, so
    // the same bytes could otherwise be read over and over.
    for (int step = 0; step < 256; ++step)
    {
        uint8_t operation = 0;
        if (!FileUtils::ReadRaw8(stream, operation))
            break;
        switch (operation % 12)
        {
        case 0:
        {
            std::string text;
            if (FileUtils::ReadString(stream, text))
                Check(Echo(text, FileUtils::WriteString, FileUtils::ReadString) == text);
            break;
        }
        case 1:
        {
            std::u16string text;
            if (FileUtils::ReadWString(stream, text))
                Check(Echo(text, FileUtils::WriteWString, FileUtils::ReadWString) == text);
            break;
        }
        case 2:
        {
            Color3i colour;
            if (FileUtils::ReadColor(stream, colour))
            {
                const Color3i back = Echo(
                    colour, [](IByteStream& s, const Color3i& c) { FileUtils::WriteColor(s, c.r, c.g, c.b); },
                    FileUtils::ReadColor);
                // Only the low 8 bits of a channel are expected to survive writing, so a channel
                // of 300 must come back as 44 and one of -1 as 255. Comparing with the unmasked
                // colour would fail for such values.
                Check(back == Color3i(colour.r & 255, colour.g & 255, colour.b & 255));
            }
            break;
        }
        case 3:
        {
            Color3i colour;
            (void)FileUtils::ReadColorLegacy(stream, colour);
            break;
        }
        case 4:
        {
            SimpleVariant value;
            if (FileUtils::ReadVariant(stream, value))
            {
                const SimpleVariant back = Echo(value, FileUtils::WriteVariant, FileUtils::ReadVariant);
                Check(back.type == value.type);
                Check(std::memcmp(back.value, value.value, PayloadSize(value.type)) == 0);
                Check(back.text == value.text);
            }
            break;
        }
        case 5:
        {
            std::vector<String> strings;
            (void)FileUtils::ReadStringArray(stream, strings);
            break;
        }
        case 6:
        {
            // The second read passes its version explicitly, chosen by the operation's top bit,
            // which the modulo leaves free to vary: 6 and 138 both arrive here, but 6 asks for
            // version 1 and 138 for kObjectId64.
            uint64_t id = 0;
            (void)FileUtils::ReadId64(stream, id);
            (void)FileUtils::ReadId64(stream, id, operation & 0x80 ? SaveVersion::kObjectId64 : 1);
            break;
        }
        case 7:
        {
            int32_t value = 0;
            (void)FileUtils::ReadInt(stream, value);
            (void)FileUtils::ReadIntValue(stream);
            break;
        }
        case 8:
        {
            SimpleVariant value;
            if (value.Load(stream))
            {
                const SimpleVariant back = Echo(
                    value, [](IByteStream& s, const SimpleVariant& v) { v.Save(s); },
                    [](IByteStream& s, SimpleVariant& v) { return v.Load(s); });
                // The type is expected back narrowed to a signed byte, so 300 must return as 44
                // and 200 as -56.
                Check(back.type == static_cast<int8_t>(value.type));
                // Unlike case 4, the whole slot is compared whatever the type, so bytes the type
                // does not use must survive Save and Load too.
                Check(std::memcmp(back.value, value.value, SimpleVariant::kSlotSize) == 0);
                Check(back.text == value.text);
            }
            break;
        }
        case 9:
        {
            // A framed record: its end offset, a few fields, then a skip to the end as a reader
            // does for a record it cannot read.
            const int32_t end = FileUtils::ReadIntValue(stream);
            // The fields are read without regard to the end offset and may run past it. The seek
            // then takes that offset from the start of the stream, so it can move forwards or
            // backwards; one outside the stream is refused, and the next step goes on after the
            // fields.
            std::string name;
            (void)FileUtils::ReadString(stream, name);
            uint64_t id = 0;
            (void)FileUtils::ReadId64(stream, id);
            (void)stream.Seek(end, 0);
            break;
        }
        case 10:
        {
            int32_t value = 0;
            (void)FileUtils::ReadMaskedInt(stream, value, 0x5A5A5A5Au);
            break;
        }
        default:
        {
            uint64_t value = 0;
            (void)FileUtils::ReadRaw64(stream, value);
            uint32_t word = 0;
            (void)FileUtils::ReadRaw32(stream, word);
            break;
        }
        }
    }
    return 0;
}
