// Keeps an object visible on the zoomed-out map: a small icon at its position while the view is
// zoomed far out. Creature code names the icon before the behaviour starts.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/ReferenceCount.h"

class Sprite;

class DrawSimpleIconBehaviour : public GameBehaviour
{
public:
    static constexpr const char* kIconFolder = "gfx/level_tiles/map_obj/mini/";
    static constexpr float kIconScale = 0.6f;

    // The icon of the name from the icon folder: a new sprite when a file of the name, or of the
    // name with ".png", exists there and its image loads; null otherwise, and for a name that is
    // not a relative path inside the folder.
    static Ref<Sprite> LoadIcon(const String& name);

    DrawSimpleIconBehaviour();
    ~DrawSimpleIconBehaviour() override;

    // Loads the icon when a file of its name, or of its name with ".png", exists in the icon
    // folder. A name that is not a relative path inside that folder loads nothing.
    void Start() override;
    // At far zoom, queues the icon at the object's position, scaled to 0.6.
    void Render() override;
    // Lets the icon go.
    void OnDestroy() override;

    // The file name below the icon folder.
    void SetIconName(const String& name) { m_iconName = name; }
    const String& GetIconName() const { return m_iconName; }
    Sprite* GetSprite() const { return m_sprite.Get(); }

private:
    String m_iconName;
    Ref<Sprite> m_sprite;
};
