// The hero of a dwarf: links the dwarf to its statue by name, gives a fresh hero its own skills,
// fills the dwarf's limitations on every start, lets the hero die once its statue is gone, and on
// its death returns the statue to the shop and breaks the statue.
#pragma once

#include "Source/Game/dwarves/IHero.h"
#include "Source/Game/dwarves/IKillable.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "core/SafeRef.h"

class HeroStatueBehaviour;
class Worker;

class HeroBehaviour : public GameBehaviour, public IHero, public IKillable
{
public:
    HeroBehaviour();
    ~HeroBehaviour() override;

    // Files itself under IHero and takes its object as its dwarf.
    void Awake() override;
    // A fresh hero's skills ("skills" at 100), the statue link by name and the limitations.
    void Start() override;
    // Without a statue the living dwarf dies.
    void Update(float dt) override;
    // Leaves the IHero list.
    void OnDestroy() override;

    IHeroStatue* GetStatue() const override;
    bool IsAlive() const override;
    // The statue's resource back to the shop's pool, then the statue breaks.
    void OnKilled() override;

    // Makes a new dwarf of a hero's creature definition the hero: when the definition has a
    // "hero" element, the dwarf takes the definition's name as its object's name (by which its
    // statue finds it) and the element is made on the dwarf as an object template (its hero
    // behaviour and powers). Whether the definition was a hero's.
    static bool DressHero(Worker& dwarf, const String& kind);

    HeroStatueBehaviour* GetStatueBehaviour() const { return m_statue.Get(); }
    Worker* GetDwarf() const { return m_dwarf; }

private:
    SafeRef<HeroStatueBehaviour> m_statue;
    Worker* m_dwarf = nullptr;
};
