// The battle information boxes: a small screen box over the battle member
// the cursor is on, drawn only while the scene sends that member every
// frame. At sea (kind 9) it shows the ship's durability and sailors, in a
// land battle (kind 10) the member's hit points. The own character and
// characters outside the battle get none.
#pragma once

#include <memory>

#include "hud/overlays/accessory.h"

class CRyCharacter;

class CBattleInfoBox : public CAccessory {
public:
    static constexpr int kWidth = 86;
    static constexpr float kViewOffset = 150.0f;

    ~CBattleInfoBox() override { ReleaseLink(); }

    // Command 0 with a character id: SetTarget; other commands answer 0.
    int OnCommand(int command, void* parameter) override;
    bool Attach(IAccessoryScene* scene) override;
    void Detach(IAccessoryScene* scene) override;
    void Update(float elapsed) override;
    void Prepare(C3DDevice* device) override;
    void DrawSolid(C3DDevice*) override {}
    void DrawBlended(C3DDevice*) override {}
    void DrawOverEffects(C3DDevice*) override {}
    void DrawScreen(C3DDevice* device) override;
    void OnLostDevice(C3DDevice*) override {}
    bool OnResetDevice(C3DDevice*) override { return true; }
    void OnDestroyDevice(C3DDevice*) override {}

    // The target becomes the id unless it is the own character's or not a
    // valid target.
    void SetTarget(DWORD id);
    DWORD GetTarget() const { return m_dwTarget; }
    CRyDrawLink* GetDrawLink() const { return m_pLink.get(); }
    // The box of the last Prepare (empty when none was built).
    const RECT& GetBox() const { return m_rcBox; }

    // The box's rectangle for the projected point on a screen this wide:
    // moved left by its width when it passes the right edge.
    RECT PlaceBox(LONG px, LONG py, LONG screenRight) const;

protected:
    virtual BOOL IsBattleRunning() const = 0;
    virtual BOOL IsValidTarget(DWORD id) const = 0;
    virtual bool IsSceneKind(IAccessoryScene& scene) const = 0;
    virtual int GetHeight() const = 0;
    // The box's bottom-left (ship) or top-left (land) corner is at the point.
    virtual BOOL IsAnchoredAtBottom() const = 0;
    // The bars and numbers inside the frame.
    virtual void AddContent(const CRyCharacter& character, LONG left, LONG top) = 0;

    std::unique_ptr<CRyDrawLink> m_pLink;

private:
    void ReleaseLink();

    DWORD m_dwTarget = 0;
    IAccessoryScene* m_pScene = nullptr;
    RECT m_rcBox{};
};

// Kind 9: durability and sailors of a ship in the running sea battle.
class CBattleInfoShip final : public CBattleInfoBox {
protected:
    BOOL IsBattleRunning() const override;
    BOOL IsValidTarget(DWORD id) const override;
    bool IsSceneKind(IAccessoryScene& scene) const override;
    int GetHeight() const override { return 32; }
    BOOL IsAnchoredAtBottom() const override { return TRUE; }
    void AddContent(const CRyCharacter& character, LONG left, LONG top) override;
};

// Kind 10: the hit points of a land battle member.
class CLandBattleInfo final : public CBattleInfoBox {
protected:
    BOOL IsBattleRunning() const override;
    BOOL IsValidTarget(DWORD id) const override;
    bool IsSceneKind(IAccessoryScene& scene) const override;
    int GetHeight() const override { return 20; }
    BOOL IsAnchoredAtBottom() const override { return FALSE; }
    void AddContent(const CRyCharacter& character, LONG left, LONG top) override;
};

// The entry points of the scenes' cursor update: the character under the
// cursor during a sea battle and during a land battle.
void SendBattleInfoShipTarget(DWORD characterId);
void SendLandBattleInfoTarget(DWORD characterId);
