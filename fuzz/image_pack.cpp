// Fuzz target: image-pack descriptions (N.xml, or the first line of N.txt) and the one-line
// descriptions of frame animations, read the way the game reads them, through the framework's
// files and an engine that serves the input from memory and makes a 64 × 32 picture of any name.
// Byte 0 chooses the form: an odd value serves the rest as the pack's XML, an even one as its
// text; the rest is also the animation's description.
#include "framework/engAnimation.h"
#include "framework/engImage.h"
#include "framework/engImageManager.h"
#include "framework/engImagePack.h"
#include "tests/framework/FakeFileEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace
{
// Text conversions come from the file engine double; its files are replaced by the input.
class MemoryEngine : public FakeFileEngine
{
public:
    std::map<std::u16string, std::string> files;

    int OpenFile(const char16_t* path, int mode) override
    {
        auto it = files.find(path);
        if (mode != 1 || it == files.end())
            return -1;
        m_open[++m_next] = {&it->second, 0};
        return m_next;
    }
    bool CloseFile(int handle) override { return m_open.erase(handle) > 0; }
    uint32_t ReadFile(int handle, void* buffer, int itemSize, int itemCount) override
    {
        auto it = m_open.find(handle);
        if (it == m_open.end() || itemSize < 1 || itemCount < 1)
            return 0;
        Open& f = it->second;
        const size_t left = f.text->size() - f.position;
        const size_t items = std::min(size_t(itemCount), left / size_t(itemSize));
        std::memcpy(buffer, f.text->data() + f.position, items * size_t(itemSize));
        f.position += items * size_t(itemSize);
        return uint32_t(items);
    }
    int SeekFile(int handle, int32_t offset, int origin) override
    {
        auto it = m_open.find(handle);
        if (it == m_open.end())
            return -1;
        Open& f = it->second;
        const int64_t size = int64_t(f.text->size());
        const int64_t target = origin == 0 ? offset : origin == 1 ? int64_t(f.position) + offset : size - offset;
        if (origin < 0 || origin > 2 || target < 0 || target > size)
            return -1;
        f.position = size_t(target);
        return int(target);
    }
    bool IsEndOfFile(int handle) override
    {
        auto it = m_open.find(handle);
        return it == m_open.end() || it->second.position >= it->second.text->size();
    }
    uint32_t GetFileSize(int handle) override
    {
        auto it = m_open.find(handle);
        return it == m_open.end() ? 0 : uint32_t(it->second.text->size());
    }
    bool IsFileExist(const char16_t*) override { return true; }

    int CreateImage(const char16_t*, int) override
    {
        m_images.insert(++m_next);
        return m_next;
    }
    bool ReleaseImage(int id) override { return m_images.erase(id) > 0; }
    bool GetImageSize(int id, int* width, int* height) override
    {
        if (!m_images.count(id))
            return false;
        *width = 64;
        *height = 32;
        return true;
    }

private:
    struct Open
    {
        const std::string* text;
        size_t position;
    };
    std::map<int, Open> m_open;
    std::set<int> m_images;
    int m_next = 0;
};

void PlayAnimation(engSprite* sprite)
{
    std::unique_ptr<engSprite> owned(sprite);
    auto* animation = dynamic_cast<engAnimation*>(sprite);
    if (!animation)
        return;
    animation->Precache();
    animation->SetMode(engAnimation::kPingPong, engAnimation::kEndLast, {});
    animation->Play(0, 0.5f);
    for (int i = 0; i < 8; ++i)
        animation->Update(0.1f);
    animation->Stop(true);
    animation->Update(100.0f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    MemoryEngine engine;
    engSetEngine(&engine);
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    engine.files[(data[0] & 1) ? u"pack.xml" : u"pack.txt"] = body;
    engine.files[u"anim.txt"] = body;
    {
        engImageManager manager;
        std::unique_ptr<engImagePack> pack(manager.CreateImagePack(std::u16string(u"pack")));
        if (pack->Precache())
            for (int i = 0; i < pack->GetFrameCount(); ++i)
                if (engImage* frame = pack->GetFrame(i))
                    frame->Draw(0.0f, 0.0f, 0);
        pack.reset();
        PlayAnimation(engAnimation::Load(u"anim", &manager));
        PlayAnimation(engAnimation::Load(u"anim", nullptr));
    }
    engSetEngine(nullptr);
    return 0;
}
