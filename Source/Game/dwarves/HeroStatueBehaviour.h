// The statue of a hero: names the hero it summons, keeps the link to it, and breaks into its
// "broken" remains when the hero is killed.
#pragma once

#include "Source/Game/dwarves/IHeroStatue.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "core/SafeRef.h"

#include <string>

class HeroBehaviour;

class HeroStatueBehaviour : public GameBehaviour, public IHeroStatue
{
public:
    HeroStatueBehaviour();
    ~HeroStatueBehaviour() override;

    // Files itself under IHeroStatue and reads the hero name ("hero").
    void Awake() override;
    // Leaves the IHeroStatue list and drops the hero link (the hero, left without statue, dies).
    void OnDestroy() override;

    IHero* GetHero() const override;
    void SetHero(IHero* hero) override;
    const String& GetHeroName() const override { return m_heroName; }
    // The "broken" item template placed at the statue's cell (when it names one), and the
    // statue's own entity taken out of the world.
    void Break() override;

private:
    String m_heroName;
    SafeRef<HeroBehaviour> m_hero;
};
