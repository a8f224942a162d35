// The invisible container of layout files (type name "group"): it can lay its children out on a
// grid, make them a radio group (optionally showing each option's inner groups, its pages, only
// while the option is selected) or pass on the "init" reports of its children.
#pragma once

#include "framework/layout/engLayoutObject.h"

class engLayoutGroup : public engLayoutObject
{
public:
    enum Role : int32_t
    {
        kRolePlain = 0,
        kRoleRadio = 1,
        kRoleReport = 2,
        kRoleRadioPages = 3,
    };

    engLayoutGroup();

    // With align set: the children spread over a grid of the group's size, in child order.
    virtual void Arrange();

    void SetRole(int32_t role) { m_role = role; }
    int32_t GetRole() const { return m_role; }
    void SetAlign(bool on) { m_align = on ? 1 : 0; }
    bool GetAlign() const { return m_align != 0; }
    // Fewer than one column counts as one.
    void SetColumns(int32_t columns) { m_columns = columns < 1 ? 1 : columns; }
    int32_t GetColumns() const { return m_columns; }
    engLayoutObject* GetSelected() const { return m_selected; }

    void LoadXml(const engXmlNode& element) override;
    void SaveXml(engXmlNode& element) const override;

protected:
    void CopyFrom(const engLayoutObject& source) override;
    bool OnInit() override;
    void OnTransformChanged() override { Arrange(); }
    void OnChildAdded(engLayoutObject*) override { Arrange(); }
    void OnChildRemoved(engLayoutObject* child) override;
    void OnChildChanged(engLayoutObject*) override { Arrange(); }
    // Radio groups: a child's yes/no report selects it. Reporting groups: a child's "init".
    void OnRequest(const engRequest& request) override;
    // Radio groups: 9 with a text selects the child whose value it names; another request
    // deselects every child.
    void OnCustomRequest(const engRequest& request) override;

private:
    bool IsRadio() const { return m_role == kRoleRadio || m_role == kRoleRadioPages; }
    // The child takes the selection state quietly; with pages its inner groups follow it.
    void Select(engLayoutObject* child, bool on);

    int32_t m_role = kRolePlain;
    uint8_t m_align = 0;
    int32_t m_columns = 1;
    uint8_t m_busy = 0;
    engLayoutObject* m_selected = nullptr;
};
