// The catalogue of frame animations: it loads "data/animations.xml", finds animations by name,
// makes their players and advances every playing player once per game update.
#pragma once

#include "Source/Game/render/Animation.h"
#include "core/HashString.h"
#include "core/Singleton.h"

#include <cstddef>
#include <memory>
#include <vector>

class AnimationEntity;
class TiXmlElement;

class Animator : public IInstance<Animator>
{
public:
    static constexpr char kFile[] = "data/animations.xml";

    // Becomes the catalogue in use (releasing the previous one) and loads the file. The
    // frame-animation editor makes one in preview mode, which also loads the layers marked
    // "preview".
    explicit Animator(bool previewMode = false);
    ~Animator() override;

    // Empties the catalogue and loads the file: every "ani" element (from the root's first one
    // on, with the elements that follow it) except those holding a "disabled" element. A file
    // that does not load leaves the catalogue empty.
    void Load();
    // The first animation of that name (hash first, then the text with letter case ignored);
    // null for an empty name or when none has it.
    Animation* Find(const HashString& name) const;
    // A new player of the animation, on the update list; null for a null animation.
    Ref<AnimationEntity> CreateEntity(Animation* animation);
    // A new player of the named animation; null when no animation has the name.
    Ref<AnimationEntity> CreateEntityByName(const HashString& name);
    // Makes a player of the animation ahead and keeps it aside (off the update list), unless one
    // is kept already, with room on the list for it: its pictures and its place on the list are
    // then made outside the frame that first shows it.
    void KeepEntityFor(Animation* animation);
    // The player kept for the animation, now on the update list as a new one would be; a new one
    // when none is kept. Null for a null animation.
    Ref<AnimationEntity> TakeEntity(Animation* animation);
    Ref<AnimationEntity> TakeEntityByName(const HashString& name);
    // A new animation loaded from the element and appended (the catalogue holds it); null for no
    // element. Block borders add theirs this way.
    Animation* Add(const TiXmlElement* element);
    // Reads the file again and loads its first entry whose name is the animation's (exact text)
    // into the same animation; nothing when the file has none.
    void Reload(Animation* animation);
    // Writes every animation, in catalogue order, into the file under a "root" element, with the
    // disabled entries read from it kept where they stood; false when it cannot be written.
    bool Save() const;
    // Advances every playing player; a finished player whose animation says "remove" leaves the
    // list (it lives on with its owner, no longer advanced).
    void Update(float dt);
    // Takes a player off the update list (its destructor does); the others keep their order.
    void RemoveEntity(AnimationEntity* player);

    bool IsPreviewMode() const { return m_previewMode; }
    const std::vector<Ref<Animation>>& GetAnimations() const { return m_animations; }
    const std::vector<AnimationEntity*>& GetEntities() const { return m_players; }

private:
    // An entry marked disabled, kept to be written back: its element and the number of
    // animations read before it.
    struct DisabledEntry
    {
        size_t before = 0;
        std::unique_ptr<TiXmlElement> element;
    };

    void Append(Animation* animation);

    std::vector<Ref<Animation>> m_animations;
    // Not owned: each player takes itself off when it is destroyed.
    std::vector<AnimationEntity*> m_players;
    // Room on the update list kept beyond the kept players, for the players made meanwhile.
    static constexpr size_t kSparePlayerRoom = 16;
    // Players made ahead by KeepEntityFor, one per animation at most.
    std::vector<Ref<AnimationEntity>> m_kept;
    bool m_previewMode = false;
    std::vector<DisabledEntry> m_disabled;
};
