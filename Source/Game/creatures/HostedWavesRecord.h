// The hosted game's wave record in the creature block, after the single-player waves' record.
// The running game registers the pair; it decides by the file's version whether the record is
// there. Without a registered pair nothing is written or read there.
#pragma once

class IByteStream;

struct HostedWavesRecord
{
    using SaveFn = bool (*)(IByteStream& stream);
    using LoadFn = bool (*)(IByteStream& stream);
    static inline SaveFn save = nullptr;
    static inline LoadFn load = nullptr;
};
