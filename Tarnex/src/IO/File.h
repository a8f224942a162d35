// An open file as an engine resource: the path it was opened with and its stream.
#pragma once

#include "Tarnex/src/IO/IStream.h"
#include "Tarnex/src/IO/Path.h"
#include "Tarnex/src/Resource/IEngineResource.h"

#include <memory>

namespace Tarnex
{
class File : public AbstractEngineResourceT<kResourceFile>
{
public:
    File(const Path& path, std::shared_ptr<IStream> stream) : m_stream(std::move(stream)) { SetName(path.Text()); }

    // The file stays open while the registry holds it; the stream closes with the last owner.
    const std::shared_ptr<IStream>& Stream() const { return m_stream; }

private:
    std::shared_ptr<IStream> m_stream;
};
} // namespace Tarnex
