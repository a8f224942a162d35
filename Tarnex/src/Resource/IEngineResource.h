// The base of every object the resource registry hands out by handle: a type number and a name.
#pragma once

#include <string>
#include <string_view>

namespace Tarnex
{
// Type numbers of registered resources.
enum EngineResourceType : int
{
    kResourceFile = 0,
    kResourceMaterial = 1,
    kResourceImageData = 2,
    kResourceImage = 3,
    kResourceSoundSample = 4,
    kResourceSoundChannel = 5,
    kResourceMusic = 6,
};

class IEngineResource
{
public:
    virtual ~IEngineResource() = default;
    virtual int GetResourceType() const = 0;
    virtual void SetName(std::u16string_view name) = 0;
    virtual const std::u16string& GetName() const = 0;
};

class AbstractEngineResource : public IEngineResource
{
public:
    void SetName(std::u16string_view name) override { m_name.assign(name); }
    const std::u16string& GetName() const override { return m_name; }

private:
    std::u16string m_name;
};

// Fixes the type number of a resource class.
template <int kType>
class AbstractEngineResourceT : public AbstractEngineResource
{
public:
    static constexpr int kResourceType = kType;
    int GetResourceType() const override { return kType; }
};
} // namespace Tarnex
