// What an owner may ask of the health bar on its object without knowing the bar's class: keep it
// hidden until the first damage, and show it on the next change (the damage that just came).
#pragma once

class IHealthBar
{
public:
    virtual ~IHealthBar() = default;

    // While set, the bar is not drawn until ArmShowOnChange has been called once.
    virtual void SetShowOnlyAfterDamage(bool on) = 0;
    // The owner took damage: the bar may show from now on and fades in.
    virtual void ArmShowOnChange() = 0;
    // The bar is held hidden (show only after damage, and no damage yet).
    virtual bool IsHeldHidden() const = 0;
};
