// The arranger of layout files (type name "arrange"): it places its visible children in one row
// or one column with spacing, borders and a cross-axis alignment, takes the size of its content
// (within a minimum and a maximum) and can pass that size on to its parent.
#pragma once

#include "framework/layout/engLayoutObject.h"

#include <vector>

class engLayoutArrange : public engLayoutObject
{
public:
    enum Orient : int32_t
    {
        kRow = 0,
        kColumn = 1,
    };
    enum Align : int32_t
    {
        kAlignStart = 0,
        kAlignCentre = 1,
        kAlignEnd = 2,
        // Matches none of the above: every child stays on the start border's line.
        kAlignDefault = 0x8001,
    };
    // The smallest width and height of an arranger, whatever its content.
    static constexpr float kSmallestSide = 30.0f;

    // One child as the arrangement sees it.
    struct Item
    {
        engLayoutObject* child = nullptr;
        float width = 0, height = 0;
        float x = 0, y = 0;
        uint8_t included = 0;
    };

    engLayoutArrange();
    ~engLayoutArrange() override;

    virtual void SetSpacing(int32_t units);
    virtual int32_t GetSpacing() const { return m_spacing; }
    // Index 0 left, 1 top, 2 right, 3 bottom; another index changes nothing and reads 0.
    virtual void SetBorder(int32_t index, int32_t units);
    virtual int32_t GetBorder(int32_t index) const;
    virtual void SetOrient(int32_t orient);
    virtual int32_t GetOrient() const { return m_orient; }
    virtual void SetAlign(int32_t align);
    virtual int32_t GetAlign() const { return m_align; }
    // The parent takes the arranger's size, and moves instead of it; refused for a parent that
    // is the layout itself or another arranger.
    virtual void SetResizeParent(bool on);
    virtual bool GetResizeParent() const { return m_resizeParent != 0; }
    // Negative parts become 0, and a part above a positive maximum is held to it.
    virtual void SetMinimum(const vec2i& size);
    virtual vec2i GetMinimum() const { return m_minimum; }
    // 0 is no limit; a part below the minimum is raised to it.
    virtual void SetMaximum(const vec2i& size);
    virtual vec2i GetMaximum() const { return m_maximum; }

    // Places the included children and sizes the arranger (event 9 with the size when it changed).
    void Arrange();
    // The items again from the children, in order.
    void CollectChildren();
    const std::vector<Item>& GetItems() const { return m_items; }
    bool IsDirty() const { return m_dirty != 0; }

    void Update(float dt) override;
    void LoadXml(const engXmlNode& element) override;
    void SaveXml(engXmlNode& element) const override;

protected:
    void CopyFrom(const engLayoutObject& source) override;
    void OnPositionChanged() override;
    void OnSizeChanged() override { ResizeParent(); }
    void OnScaleChanged() override { ResizeParent(); }
    void OnAttached() override;
    void OnChildAdded(engLayoutObject*) override;
    void OnChildRemoved(engLayoutObject*) override;
    // A child keeps its place: it is put back where the arrangement has it.
    void OnChildChanged(engLayoutObject* child) override;
    bool PlacesChildren() const override { return true; }
    bool SizesParent() const override { return m_resizeParent != 0; }

private:
    // The parent takes the arranger's scaled size (with resize parent only).
    void ResizeParent();
    // Whether the parent may be resized by this arranger.
    bool CanResizeParent() const;

    std::vector<Item> m_items;
    uint8_t m_dirty = 1;
    vec2f m_lastSize{0, 0};
    int32_t m_spacing = 0;
    int32_t m_border[4] = {0, 0, 0, 0};
    int32_t m_orient = kRow;
    int32_t m_align = kAlignDefault;
    vec2i m_minimum{0, 0};
    vec2i m_maximum{0, 0};
    uint8_t m_resizeParent = 0;
};
