// The audio system's file callbacks over engine streams.
#include "Tarnex/src/Sound/SDL/AudioFileCallbacks.h"

#include "Tarnex/src/Sound/SDL/AudioResult.h"

#include <algorithm>

namespace Tarnex
{
int AudioFileOpen(IStream* name, int64_t* fileSize, IStream** handle)
{
    if (!name)
        return kAudioErrFileNotFound;
    name->SetPosition(0);
    *fileSize = name->Size();
    *handle = name;
    return kAudioOk;
}

int AudioFileClose(IStream*)
{
    return kAudioOk;
}

int AudioFileRead(IStream* handle, void* buffer, uint32_t size, uint32_t* bytesRead)
{
    const StreamResult read = handle->Read(buffer, size);
    *bytesRead = read.ok ? static_cast<uint32_t>(std::min<uint64_t>(read.value, size)) : 0;
    return kAudioOk;
}

int AudioFileSeek(IStream* handle, uint32_t position)
{
    return handle->SetPosition(position) ? kAudioOk : kAudioErrFileCouldNotSeek;
}

int ReadWholeAudioFile(IStream& stream, std::vector<uint8_t>& bytes)
{
    IStream* handle = nullptr;
    int64_t size = 0;
    int result = AudioFileOpen(&stream, &size, &handle);
    if (result != kAudioOk)
        return result;
    if (size <= 0 || size > kMaxSoundFileBytes)
    {
        AudioFileClose(handle);
        return kAudioErrFileBad;
    }
    bytes.assign(static_cast<size_t>(size), 0);
    size_t done = 0;
    while (done < bytes.size())
    {
        const uint32_t want = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 1u << 20));
        uint32_t got = 0;
        AudioFileRead(handle, bytes.data() + done, want, &got);
        if (got == 0)
            break;
        done += got;
    }
    AudioFileClose(handle);
    if (done != bytes.size())
    {
        bytes.clear();
        return kAudioErrFileBad;
    }
    return kAudioOk;
}
} // namespace Tarnex
