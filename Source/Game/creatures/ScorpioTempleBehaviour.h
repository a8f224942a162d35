// The scorpion temple's rune puzzle: six rune cells beside the temple, each with a random rune in
// its wall and a random (often wrong) rune in front; a cell whose runes match lights up, the
// temple turns "on" and lights its torches at the first match, and once all six match the sphinx
// spawner is called (after the "sphinx" tutorial is done, or 60 s after it started).
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/SafeRef.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class AnimationBehaviour;
class ItemEntity;

class ScorpioTempleBehaviour : public TaskBehaviour
{
public:
    // What the temple asks of the folders above it; the game installs them. Without them no
    // tutorial shows and the boss comes 60 s after the runes all match.
    struct Services
    {
        void (*showTutorial)(const char* name) = nullptr;
        bool (*isTutorialDone)(const char* name) = nullptr;
        void (*closeTutorial)(const char* name) = nullptr;
    };
    static Services& GetServices();

    static constexpr const char* kTutorial = "sphinx";
    static constexpr float kTutorialWait = 60.0f;
    static constexpr float kCheckPeriod = 1.0f;
    // A rune cell starts without a front rune with this chance.
    static constexpr float kEmptyFrontChance = 0.2f;
    static constexpr uint16_t kRuneCellFlag = 0x4000;
    static constexpr uint16_t kMatchedFlag = 0x8000;
    static constexpr uint8_t kVariantUnmatched = 0x01;
    static constexpr uint8_t kVariantMatched = 0x21;
    static constexpr int32_t kRevealRadius = 5;

    // The six rune cells beside the temple's cell: three up the left side, three up the right.
    static std::array<CellPos, 6> RuneCells(const CellPos& temple);

    // Lays out the runes once, lights the rune cells, starts the checks, binds the temple's states
    // ("off" first) and reveals the world around it.
    void Start() override;
    // The lights follow the matches; "on" and the torches from the first match; the boss once all
    // six match.
    void CheckRunes();

    bool AreRunesPlaced() const { return m_runesPlaced != 0; }
    bool IsBossCalled() const { return m_bossCalled != 0; }
    bool IsTutorialShown() const { return m_tutorialShown != 0; }
    AnimationBehaviour* GetAnimation() const { return m_animation; }
    GameObject* GetTorchHolder() const { return m_torchHolder.Get(); }
    // The light objects of the six rune cells, in cell order.
    std::vector<GameObject*> GetLights() const;

    // Runes placed, boss called (no base record).
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

private:
    ItemEntity* FindEntity() const;
    void LayOutRunes(World& world, const CellPos& temple);
    void CallBoss();

    AnimationBehaviour* m_animation = nullptr;
    uint8_t m_runesPlaced = 0;
    uint8_t m_bossCalled = 0;
    uint8_t m_tutorialShown = 0;
    SafeRef<GameObject> m_torchHolder;
    std::vector<std::unique_ptr<SafeRef<GameObject>>> m_lights;
};
