// The round trip that object-record fuzz targets share: the input after its first two bytes is read
// as one record at the save version those bytes pick (any version 0 to the current one), through a
// stream that offers a read window as the game's file reads do; what was read is saved in the
// newest layout, which must read back into a fresh object and save again to the same bytes. The log
// stays quiet while a record is read; a broken rule aborts.
#pragma once

#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/ReferenceCount.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace fuzzsupport
{
// make() gives a fresh object (any owning pointer); checkRead sees the object read from the input,
// checkAgain the object read from the newest layout beside it. The input is read at version.
template <class Make, class CheckRead, class CheckAgain>
void RecordRoundTripAt(int version, const uint8_t* data, size_t size, Make make, CheckRead checkRead,
                       CheckAgain checkAgain)
{
    CoreServices::SetLog(&QuietLog);
    auto object = make();
    bool read;
    {
        FileUtils::LoadVersionScope scope(version);
        WindowStream in(data, size);
        read = object->LoadState(in);
    }
    if (read)
    {
        checkRead(*object);
        testsupport::MemoryByteStream first;
        object->SaveState(first);
        first.Rewind();
        auto again = make();
        Check(again->LoadState(first));
        checkAgain(*object, *again);
        testsupport::MemoryByteStream second;
        again->SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
}

// The first two bytes pick the version.
template <class Make, class CheckRead, class CheckAgain>
void RecordRoundTrip(const uint8_t* data, size_t size, Make make, CheckRead checkRead, CheckAgain checkAgain)
{
    int version = 0;
    if (TakeRecordVersion(data, size, version))
        RecordRoundTripAt(version, data, size, make, checkRead, checkAgain);
}

// The same for a class made with its default constructor, without extra checks.
template <class Object>
void RecordRoundTripOf(const uint8_t* data, size_t size)
{
    RecordRoundTrip(
        data, size, [] { return Ref<Object>(new Object()); }, [](const Object&) {},
        [](const Object&, const Object&) {});
}
} // namespace fuzzsupport
