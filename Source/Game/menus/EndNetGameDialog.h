// The end-of-match statistics of the older lobby (layout "ui_pvpstats"): the local player (left)
// and the opponent (right) compared on six weighted counters, one row every 1.3 seconds, while a
// bar slides to the left side's share of the combined score; then the winner, the level's awards
// (granted to the local player) and the store statistics.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/render/AniSineOutRotate.h"
#include "Source/Game/world/LevelConfig.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class engLayoutObject;

class EndNetGameDialog : public Dialog
{
public:
    static constexpr int32_t kRows = 6;
    static constexpr std::array<float, kRows> kWeights = {150.0f, 100.0f, 3.0f, 3.0f, 2.0f, 1.0f};
    static constexpr float kStepTime = 1.3f;
    static constexpr int32_t kTicks = 7;
    static constexpr float kBarTime = 2.0f;

    EndNetGameDialog();
    ~EndNetGameDialog() override;

    bool CanBeShown() const override { return true; }
    // Counts the store statistics, picks the sound, sets the screen up and starts the timer.
    void Show() override;
    // The counters and the bar move; the content appears once the arrival has played.
    uint32_t Update(float dt) override;

    // 0 against the computer, 1 a war game, 2 a friend game; set before Show.
    void SetMatchKind(int32_t kind) { m_matchKind = kind; }
    int32_t GetMatchKind() const { return m_matchKind; }
    // One tick of the timer: the next row, or after the sixth the final routine.
    void Tick();

    // A match counter as this screen counts it: a value that is not finite or is negative counts
    // as 0.
    static float Counter(int32_t counter);
    // The weighted score of a side (0 left, 1 right).
    static float Score(int32_t side);
    // The coin that breaks a tie: true picks 0.51 over 0.49. Random::Int by default.
    void SetCoin(std::function<bool()> coin) { m_coin = std::move(coin); }

    // One grant of an award: the side (0 left, 1 right), the resource's name and the amount.
    struct Grant
    {
        int32_t side = 0;
        std::string resource;
        int32_t amount = 0;
    };
    // The grants of the level's awards for the shown share: the resource at the shared number
    // (taken as 0 to 99) modulo the award's list, a "winner" award whole to the winner, the others
    // split by the share and rounded; awards without resources are skipped.
    static std::vector<Grant> ComputeGrants(const std::vector<LevelConfig::Award>& awards, float shownShare,
                                            bool leftWinner, int32_t shared);
    // Shows a positive amount of the resource on the side (in the first container until it holds
    // three, then in the second); the left side's amounts go to the match's award tally.
    void AddAward(int32_t side, int32_t resource, int32_t amount);

    float GetShownShare() const { return m_shownShare; }
    float GetTargetShare() const { return m_targetShare; }
    int32_t GetStep() const { return m_step; }
    // Whether the left side won (valid after the final routine).
    bool IsLeftWinner() const { return m_leftWinner; }

private:
    void DrawBar();
    void SetRowNumber(engLayoutObject* stats, int32_t row, const std::u16string& text, const Color4i& colour);
    void Finish();
    void GrantAwards();
    void SetVisible(std::string_view name, bool on);

    int32_t m_matchKind = 0;
    float m_shownShare = 0.5f;
    float m_targetShare = 0.5f;
    float m_startShare = 0.5f;
    float m_barTime = kBarTime;
    int32_t m_step = -1;
    float m_leftSum = 0.0f;
    float m_rightSum = 0.0f;
    std::unique_ptr<AniSineOutRotate> m_leftCounter;
    std::unique_ptr<AniSineOutRotate> m_rightCounter;
    engLayoutObject* m_bar = nullptr;
    engLayoutObject* m_barPoint = nullptr;
    engLayoutObject* m_leftPercent = nullptr;
    engLayoutObject* m_rightPercent = nullptr;
    engLayoutObject* m_statsLeft = nullptr;
    engLayoutObject* m_statsRight = nullptr;
    bool m_revealed = false;
    bool m_leftWinner = false;
    std::function<bool()> m_coin;
};
