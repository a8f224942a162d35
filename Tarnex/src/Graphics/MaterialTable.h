// The materials by handle: the three every engine has from start-up, the ones the application
// makes, and the current one that the render queue draws with.
#pragma once

namespace Tarnex
{
struct GraphicsContext;

class MaterialTable
{
public:
    explicit MaterialTable(GraphicsContext& context) : m_context(context) {}

    // Start-up: the solid, alpha and additive materials at their fixed handles.
    void RegisterBuiltins();
    // A frame starts with the alpha material.
    void StartFrame();

    void SetMaterial(int id);
    int GetMaterial() const { return m_current; }
    int CreateMaterial();
    void SetMaterialBlend(int id, int sourceFactor, int destinationFactor);
    // Gives the queue the material of the current id (none when the id names no material).
    void ApplyCurrentMaterial();

private:
    GraphicsContext& m_context;
    int m_current = 1;
    int m_created = 0;
};
} // namespace Tarnex
