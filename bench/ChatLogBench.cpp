// Cost of the chat log in a frame: ten kept messages, each wrapped into a few coloured lines,
// aged and drawn every frame (the frame allocates nothing: the lines were wrapped when added),
// and the cost of wrapping all ten again as when the chat window changes the width. The font
// measures ten units a character and draws nothing.
#include "Source/Game/net/GameChat.h"
#include "bench/AllocationCount.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
class MeasuringFont : public engFont
{
public:
    using engFont::DrawText;
    using engFont::GetTextWidth;
    bool Precache() override { return true; }
    const std::string& GetDescription() const override { return m_name; }
    int32_t GetHeight() const override { return 20; }
    int32_t GetTextWidth(std::u16string_view text) override { return 10 * static_cast<int32_t>(text.size()); }
    void DrawText(const vec2f& pen, std::u16string_view text, float, const vec2f&) override
    {
        benchmark::DoNotOptimize(pen);
        benchmark::DoNotOptimize(text.data());
    }

private:
    std::string m_name = "chat";
};

GameChat* TenMessages()
{
    engFontManager* fonts = engFontManager::Instance();
    if (!fonts->FindFont("chat", false))
        fonts->AddFont(std::make_unique<MeasuringFont>());
    GameChat* chat = GameChat::Instance();
    chat->Clear();
    chat->SetWidth(300.0f);
    chat->SetCompact(false);
    for (int i = 0; i < 10; ++i)
        chat->AddLine(u"the caravan reached the <blue>eastern</blue> gate, and the traders unpacked their goods: "
                      u"salt, iron and cloth " +
                          std::u16string(1, static_cast<char16_t>(u'a' + i)),
                      u"<p" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u">Trader</p" +
                          std::u16string(1, static_cast<char16_t>(u'0' + i)) + u">");
    return chat;
}

void BM_ChatLogFrame(benchmark::State& state)
{
    GameChat* chat = TenMessages();
    const long long before = benchsupport::ThreadAllocationCount();
    for (auto _ : state)
    {
        chat->Update(0.016f);
        chat->Draw();
    }
    state.counters["allocations_per_frame"] = benchmark::Counter(
        static_cast<double>(benchsupport::ThreadAllocationCount() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ChatLogFrame);

void BM_ChatLogRelayout(benchmark::State& state)
{
    GameChat* chat = TenMessages();
    for (auto _ : state)
        chat->Relayout();
}
BENCHMARK(BM_ChatLogRelayout);
} // namespace
