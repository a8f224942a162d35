// The static portal: a placed portal that the player switches on and off by using its cell. While
// on it holds a pair of linked magic portals open, its first end on the static portal's cell, and
// charges mana to the player who switched it on at every cycle of its running animation; it
// switches itself off when the mana is used up. Every static portal is listed while it lives.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "core/HashString.h"

#include <cstdint>
#include <vector>

struct CellPos;

class StaticPortalEntity : public ItemEntity, public StateEntity, public NetworkParamsManager
{
public:
    static const HashString kOffIdle;
    static const HashString kOn;
    static const HashString kOnIdle;
    static const HashString kOff;
    static const HashString kLastUsedParam;
    static const HashString kSecondPortalParam;
    // The exit end made on a copy lives this long.
    static constexpr float kCopyExitSeconds = 10.0f;
    static constexpr const char* kManaIcon = "gfx/ui/icons/mana_blue";
    static constexpr float kManaIconSize = 20.0f;

    // Joins the list; no last user.
    StaticPortalEntity();
    // A portal standing at the cell (tests of the cell searches make them without a template).
    explicit StaticPortalEntity(const vec2i& cell);
    ~StaticPortalEntity() override;

    // The template's states, and the template's "server_entity" flag set.
    void SetItem(Item* item) override;

    // Every static portal that exists, in the order they were made.
    static const std::vector<StaticPortalEntity*>& GetAll() { return s_all; }
    // The list's cell test: the portal stands at the cell.
    virtual bool IsCellInside(const CellPos& cell) const;
    // How many cell tests were asked so far (for the tests of the searches).
    static int GetAreaTests() { return s_areaTests; }

    // The use of the portal's cell: this machine's player becomes the last user (told to the
    // others in a multiplayer game); a running portal switches off, a stopped one on; while it
    // switches nothing more happens.
    void Toggle();
    int32_t GetLastUser() const { return m_lastUser; }
    void SetLastUser(int32_t player) { m_lastUser = player; }
    MPortal* GetHeldPortal() const { return m_portal.Get(); }
    // Charges "use_mana" to the colony on the last user's machine, with a floating "- 1".
    void ChargeMana();

    // The last user to the others, the frame and the state; the host closes the held pair when
    // the mana is used up and switches off once the pair is done.
    void Update(float dt) override;
    // Once its media are loaded a portal without a pair takes the portal standing at its cell
    // (the pair of a loaded game).
    void OnFirstUpdate(float dt) override;
    // Received on a copy: the last user, and the second end's cell, which makes the copy's pair.
    void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value) override;

    // On screen: its far-zoom marker of the second kind, or, when that draws nothing, the placed
    // entity's drawing; off screen nothing.
    bool Draw(const vec2f& offset) override;

    // The last user, the state record, the placed entity's record.
    void SaveState(IByteStream& stream) override;
    // The last user only in files above 411.
    bool LoadState(IByteStream& stream) override;

protected:
    void OnStateChanged(const HashString& name) override;
    void OnStateAnimationDone(const HashString& name) override;
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override;
    bool IsStateOwnerAwaitingServer() const override;
    uint64_t GetStateOwnerNetworkId() const override;

private:
    bool IsCopy() const { return GetFlag() != 0; }
    void PlayItemSound(const char* key);
    Item* FindPortalTemplate() const;

    Ref<MPortal> m_portal;
    int32_t m_lastUser = -1;
    static inline std::vector<StaticPortalEntity*> s_all;
    static inline int s_areaTests = 0;
};
