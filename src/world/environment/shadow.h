// The character shadows of the land and building scenes.
// Placeholder: until the shadow renderer is built it keeps its two records
// and settings, reports itself ready and records which models cast a
// shadow each frame; it draws nothing.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "win32/windef.h"

class C3DDevice;
class C3DObject;

class CShadow {
public:
    CShadow(const BYTE* first, const BYTE* second, BOOL flag);

    void SetSetting(int value) { m_nSetting = value; }
    void SetDetail(int value) { m_nDetail = value; }
    BOOL IsReady() const { return TRUE; }
    // The shadow-map pass of the own character's model.
    void ShadowPass(C3DDevice*, C3DObject* model) { m_pPassModel = model; }
    void SetUpReceiver(C3DDevice*, C3DObject* model);
    void AddShadow(C3DObject* model, float strength) { m_frame.emplace_back(model, strength); }
    // Ends the frame's shadows: they become the last drawn.
    void Draw(C3DDevice*);

    const std::array<BYTE, 16>& GetFirst() const { return m_first; }
    const std::array<BYTE, 16>& GetSecond() const { return m_second; }
    int GetSetting() const { return m_nSetting; }
    int GetDetail() const { return m_nDetail; }
    BOOL GetFlag() const { return m_bFlag; }
    C3DObject* GetReceiverModel() const { return m_pReceiver; }
    const std::vector<std::pair<C3DObject*, float>>& GetLastDrawn() const { return m_lastDrawn; }

private:
    std::array<BYTE, 16> m_first{};
    std::array<BYTE, 16> m_second{};
    BOOL m_bFlag;
    int m_nSetting = 0;
    int m_nDetail = 0;
    C3DObject* m_pPassModel = nullptr;
    C3DObject* m_pReceiver = nullptr;
    std::vector<std::pair<C3DObject*, float>> m_frame;
    std::vector<std::pair<C3DObject*, float>> m_lastDrawn;
};
