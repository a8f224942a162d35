// The digging machine: a self-propelled entity that drives along its row to the left or the
// right, digs out the blocks ahead, lays rails under its path and bridges over gaps, uses the
// colony's mana while it works and carries stocks of rails and bridge pieces that dwarves refill.
#pragma once

#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/ai/StateMachine.h"
#include "Source/Game/buildings/IRefilObject.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/ItemEntityInfoPanel.h"
#include "Source/Game/net/NetPositionSync.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/SpineAnimation.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class SpineAnimationEntity;

class DigMachineEntity : public ItemEntity, public NetworkParamsManager, public StateEntity, public IRefilObject
{
public:
    enum State : int32_t
    {
        kStop = 0,
        kMove = 1,
        kDig = 2,
        kFailure = 3,
    };
    static constexpr int32_t kStateCount = 4;
    // The job type of the dwarves that bring supplies.
    static constexpr uint32_t kServiceJob = 0x20000;
    static constexpr float kServiceInterval = 1.0f;
    static constexpr float kServiceJobClamp = 5.0f;
    static constexpr float kHoverShowSeconds = 10.0f;
    static constexpr int32_t kDrawLayer = 74;
    // How far above the machine its info panel is drawn, in world units.
    static constexpr float kPanelHeight = 120.0f;
    static constexpr int32_t kEffectLayer = 97;
    // The headlights (child objects, ahead of the machine) and the red warning light.
    static constexpr int32_t kHeadlightCount = 3;
    static constexpr int32_t kWarningLightRadius = 3;
    static constexpr float kWarningLightIntensity = 0.5f;
    static constexpr int32_t kOwnLightRadius = 3;
    static constexpr float kOwnLightIntensity = 0.3f;
    // The machine's box in world units.
    static constexpr float kWidth = 126.5f;
    static constexpr float kHeight = 110.0f;

    // One cell to dig ahead.
    struct DigRecord
    {
        int32_t x = 0;
        int32_t y = 0;
        float strength = 0.0f;
        int32_t effect = -1;
        bool diggable = false;
    };
    // One entry of the action menu: the key of its label and what choosing it does.
    struct MenuEntry
    {
        std::string key;
        std::function<void()> action;
    };

    DigMachineEntity();
    ~DigMachineEntity() override;

    // Every live machine, in the order made.
    static const std::vector<DigMachineEntity*>& GetAll();

    // Set-up once the template is attached: parameters, the state machine and its tree, the info
    // panel, the action menu and the entity's size.
    void Start() override;
    bool IsSetUp() const { return m_machine != nullptr; }

    // The player's command: reverses a driving machine through a stop, otherwise drives off.
    void SetDirection(int32_t direction);
    int32_t GetDirection() const { return m_direction; }
    // Runs on every state change.
    void OnMachineStateChanged(int32_t state);
    int32_t GetMachineState() const;
    // Sets the machine's state (the hook runs on a change).
    void SetMachineState(int32_t state);
    void ClearDigList();

    void Update(float dt) override;
    // Removes the machine's service jobs (the object manager's removal).
    void OnDestroy() override;
    // Drops the carried stock as resources and removes the service jobs.
    bool OnCrash();
    void DrawImage(float dx, float dy, int32_t index) override;
    bool HitTest(const vec2f& point) override { return GetTransform()->GetSize().Contains(point); }

    // ---- The tree's leaves ----
    // The blocks in the box ahead; true when the list is not empty.
    bool CollectDigBlocks();
    // An undiggable block ahead, an obstacle in the box further ahead, or no mana.
    bool CheckFailure();
    // Lays a rail ahead and a bridge below ahead when needed; true when the panel has no alert.
    bool LayRailAndBridge();
    void PrepareBlocks();
    // Strikes every marked block with the tick time; success when none is left, else running.
    Behaviour::NodeStatus DigStep(float time);
    // In failure: the stock whose alert stopped the machine is full again.
    bool CanMove() const;
    // In failure: asks the dwarves for what is missing, and lets go of jobs for a full stock.
    void RequestSupplies();
    // The timed mana task's work while moving or digging.
    void ConsumeMana();
    // Runs the mana task (every "mana_interval" seconds) with the frame time.
    void AdvanceManaTask(float dt);

    // Takes up to count units of the rail or bridge resource as fits; the number taken.
    int32_t Refill(int32_t resource, int32_t count) override;
    CellPos GetRefillCell() const override
    {
        const vec2i cell = GetCellPos();
        return CellPos{cell.x, cell.y};
    }

    // Rails, bridges, the placed entity's record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;
    // A state received from a peer (0 to 3; other values and kinds are ignored).
    void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value) override;

    int32_t GetRails() const { return m_rails; }
    int32_t GetBridges() const { return m_bridges; }
    void SetRails(int32_t rails) { m_rails = rails; }
    void SetBridges(int32_t bridges) { m_bridges = bridges; }
    int32_t GetRailCapacity() const { return m_railCapacity; }
    int32_t GetBridgeCapacity() const { return m_bridgeCapacity; }
    int32_t GetRailResource() const { return m_railResource; }
    int32_t GetBridgeResource() const { return m_bridgeResource; }
    float GetSpeed() const { return m_speed; }
    float GetTargetSpeed() const { return m_targetSpeed; }
    const vec2f& GetDrawOffset() const { return m_drawOffset; }
    const std::vector<DigRecord>& GetDigList() const { return m_digList; }
    ItemEntityInfoPanel* GetInfoPanel() const { return m_panel.get(); }
    Behaviour::Root* GetTree() const { return m_tree.get(); }
    const std::vector<MenuEntry>& GetMenu() const { return m_menu; }
    // Runs the menu entry of the key; false when the menu has none.
    bool ChooseMenuEntry(const std::string& key);
    // The child that carries the headlights (null before set-up), the exhaust smoke child of the
    // states that drive or dig (null otherwise), the warning light and the machine's own light.
    GameObject* GetLightHolder() const { return m_lightHolder.Get(); }
    GameObject* GetSmoke() const;
    const DLightPos* GetWarningLight() const { return m_warningLight.get(); }
    const DLightPos* GetOwnLight() const { return m_ownLight.get(); }
    size_t GetWheelBoneCount() const { return m_wheelBones.size(); }
    // The image is mirrored while the machine faces left.
    bool IsImageMirrored() const { return m_direction < 0; }
    // The animation state fired this frame's animation event (the skeleton's, or a test's).
    void FireAnimationEvent(const std::string& name) { m_event = name; }

protected:
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override;
    bool IsStateOwnerAwaitingServer() const override { return GetFlag() != 0; }

private:
    void ReadParameters();
    void ApplySize();
    void BuildTree();
    void BuildMenu();
    void UpdateMotion(float dt);
    // The wheel bones, the headlights, the warning light and the combined skin of the set-up.
    void SetUpAppearance();
    void CombineAppearanceSkin(SpineAnimationEntity* skeleton);
    void UpdateSmoke(int32_t state);
    void UpdateLights();
    void RemoveServiceJobs();
    std::string Param(const char* key) const;
    float ParamFloat(const char* key) const;

    float m_speed = 10.0f;
    float m_targetSpeed = 0.0f;
    float m_wheelSpeed = 0.0f;
    float m_targetWheelSpeed = 0.0f;
    int8_t m_direction = 1;
    std::unique_ptr<StateMachine<State>> m_machine;
    std::unique_ptr<Behaviour::Root> m_tree;
    std::vector<DigRecord> m_digList;
    int32_t m_railResource = -1;
    int32_t m_bridgeResource = -1;
    int32_t m_rails = 0;
    int32_t m_railCapacity = 0;
    int32_t m_bridges = 0;
    int32_t m_bridgeCapacity = 0;
    std::unique_ptr<ItemEntityInfoPanel> m_panel;
    vec2f m_drawOffset;
    float m_startVelocity = 0.0f;
    float m_moveVelocity = 0.0f;
    float m_wheelCoefficient = 0.0f;
    float m_digRatio = 0.0f;
    float m_manaInterval = 10.0f;
    float m_manaTimer = 10.0f;
    std::vector<MenuEntry> m_menu;
    Ref<SoundInstance> m_stateSound;
    std::string m_event;
    std::unique_ptr<NetPositionSync> m_positionSync;
    std::vector<std::string> m_wheelBones;
    std::unique_ptr<DLightPos> m_ownLight;
    std::unique_ptr<DLightPos> m_warningLight;
    SafeRef<GameObject> m_lightHolder;
    SpineSkin m_appearanceSkin;
};
