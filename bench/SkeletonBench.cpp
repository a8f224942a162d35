// A crowd of animated skeletons: 200 skeletons of 30 bones and 20 attachments (16 regions, 2
// meshes, 2 weighted meshes), each playing one looping animation, a quarter of them always
// cross-fading to another; every frame advances, poses and computes every attachment's world
// vertices. The frame budget is 1 ms, and the steady state must not allocate.
// Beside it, the read of every shipped skeleton file from its text, as a world's start reads them.
#include "Tarnex/libs/skeleton/AnimationState.h"
#include "Tarnex/libs/skeleton/AnimationStateData.h"
#include "Tarnex/libs/skeleton/AttachmentLoader.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/SkeletonReader.h"
#include "Tarnex/libs/skeleton/WorldVertices.h"
#include "bench/AllocationCount.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
constexpr int kSkeletons = 200;
// Bone indices run from 0 to 29. The slots and weights of CrowdSkeleton reach bone 1 + the
// attachment count, here 21, so more attachments may need more bones.
constexpr int kBones = 30;
constexpr int kRegions = 16;
constexpr int kMeshes = 2;
constexpr int kWeighted = 2;
constexpr float kFrame = 1.0f / 60;
// Serves both as the length of a cross-fade and as the wait between two switches, so in Frame a
// new fade starts just as the previous one ends.
constexpr float kMix = 0.3f;
constexpr int kVertexCapacity = 1000;

// Makes an attachment from its type and name alone. The skin, the path and the error text are
// ignored, so no picture is looked up and the reading can be measured without any image work.
class PlainLoader : public Skel::AttachmentLoader
{
public:
    std::shared_ptr<Skel::Attachment> NewAttachment(Skel::Skin&, Skel::AttachmentType type, const std::string& name,
                                                    const std::string&, std::string&) override
    {
        return Skel::NewAttachmentOfType(type, name);
    }
};

// std::to_string writes a float with six decimals, so 1.1 becomes 1.100000 in the JSON.
std::string Num(float v) { return std::to_string(v); }

// Bones in five limbs of six from the root's children; keys every quarter of the animation with
// bezier curves on every bone, translation on every other bone, scale on every fifth.
std::string CrowdSkeleton()
{
    std::string json = R"({"bones": [{"name": "b0"})";
    for (int i = 1; i < kBones; ++i)
    {
        // Bones 1, 7, 13, 19 and 25 hang from the root and every other bone from the one before
        // it: bone 8 has parent 7. The last limb ends at bone 29, so it has five bones.
        const int parent = i % 6 == 1 ? 0 : i - 1;
        json += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b)" + std::to_string(parent) +
                R"(", "x": 10, "length": 10, "rotation": )" + Num(static_cast<float>(i * 12 % 90)) + "}";
    }
    json += R"(], "slots": [)";
    const int attachments = kRegions + kMeshes + kWeighted;
    // Slot i sits on bone 1 + i and names attachment a<i>. The skin loop below must use the same
    // numbering, or slots and attachments would not match.
    for (int i = 0; i < attachments; ++i)
    {
        json += std::string(i ? ", " : "") + R"({"name": "s)" + std::to_string(i) + R"(", "bone": "b)" +
                std::to_string(1 + i) + R"(", "attachment": "a)" + std::to_string(i) + R"("})";
    }
    json += R"(], "events": [{"name": "step"}], "skins": [{"name": "default", "attachments": [)";
    // Eight points round a square's edge: 16 uv numbers, and 18 indices that make six triangles.
    // Both mesh kinds share it, so each of them must supply exactly eight vertices.
    const std::string ring = R"("uvs": [0, 0, 0.5, 0, 1, 0, 1, 0.5, 1, 1, 0.5, 1, 0, 1, 0, 0.5],
        "triangles": [0, 1, 7, 1, 2, 3, 3, 4, 5, 5, 6, 7, 1, 3, 5, 1, 5, 7], "hull": 8)";
    for (int i = 0; i < attachments; ++i)
    {
        const std::string head = std::string(i ? ", " : "") + R"({"slot": "s)" + std::to_string(i) +
                                 R"(", "name": "a)" + std::to_string(i) + "\", ";
        if (i < kRegions)
            json += head + R"("width": 12, "height": 20, "x": 5, "rotation": 15})";
        else if (i < kRegions + kMeshes)
            json += head + R"("type": "mesh", "vertices": [0, 0, 5, 0, 10, 0, 10, 5, 10, 10, 5, 10, 0, 10, 0, 5], )" +
                    ring + "}";
        else
        {
            // Each vertex is bound to two neighbouring bones, with weights 0.6 and 0.4 that add up
            // to 1. Attachment 18 uses bones 19 and 20.
            const std::string a = std::to_string(1 + i), b = std::to_string(2 + i);
            std::string weights;
            for (int v = 0; v < 8; ++v)
                weights += std::string(v ? ", " : "") + "[[" + a + ", " + Num(static_cast<float>(v)) + ", 2, 0.6], [" +
                           b + ", " + Num(static_cast<float>(v - 4)) + ", 1, 0.4]]";
            json += head + R"("type": "skinnedmesh", "weights": [)" + weights + "], " + ring + "}";
        }
    }
    json += R"(]}], "animations": [)";
    for (int a = 0; a < 2; ++a)
    {
        const float duration = a == 0 ? 1.0f : 0.8f;
        json += std::string(a ? ", " : "") + R"({"name": ")" + (a == 0 ? "walk" : "run") + R"(", "bones": [)";
        for (int i = 0; i < kBones; ++i)
        {
            // Writes one timeline of five keys for a bone. An empty second name leaves out the
            // second value, as rotation has only an angle; otherwise both names get the same
            // value.
            const auto keys = [&](const char* kind, const char* first, const char* second, float low, float high) {
                std::string list = std::string(", \"") + kind + "\": [";
                for (int k = 0; k <= 4; ++k)
                {
                    // Even keys take the low value and odd keys the high one, so the first and
                    // last keys are equal and the loop closes without a jump. For run, 0.8 s long,
                    // the keys fall at 0, 0.2, 0.4, 0.6 and 0.8.
                    const float value = k % 2 == 0 ? low : high;
                    list += std::string(k ? ", " : "") + R"({"time": )" + Num(duration * static_cast<float>(k) / 4) +
                            ", \"" + first + "\": " + Num(value) +
                            (second[0] ? std::string(", \"") + second + "\": " + Num(value) : "") +
                            R"(, "curve": [0.25, 0.1, 0.25, 1]})";
                }
                return list + "]";
            };
            json += std::string(i ? ", " : "") + R"({"bone": "b)" + std::to_string(i) + "\"" +
                    keys("rotate", "angle", "", -20.0f - static_cast<float>(a * 10), 25.0f);
            if (i % 2 == 0)
                json += keys("translate", "x", "y", 0, 3.0f + static_cast<float>(a));
            if (i % 5 == 0)
                json += keys("scale", "x", "y", 1, 1.1f);
            json += "}";
        }
        // Only slot s0 has a colour timeline. The step event comes at the start and halfway: 0 and
        // 0.5 s for walk, 0 and 0.4 s for run.
        json += R"(], "slots": [{"slot": "s0", "color": [{"time": 0, "color": "ffffffff"}, {"time": )" + Num(duration) +
                R"(, "color": "ff8080ff"}]}], "events": [{"time": 0, "name": "step"}, {"time": )" + Num(duration / 2) +
                R"(, "name": "step"}]})";
    }
    return json + "]}";
}

// Holds the crowd between frames. Build must succeed before Frame is called, and the object must
// stay where it is afterwards, because the event listeners keep its address.
struct Crowd
{
    std::shared_ptr<Skel::SkeletonData> data;
    std::shared_ptr<Skel::AnimationStateData> stateData;
    std::vector<std::unique_ptr<Skel::Skeleton>> skeletons;
    std::vector<std::unique_ptr<Skel::AnimationState>> states;
    std::vector<float> sinceSwitch;
    const Skel::Animation* walk = nullptr;
    const Skel::Animation* run = nullptr;
    // One buffer for all slots, sized once so that Frame need not allocate; each slot overwrites
    // the previous one's vertices.
    std::vector<float> vertices = std::vector<float>(kVertexCapacity);
    int events = 0;

    bool Build()
    {
        PlainLoader loader;
        Skel::SkeletonReader reader(loader);
        data = reader.ReadText(CrowdSkeleton());
        if (!data)
            return false;
        walk = data->FindAnimation("walk");
        run = data->FindAnimation("run");
        stateData = std::make_shared<Skel::AnimationStateData>(data);
        // The mix is set for each direction separately, so that walk to run and run to walk both
        // fade.
        stateData->SetMix(walk, run, kMix);
        stateData->SetMix(run, walk, kMix);
        for (int i = 0; i < kSkeletons; ++i)
        {
            auto skeleton = std::make_unique<Skel::Skeleton>(data);
            skeleton->SetYDown(true);
            // A grid of 20 columns and 10 rows; the integer division comes before the cast.
            // Skeleton 45 stands at x 250, y 160.
            skeleton->x = static_cast<float>(i % 20) * 50;
            skeleton->y = static_cast<float>(i / 20) * 80;
            auto state = std::make_unique<Skel::AnimationState>(stateData);
            state->SetEventListener([this](int, Skel::TrackEntry&, const Skel::Event&) { ++events; });
            Skel::TrackEntry* entry = state->SetAnimation(0, walk, true);
            entry->time = static_cast<float>(i) * 0.037f; // out of step with each other
            skeletons.push_back(std::move(skeleton));
            states.push_back(std::move(state));
            // Only every fourth entry is used. The offsets spread the first switches: skeleton 28
            // starts at 0.28 and switches on its second frame, while those from 32 up switch on
            // the first.
            sinceSwitch.push_back(static_cast<float>(i) * 0.01f);
        }
        return true;
    }

    // One frame of the whole crowd; returns a sum of the vertices so nothing is optimised away.
    float Frame()
    {
        float sum = 0;
        for (size_t i = 0; i < skeletons.size(); ++i)
        {
            Skel::Skeleton& skeleton = *skeletons[i];
            Skel::AnimationState& state = *states[i];
            if (i % 4 == 0)
            {
                // A quarter switch animation whenever their cross-fade has ended.
                sinceSwitch[i] += kFrame;
                if (sinceSwitch[i] >= kMix)
                {
                    sinceSwitch[i] = 0;
                    const Skel::TrackEntry* current = state.GetCurrent(0);
                    // With nothing on the track the choice falls back to walk.
                    state.SetAnimation(0, current && current->animation == walk ? run : walk, true);
                }
            }
            // The order matters: the clocks advance, Apply poses the bones, and only then can the
            // world transforms be computed, which the vertices below depend on.
            skeleton.Update(kFrame);
            state.Update(kFrame);
            state.Apply(skeleton);
            skeleton.UpdateWorldTransform();
            for (const Skel::Slot* slot : skeleton.GetDrawOrder())
            {
                const int length = Skel::ComputeSlotWorldVertices(*slot, vertices.data(), kVertexCapacity);
                // The check keeps length - 1 from wrapping round when a slot yields no vertices.
                if (length > 0)
                    sum += vertices[0] + vertices[static_cast<size_t>(length) - 1];
            }
        }
        return sum;
    }
};

void BM_SkeletonCrowdFrame(benchmark::State& state)
{
    Crowd crowd;
    if (!crowd.Build())
    {
        state.SkipWithError("the crowd skeleton did not read");
        return;
    }
    // Warm up: every track-entry pool and deform buffer reaches its working size.
    for (int i = 0; i < 240; ++i)
        benchmark::DoNotOptimize(crowd.Frame());
    // Taken after the warm-up, so building the crowd and growing its buffers are not counted.
    const long long before = benchsupport::AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(crowd.Frame());
    state.counters["allocations_per_frame"] =
        static_cast<double>(benchsupport::AllocationCount() - before) / static_cast<double>(state.iterations());
    // The listeners count from the first warm-up frame, so the divisor adds those 240 frames; the
    // two numbers must change together.
    state.counters["events_per_frame"] =
        static_cast<double>(crowd.events) / static_cast<double>(state.iterations() + 240);
}
BENCHMARK(BM_SkeletonCrowdFrame)->Unit(benchmark::kMicrosecond);
} // namespace

// Reads every skeleton file of the shipped content (their texts held in memory, so only the read is
// measured); counts the allocations of one pass over them.
void BM_SkeletonReadShipped(benchmark::State& state)
{
    std::vector<std::string> texts;
    size_t bytes = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(QM_SOURCE_DIR) + "/content/gfx/spine"))
    {
        // The comparison is exact, so other files in the folders, pictures for instance, are
        // passed over.
        if (entry.path().extension() != ".json")
            continue;
        // Binary mode keeps the bytes as they are on disk, which the throughput figure relies on.
        std::ifstream file(entry.path(), std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        bytes += texts.back().size();
    }
    PlainLoader loader;
    Skel::SkeletonReader reader(loader);
    long long allocations = 0;
    for (auto _ : state)
    {
        const long long before = benchsupport::AllocationCount();
        for (const std::string& text : texts)
        {
            // The data is released at the end of each turn, so the time includes freeing it and
            // one skeleton is held at a time.
            std::shared_ptr<Skel::SkeletonData> data = reader.ReadText(text);
            if (!data)
            {
                state.SkipWithError(reader.GetError().c_str());
                return;
            }
            benchmark::DoNotOptimize(data);
        }
        // Overwritten on each pass, so the counter reports the last pass and not a sum or an
        // average.
        allocations = benchsupport::AllocationCount() - before;
    }
    state.counters["files"] = static_cast<double>(texts.size());
    state.counters["allocations_per_pass"] = static_cast<double>(allocations);
    // Both factors are widened before the multiplication, since the total over many passes can be
    // large.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SkeletonReadShipped)->Unit(benchmark::kMillisecond);
