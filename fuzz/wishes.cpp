// Fuzz target: the wish definitions "data/wishes.xml", read when the job manager is made. Every
// wish has its sprite, and looking a wish up by its name finds the first wish of that name.
// fuzz-link: game
#include "Source/Game/ai/AIManager.h"
#include "fuzz/support/QuietFileEngine.h"

#include <cstdint>
#include <string>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::QuietFileEngine()->files[u"data/wishes.xml"] = std::string(reinterpret_cast<const char*>(data), size);
    AIManager* jobs = AIManager::Instance();
    const std::vector<Ref<Wish>>& wishes = jobs->GetWishes();
    for (size_t i = 0; i < wishes.size(); ++i)
    {
        Check(wishes[i]->icon.Get() != nullptr);
        size_t first = 0;
        while (wishes[first]->name != wishes[i]->name)
            ++first;
        Check(jobs->FindWish(wishes[i]->name) == wishes[first].Get());
    }
    AIManager::ReleaseInstance();
    return 0;
}
