// Fuzz target: the speech configuration of a creature or device as data gives it (the offset, the
// cloud picture and the items with their keys, values and durations), read into the behaviour;
// then every key said and the utterances run out, which must leave it silent.
// fuzz-link: game
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/UISpeakerBehaviour.h"
#include "Source/Game/objects/GameObject.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    GameObject owner(String("speaker"), true, false);
    auto* speaker = new UISpeakerBehaviour();
    speaker->SetConfigText(text.c_str());
    speaker->LoadConfig();
    owner.AddComponent(speaker);
    speaker->Awake();
    const std::vector<SpeechItem>& items = speaker->GetItems();
    for (const SpeechItem& item : items)
    {
        speaker->Say(item.key);
        const int32_t current = speaker->GetCurrent();
        if (current < -1 || current >= static_cast<int32_t>(items.size()))
            std::abort();
        if (current != -1 && items[static_cast<size_t>(current)].values.empty())
            std::abort();
        speaker->Update(0.5f);
    }
    // Durations from data may be anything, a NaN among them; a key no item has always silences.
    speaker->Say(String("\x01no such key"));
    if (speaker->GetCurrent() != -1 || speaker->GetHintId() != -1)
        std::abort();
    Helper::ReleaseInstance();
    return 0;
}
