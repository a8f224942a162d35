// An open file as an engine resource: the path it was opened with and its stream.
#pragma once

#include "Tarnex/src/IO/IStream.h"
#include "Tarnex/src/IO/Path.h"

#include <memory>

namespace Tarnex
{
class File
{
public:
    // Resource type 0 of the engine's registry.
    static constexpr int kResourceType = 0;

    File(const Path& path, std::shared_ptr<IStream> stream) : m_name(path.Text()), m_stream(std::move(stream)) {}
    virtual ~File() = default;

    const std::u16string& GetName() const { return m_name; }

    // The file stays open while the registry holds it; the stream closes with the last owner.
    const std::shared_ptr<IStream>& Stream() const { return m_stream; }

private:
    std::u16string m_name;
    std::shared_ptr<IStream> m_stream;
};
} // namespace Tarnex
