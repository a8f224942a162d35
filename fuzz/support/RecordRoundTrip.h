// The round trip that object-record fuzz targets share: the input after its first byte is read as
// one record at the save version that byte picks; what was read is saved in the newest layout,
// which must read back into a fresh object and save again to the same bytes. The log stays quiet
// while a record is read; a broken rule aborts.
#pragma once

#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/ReferenceCount.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ObjectRecordVersions.h"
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
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data, data + size));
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

// The first byte picks the version among the object records' versions.
template <class Make, class CheckRead, class CheckAgain>
void RecordRoundTrip(const uint8_t* data, size_t size, Make make, CheckRead checkRead, CheckAgain checkAgain)
{
    if (size < 1)
        return;
    RecordRoundTripAt(ObjectRecordVersion(data[0]), data + 1, size - 1, make, checkRead, checkAgain);
}

// The first byte picks the version among the given ones (by its remainder); no extra checks.
template <class Object, size_t N>
void RecordRoundTripAmong(const int (&versions)[N], const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    RecordRoundTripAt(
        versions[data[0] % N], data + 1, size - 1, [] { return Ref<Object>(new Object()); }, [](const Object&) {},
        [](const Object&, const Object&) {});
}
} // namespace fuzzsupport
