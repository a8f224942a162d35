// A button that is always checkable (type name "checkbox"): its background follows the pointer
// and its check picture is drawn on top while it is checked.
#pragma once

#include "framework/layout/engLayoutButton.h"

class engLayoutCheckbox : public engLayoutButton
{
public:
    engLayoutCheckbox();

    // A checkbox stays checkable whatever it is asked.
    void SetCheckable(bool on) override;
    void LoadXml(const engXmlNode& element) override;

protected:
    void CopyFrom(const engLayoutObject& source) override;
    void OnDraw() override;
};
