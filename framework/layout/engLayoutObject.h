// The node of every screen described in a layout file: a rectangle with a transform, a colour, an
// alpha, state flags, an optional hint and a lookup key (its var), owning an ordered list of child
// objects. Widgets derive from it and add their behaviour through the hooks; the layout document
// is the root of the tree. Pointer input travels down the tree, drawing walks it, requests reach
// objects by var, and events go up to the document's request queue.
#pragma once

#include "core/Color4i.h"
#include "core/Vec2.h"
#include "framework/engAbstractResource.h"
#include "framework/engColoredItem.h"
#include "framework/engMatrix.h"
#include "framework/engNamedItem.h"
#include "framework/engOBB.h"
#include "framework/engTransform.h"
#include "framework/engXmlNode.h"
#include "framework/layout/engRequest.h"
#include "framework/layout/engRequestParam.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class engLayout;

class engLayoutObject : public engAbstractResource, public engColoredItem, public engNamedItem
{
public:
    // Bit numbers of the flags word (SetFlag, GetFlag).
    enum Flag : int32_t
    {
        kFlagVisible = 0,
        kFlagEnabled = 1,
        // Neither the object nor its descendants are found by FindChildAt.
        kFlagLocked = 2,
        // Update stops here, for the object and its whole subtree.
        kFlagPaused = 3,
        // DrawSelf draws and HitTest tests the object itself.
        kFlagDrawable = 4,
        // Update calls OnUpdate.
        kFlagUpdatable = 5,
        // HandleInput keeps the hover state and calls the pointer hooks.
        kFlagPointerAware = 6,
        // The object keeps its own size instead of taking its content's (read by widgets).
        kFlagResizable = 7,
        // A press on the hovered object makes HandleInput answer true.
        kFlagConsumesPresses = 8,
    };
    static constexpr uint32_t kDefaultFlags = 0x1F3;

    // Pointer event kinds, as the engine's mouse events number them.
    enum Pointer : int32_t
    {
        kLeftUp = 1,
        kRightUp = 2,
        kMiddleUp = 3,
        kLeftDown = 4,
        kRightDown = 5,
        kMiddleDown = 6,
        kLeftDouble = 7,
        kRightDouble = 8,
        kMiddleDouble = 9,
        kMove = 10,
        kWheel = 11,
        kDrag = 12,
    };

    // Request ids: 1 events up to the owner, 2 to 8 the base's properties, 9 and up widgets'.
    enum RequestId : int32_t
    {
        kRequestEvent = 1,
        kRequestVisible = 2,
        kRequestEnabled = 3,
        kRequestPosition = 4,
        kRequestAngle = 5,
        kRequestScale = 6,
        kRequestColor = 7,
        kRequestAlpha = 8,
        kRequestCustom = 9,
    };

    // The type code of layout objects among the framework's resources.
    static constexpr int32_t kResourceType = 0x900;

    // Values that game code keeps on an object (an item id, for instance); the layout system
    // never reads them.
    struct UserData
    {
        engRequestParam value;
        std::map<uint32_t, engRequestParam> values;
    };

    engLayoutObject();
    // Releases and deletes every child.
    ~engLayoutObject() override;
    engLayoutObject(const engLayoutObject&) = delete;
    engLayoutObject& operator=(const engLayoutObject&) = delete;

    // Lifecycle. Init: the loaded flag becomes OnInit's answer, every child is initialised, then
    // the object raises "init" (to the layout and, with a var, to its parent's OnRequest).
    void Init() override;
    // Only when initialised: unloads, releases and deletes the children, OnRelease.
    void Release() override;
    // False while not initialised; otherwise creates the runtime resources once (OnLoadResources).
    bool Precache() override;
    void Unload() override;

    // Per frame.
    virtual void Update(float dt);
    virtual void UpdateTransform();
    virtual void Draw();
    virtual void DrawSelf();
    virtual void DrawChildrenAfter();
    virtual void DrawChildrenBefore();
    virtual void DrawDebug() { OnDrawDebug(); }

    // Input. Points are screen pixels.
    virtual bool HandleInput(int32_t kind, const vec2i& point);
    // Answers whether the key was taken; the base only runs its hook and takes nothing.
    virtual bool HandleKey(int32_t key, int32_t state);
    virtual bool HandleChar(int32_t character);
    virtual void SetFocused(bool on) { OnFocusChanged(on); }
    virtual void LoadAll();
    virtual void UnloadAll();
    virtual bool HitTest(const vec2i& point);
    // Finds this object or a descendant by var and delivers the request to it; false (with a
    // debug line) when none bears the var.
    virtual bool ThrowRequest(int32_t id, std::string_view var, const engRequestParam& value);

    // Properties.
    engLayoutObject* GetParent() const { return m_parent; }
    const std::string& GetClassName() const { return m_className; }
    void SetClassName(const std::string& name) { m_className = name; }
    virtual void SetPosition(float x, float y) { SetPosition(vec2f(x, y)); }
    virtual void SetPosition(const vec2f& position);
    virtual vec2f GetPosition() const { return m_local.GetPosition(); }
    virtual void SetSize(float size) { SetSize(vec2f(size, size)); }
    virtual void SetSize(float width, float height) { SetSize(vec2f(width, height)); }
    virtual void SetSize(const vec2f& size);
    virtual vec2f GetSize() const { return m_size; }
    virtual void SetScale(const vec2f& scale);
    virtual void SetScale(float x, float y) { SetScale(vec2f(x, y)); }
    virtual void SetScale(float scale) { SetScale(vec2f(scale, scale)); }
    virtual vec2f GetScale() const { return m_local.GetScale(); }
    virtual void SetAngle(float degrees);
    virtual float GetAngle() const { return m_local.GetAngle(); }
    virtual void SetWorldPosition(const vec2f& point);
    virtual vec2f GetWorldPosition() const { return m_world.GetPosition(); }
    virtual bool IsHovered() const { return m_hovered != 0; }
    virtual void SetVar(const std::string& var);
    virtual const std::string& GetVar() const { return m_var; }
    virtual engLayout* GetLayout() const { return m_layout; }
    // Sets the same alpha on every descendant (not a product).
    virtual void SetAlpha(float alpha);
    virtual float GetAlpha() const { return m_alpha; }
    // The hint is a string-table id; its text is read from and written to the table.
    virtual void SetHintText(const std::u16string& text);
    virtual std::u16string GetHintText() const;
    virtual void SetHint(int32_t id) { m_hint = id; }
    virtual int32_t GetHint() const { return m_hint; }
    virtual void SetBefore(bool on) { m_before = on ? 1 : 0; }
    virtual bool IsBefore() const { return m_before != 0; }
    // The number of the widget's own drawing elements; none in the base.
    virtual int32_t GetElementCount() const { return 0; }
    virtual void SetFlag(int32_t bit, bool on);
    virtual bool GetFlag(int32_t bit) const;
    // Delivers the widget request 9 + code to this object.
    virtual void ApplyCustomRequest(const engRequestParam& value, int32_t code);
    uint32_t GetFlags() const { return m_flags; }
    bool IsNoFocus() const { return m_noFocus != 0; }

    // Tree. With uniqueName the child is renamed so that no object of the layout (or, without
    // one, of this tree) bears its name; with keepWorld its position is taken from the parent
    // chain's rounded positions so that it stays in place.
    virtual void AddChild(engLayoutObject* child, bool keepWorld, bool uniqueName);
    virtual void InsertChild(int index, engLayoutObject* child, bool keepWorld, bool uniqueName);
    // Takes the child out without deleting it; the caller owns it afterwards.
    virtual void RemoveChild(engLayoutObject* child, bool keepWorld);
    virtual int GetIndexInParent() const;
    // Null past the end.
    virtual engLayoutObject* GetChild(int index) const;
    virtual engLayoutObject* FindChildAt(const vec2i& point);
    // Direct children first, then each child's subtree in order; case-insensitive.
    virtual engLayoutObject* FindByName(std::string_view name) const;
    virtual int IndexOfChild(const engLayoutObject* child) const;
    virtual int GetChildCount() const { return static_cast<int>(m_children.size()); }
    // Appends this object and every descendant bearing the var (pre-order); the number appended.
    virtual int FindAllByVar(std::string_view var, std::vector<engLayoutObject*>& list);
    // This object or the first descendant in pre-order bearing the var; case-insensitive.
    virtual engLayoutObject* FindByVar(std::string_view var);
    virtual UserData& GetValues() { return m_userData; }
    virtual const UserData& GetValues() const { return m_userData; }
    virtual const engMatrix& GetLocalMatrix() const { return m_local.GetMatrix(); }
    virtual const engMatrix& GetWorldMatrix() const { return m_world.GetMatrix(); }
    // Refreshed from the world transform when it moved since the last call.
    virtual const engOBB& GetBounds();

    // Layout files: the object's attributes and its "obj" children.
    virtual void LoadXml(const engXmlNode& element);
    virtual void SaveXml(engXmlNode& element) const;
    // A detached, not yet initialised copy made through the factory of the class name (with the
    // children), holding what writing the object to its file form and reading it back would give;
    // null when no factory makes the class.
    virtual engLayoutObject* Clone() const;
    // Queues an event in the owning layout under var (the object's own var when var is empty);
    // nothing without a layout or without any var.
    virtual void Notify(int32_t id, const engRequestParam& value, std::string_view var = {});
    virtual void WorldToLocal(vec2f& out, const vec2f& point) const;
    virtual void LocalToWorld(vec2f& out, const vec2f& point) const;
    virtual void ApplyDrawColor() const;
    virtual void ApplyDrawColor(const Color4i& colour) const;
    virtual void GetDrawColor(Color4i& out) const;
    // Scales all four components by the alpha when it is not 1.
    virtual void ModulateColor(Color4i& out, const Color4i& colour) const;

    virtual bool ContainsPoint(const vec2i& point);
    // Widgets append the names of the pictures, sounds and effects they use.
    virtual void CollectResources(std::vector<std::string>&) {}

    // Names, vars and type names compare ignoring the case of A to Z.
    static bool SameText(std::string_view a, std::string_view b);
    // The numbers of a "|"-separated attribute value, empty parts dropped. False, with out left
    // alone, when the value is absent or a part is not a number.
    static bool ParseNumbers(const char* text, std::vector<double>& out);

    bool IsVisible() const { return GetFlag(kFlagVisible); }
    bool IsEnabled() const { return GetFlag(kFlagEnabled); }
    void SetVisible(bool on) { SetFlag(kFlagVisible, on); }
    void SetEnabled(bool on) { SetFlag(kFlagEnabled, on); }
    bool IsVisibleInTree() const;
    // Applies a request at once: ids 2 to 8 change the base's properties (a value that cannot be
    // read as needed changes nothing), every other id goes to OnCustomRequest.
    void DeliverRequest(engLayoutObject* sender, int32_t id, const engRequestParam& value);
    // Applies a request record at once, as DeliverRequest does: a group hands its children
    // requests named by a value so.
    void ApplyRequest(const engRequest& request);
    // Hands a request record to this object's OnRequest (widgets report to their parent so).
    void ReceiveRequest(engLayoutObject* sender, int32_t id, std::string_view name, const engRequestParam& value);
    // Sets the owning layout on the object and its descendants.
    void SetLayout(engLayout* layout);

protected:
    // Hooks.
    virtual bool OnInit() { return true; }
    virtual void OnRelease() {}
    virtual void OnUpdate(float) {}
    virtual void OnTransformChanged() {}
    virtual void OnDraw() {}
    virtual void OnDrawDebug() {}
    virtual void OnPointer(int32_t /*kind*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnHoverChanged(bool /*inside*/) {}
    virtual void OnPointerMove(int32_t /*x*/, int32_t /*y*/) {}
    virtual void OnPointerButton(int32_t /*button*/, bool /*pressed*/) {}
    virtual void OnFocusChanged(bool) {}
    virtual void OnKeyEvent(int32_t /*key*/, int32_t /*state*/) {}
    virtual void OnCharEvent(int32_t) {}
    virtual bool OnLoadResources() { return true; }
    virtual bool OnUnloadResources() { return true; }
    virtual void OnLayoutChanged() {}
    virtual void OnPositionChanged() {}
    virtual void OnSizeChanged() {}
    virtual void OnAngleChanged() {}
    virtual void OnScaleChanged() {}
    virtual void OnAlphaChanged() {}
    virtual void OnAttached() {}
    virtual void OnChildAdded(engLayoutObject*) {}
    virtual void OnChildRemoved(engLayoutObject*) {}
    virtual void OnParentSizeChanged() {}
    virtual void OnChildChanged(engLayoutObject*) {}
    virtual void OnRefreshText() {}
    // A request a child reported (ReceiveRequest).
    virtual void OnRequest(const engRequest&) {}
    // Requests other than 2 to 8.
    virtual void OnCustomRequest(const engRequest&) {}

    // Takes over from source, an object of this object's own type, what LoadXml reads back of its
    // SaveXml, in LoadXml's order (the base's attributes, copies of the children, then a widget's
    // own), without writing any text. A widget that reads attributes of its own extends it.
    virtual void CopyFrom(const engLayoutObject& source);

    // An arranger places its children itself, so their centres are not saved.
    virtual bool PlacesChildren() const { return false; }
    // An arranger that sizes its parent: the parent's size is not saved.
    virtual bool SizesParent() const { return false; }

    // Request 9 as an on/off switch (playing widgets): true, with on set, when its value reads as
    // yes or no; otherwise the widget answers with its state (event 9) and the result is false.
    bool ReadSwitchRequest(const engRequest& request, bool state, bool& on);
    // Reads a file name attribute (a picture, a sound ...): it must be one relative path inside
    // the data folders. Another name is logged and refused. False when absent or refused.
    bool ReadFileName(const engXmlNode& element, const char* attribute, std::string& out) const;
    // Whether ReadFileName takes the name: empty, or one relative path inside the data folders.
    static bool IsDataFileName(std::string_view name);
    // Logs a warning about an attribute value of this object, naming the object and its layout;
    // what says what was wrong and what was done about it.
    void WarnAttribute(const char* attribute, const char* value, const char* what) const;
    // The owning layout's name, or "" when detached (for log lines).
    std::string LayoutName() const;
    // Releases and deletes every child, in order.
    void DestroyChildren();

    // What every frame's walk of the tree reads of each object, together near the object's start,
    // so that a large tree's walk touches few cache lines of each object.
    uint32_t m_flags = kDefaultFlags;
    uint8_t m_before = 0;
    uint8_t m_transformDirty = 1;
    uint8_t m_alphaModulation = 0;
    float m_alpha = 1.0f;
    engLayout* m_layout = nullptr;
    engLayoutObject* m_parent = nullptr;
    std::vector<std::unique_ptr<engLayoutObject>> m_children;
    std::string m_className;
    std::string m_var;
    int32_t m_hint = -1;
    uint8_t m_noFocus = 0;
    vec2f m_size{50, 50};
    engTransform m_local;
    engTransform m_world;
    uint8_t m_hovered = 0;
    UserData m_userData;
    engOBB m_bounds;
    uint8_t m_boundsDirty = 0;
    uint8_t m_saveCentre = 1;
    uint8_t m_saveSize = 1;
    // How many layouts' var indexes hold the object (one, but for a document inside another).
    uint16_t m_indexed = 0;

private:
    friend class engLayout;

    void SetLayoutTree(engLayout* layout);
    // CopyFrom when source is of this object's type, else the file form written and read back.
    void CopyTree(const engLayoutObject& source);
    // Renames child until no object of the context bears its name, then its children likewise.
    static void MakeUniqueName(engLayoutObject* child, const engLayoutObject* context);
    // The sums of the rounded local positions of this object and its ancestors.
    vec2f RoundedChainOffset() const;
    // Reads the base attributes of the element (objects with a class name only).
    void ReadAttributes(const engXmlNode& element);
    // Creates, attaches and loads the object of every "obj" child element.
    void LoadChildren(const engXmlNode& element);
    // The current pointer position of the input state.
    static vec2i CursorPosition();
};
