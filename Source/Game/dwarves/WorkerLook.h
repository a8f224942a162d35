// The dwarf's look that asks only what the dwarf knows of itself: the display name of its name
// plate, the action icon, the poses that show the weapon in hand, the shield and the speed of the
// ranged attack animation. The dwarf holds one as m_look (with the look's state,
// WorkerLookState.h) and forwards to it; the animation choice, the drawing, the skins and the
// speech stay the dwarf's.
#pragma once

#include "Source/Game/dwarves/WorkerLookState.h"

#include <cstdint>
#include <string>
#include <vector>

class WorkerLook : public WorkerLookState
{
public:
    // What the look reaches of its dwarf; the queries ask it on every call.
    class IHost
    {
    public:
        virtual int32_t GetActivity() const = 0;
        // 0 male, 1 female.
        virtual int32_t GetGender() const = 0;
        // The job system's names for the gender; null when there are none.
        virtual const std::vector<std::string>* GetNames(int32_t gender) const = 0;
        virtual bool HasClickTarget() const = 0;
        // The current dig job removes a tree.
        virtual bool IsDiggingTree() const = 0;
        // The load being unloaded goes to the shared stock.
        virtual bool IsSharedStockLoad() const = 0;
        // The attack target is a hunted creature.
        virtual bool IsHunting() const = 0;
        // The item in an equipment slot (-1 empty) and the weapon in hand.
        virtual int32_t GetSlotItem(int32_t slot) const = 0;
        virtual int32_t GetHeldWeapon() const = 0;
        virtual float GetSkillValue(int32_t skill) const = 0;

    protected:
        ~IHost() = default;
    };

    void SetHost(IHost* host) { m_host = host; }

    // The name text localised, else (no text) the job system's male or female name of the name
    // index, counted from the end for a negative index.
    std::u16string GetDisplayName() const;
    // The action icon of the name plate: 3 with a click target, else by activity (4 felling and 5
    // digging, 2 building and crafting, 8 to bed and asleep, 9 or 10 unloading to the shared or own
    // stock, 7 fetching, 11 hunting and 1 fighting, 6 eating and drinking, 0 otherwise).
    int32_t GetActionIcon() const;
    // Whether the animation shows the held weapon: for a pistol or rifle the shooting poses,
    // otherwise the work, fight and weapon poses.
    bool IsArmedPose(int32_t index) const;
    // An armour item in either accessory slot.
    bool HasShield() const;
    // 1 + 0.8 sin(s pi / 2) with s the archer skill / 100 within 0..1.
    float GetRangedAnimationSpeed() const;

private:
    IHost* m_host = nullptr;
};
