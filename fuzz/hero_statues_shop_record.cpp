// Fuzz target: the hero statue shop's saved record (the price, then the offered, pool and
// announced lists of statue indices, each a count and its values) read into a shop of three
// statues. What was read is saved, read back into a fresh shop and saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/dwarves/HeroStatuesShopBehaviour.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <memory>
#include <vector>

using fuzzsupport::Check;

namespace
{
std::unique_ptr<HeroStatuesShopBehaviour> ShopOfThree()
{
    auto shop = std::make_unique<HeroStatuesShopBehaviour>();
    shop->SetConfigText(String("<shop><statues><statue_a/><statue_b/><statue_c/></statues></shop>"));
    shop->Awake();
    return shop;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    {
        std::unique_ptr<HeroStatuesShopBehaviour> shop = ShopOfThree();
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data, data + size));
        if (shop->LoadState(in))
        {
            // Every index kept was read as 4 bytes.
            Check((shop->GetOffered().size() + shop->GetPool().size() + shop->GetAnnounced().size()) * 4 <= size);
            testsupport::MemoryByteStream first;
            shop->SaveState(first);
            first.Rewind();
            std::unique_ptr<HeroStatuesShopBehaviour> again = ShopOfThree();
            // A fresh shop's own announced list is empty, so the lists read back are the saved ones.
            Check(again->LoadState(first));
            testsupport::MemoryByteStream second;
            again->SaveState(second);
            Check(second.Bytes() == first.Bytes());
        }
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
