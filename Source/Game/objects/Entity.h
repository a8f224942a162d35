// Base of every object placed in or thrown into the world: a game object that the world's lists
// own, step and save (it is not updatable, is saveable and externally owned), with its own network
// identity and reference count.
#pragma once

#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObject.h"
#include "core/ReferenceCount.h"

#include <cstdint>

class Entity : public GameObject, public virtual ReferenceCount, public virtual BaseIdentifierItem
{
public:
    // The draw layer of an entity whose class sets none.
    static constexpr int32_t kDefaultDrawLayer = 15;

    Entity();
    ~Entity() override = default;

    // Both bases count: the safe references and the owners.
    using ReferenceCount::AddRef;
    using SafeRefContainer::AddRef;

    // Marks the entity finished; its owning lists drop finished entities.
    void OnDestroy() override;
    // The entity record: the identity, the three flags and the game-object part.
    void SaveState(IByteStream& stream) override;
    // Reads the record in the form of the file's version; an identity stored as 0 gets a fresh
    // identifier. False at the first failed read.
    bool LoadState(IByteStream& stream) override;

    virtual void SetPosition(const vec2f& position);
    virtual void SetPosition(float x, float y);
    virtual void SetCell(const vec2i& cell);
    virtual void SetCell(int32_t x, int32_t y);
    // Extra drawing over the entity (a rising text, say); nothing here.
    virtual void DrawOverlay(float x, float y);
    // Called once a second by the placed-entity lists with the elapsed time; nothing here.
    virtual void OnTick(float elapsed);
    // The size rectangle meets the current view.
    virtual bool IsVisible();
    virtual void SetSize(float width, float height);
    // The name of the entity's item kind; empty here.
    virtual String GetItemName();

    void Translate(const vec2f& delta);
    // True when the entity lies closer to the world point under the screen's centre than the
    // screen is wide (pixels compared with world units, unconverted); false without a world.
    bool IsNearView();

    uint8_t GetFirstFlag() const { return m_firstFlag; }
    void SetFirstFlag(uint8_t flag) { m_firstFlag = flag; }
    uint8_t GetSecondFlag() const { return m_secondFlag; }
    void SetSecondFlag(uint8_t flag) { m_secondFlag = flag; }
    uint8_t GetThirdFlag() const { return m_thirdFlag; }
    void SetThirdFlag(uint8_t flag) { m_thirdFlag = flag; }
    int32_t GetDrawLayer() const { return m_drawLayer; }
    void SetDrawLayer(int32_t layer) { m_drawLayer = layer; }
    bool IsFinished() const { return m_finished != 0; }

protected:
    // Kept for subclasses (moving entities); not saved here.
    int32_t m_pair[2] = {0, 0};
    // Saved; their meaning is given by subclasses (the second is cleared after a one-time event).
    uint8_t m_firstFlag = 1;
    uint8_t m_secondFlag = 1;
    int32_t m_drawLayer = kDefaultDrawLayer;
    uint8_t m_finished = 0;
    // Kept for subclasses; not saved here.
    int32_t m_extraValue = 0;
    // Saved; its meaning is given by subclasses.
    uint8_t m_thirdFlag = 0;
};
