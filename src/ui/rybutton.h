// The game's buttons: a CDxButton that draws itself through a draw list of
// its own holding a face (CRyButtonBrush and the other faces) and an
// optional caption, plays a click sound when pressed and keeps a tool-tip
// text. The face-state word of the face follows the button: pushed, checked,
// mouse over, focus, disabled.
#pragma once

#include <string>

#include "draw2d/brushes.h"
#include "draw2d/buttonfaces.h"
#include "draw2d/quickslot.h"
#include "draw2d/rydrawlink.h"
#include "ui/dxbutton.h"

class CRyButton : public CDxButton {
    DECLARE_DYNAMIC(CRyButton)
public:
    // Style bits read beside those of the button.
    enum : DWORD {
        STYLE_CAPTION_LEFT = 0x40000,
        STYLE_CAPTION_RIGHT = 0x80000,
        STYLE_SOUND_1557 = 0x2000000,
        STYLE_SOUND_1556 = 0x4000000,
    };

    CRyButton() = default;
    ~CRyButton() override;

    using CDxButton::Create;
    BOOL Create(const WCHAR* caption, const RECT& rect, DWORD style, int id, CDxWindow* parent,
                D3DCOLOR captionColour = 0xFFFFFFFF);

    void SetCaption(const WCHAR* text);
    void SetToolTipText(const WCHAR* text) { m_toolTip = text ? text : u""; }
    const std::u16string& GetCaption() const { return m_caption; }
    const std::u16string& GetToolTipText() const { return m_toolTip; }
    // (colour AND 0xFF000000) OR ((colour >> 1) AND 0x7F7F7F).
    static D3DCOLOR DimColour(D3DCOLOR colour) { return (colour & 0xFF000000u) | ((colour >> 1) & 0x7F7F7Fu); }
    BOOL IsHovering() const { return m_bHovering; }
    // Whether the tool-tip was shown at the last timer tick.
    BOOL IsToolTipShown() const { return m_bTipShown; }

    CRyDrawLink* GetDrawLink() const { return m_pList; }
    CRyButtonBrush* GetFace() const { return m_pFace; }
    CDrawPrimitive* GetCaptionPrimitive() const { return m_pCaption; }
    DWORD GetFaceState() const { return m_pFace ? m_pFace->GetFaceState() : 0; }

    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnDraw() override;
    void OnEnable(int enabled) override;
    void OnMove(int moved, int resized) override;
    void OnActivateApp(int active) override;
    int OnMouseEnter() override;
    int OnMouseLeave() override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void OnKillFocus() override;
    void OnSetFocus() override;
    void OnPress() override;
    void OnPushed() override;
    void OnReleased() override;
    void OnChecked() override;
    void OnUnchecked() override;
    virtual void BuildFace();
    virtual void BuildCaption();
    virtual void ReleaseFace();
    virtual void PlaceCaption();
    // The list's clip rectangle: the client area of the window that holds
    // the button.
    void ClipToTopWindow();

protected:
    // Sets or clears face-state bits.
    void SetFaceBits(DWORD bits, BOOL on);
    // Inserts the face with one reference held.
    void TakeFace(CRyButtonBrush* face, UINT layer);
    BOOL IsLiveAndEnabled() const { return HasParentOrChild() && !(m_dwState & STATE_INACTIVE); }

    CRyDrawLink* m_pList = nullptr;
    CRyButtonBrush* m_pFace = nullptr;
    CDrawPrimitive* m_pCaption = nullptr;
    std::u16string m_caption;
    std::u16string m_toolTip;
    D3DCOLOR m_captionColour = 0xFFFFFFFF;
    D3DCOLOR m_dimmedColour = 0xFF7F7F7F;
    BOOL m_bHovering = FALSE;
    BOOL m_bTipShown = FALSE;
};

class CTextureButton : public CRyButton {
    DECLARE_DYNAMIC(CTextureButton)
public:
    using CRyButton::Create;
    BOOL Create(const RECT& rect, DWORD style, int id, CDxWindow* parent, const STextureButtonFace& images);
    void BuildFace() override;
    void BuildCaption() override {}

private:
    STextureButtonFace m_images;
};

class CTextureCacheButton : public CRyButton {
    DECLARE_DYNAMIC(CTextureCacheButton)
public:
    using CRyButton::Create;
    // Images of group 0 of still cache 5.
    BOOL Create(const RECT& rect, DWORD style, int id, CDxWindow* parent, const SButtonFace& face);
    BOOL CreateEx(const RECT& rect, DWORD style, int id, CDxWindow* parent, CStillCache* cache,
                  const SButtonFaceEx& face);
    void BuildFace() override;
    void BuildCaption() override {}

private:
    SButtonFaceEx m_face;
    CStillCache* m_pCache = nullptr;
};

class CStillShadowButton : public CRyButton {
    DECLARE_DYNAMIC(CStillShadowButton)
public:
    using CRyButton::Create;
    BOOL Create(POINT at, DWORD style, int id, CDxWindow* parent, const SStillKey& key, DWORD shadow);
    void BuildFace() override;
    void BuildCaption() override {}

private:
    SStillKey m_key;
    DWORD m_dwShadow = 0xFFFFFFFF;
};

// A still-image face at (4, 4) with a coloured frame under it that lights
// around the face while the button is pushed or checked.
class CStillShadowLampButton : public CRyButton {
    DECLARE_DYNAMIC(CStillShadowLampButton)
public:
    // Gives back the lamp too: the base's destructor reaches only its own
    // ReleaseFace.
    ~CStillShadowLampButton() override { ReleaseFace(); }
    using CRyButton::Create;
    virtual BOOL Create(POINT at, DWORD style, int id, CDxWindow* parent, const SStillKey& key, DWORD shadow);
    virtual BOOL CreateAt(int x, int y, DWORD style, int id, CDxWindow* parent, const SStillKey& key, DWORD shadow);
    void OnPushed() override;
    void OnReleased() override;
    void OnChecked() override;
    void OnUnchecked() override;
    void BuildFace() override;
    void BuildCaption() override {}
    void ReleaseFace() override;

    const CWindowFrameBrush* GetLamp() const { return m_pLamp; }

protected:
    // Makes the face of the class, inserted in layer 1 and set up at (4, 4).
    virtual void BuildLampFace();
    // The size of the picture the button is made around.
    virtual SIZE GetPictureSize(const SStillKey& key) const;
    // The lamp in layer 0, under the face, dark.
    void BuildLamp();
    void ShowLamp();
    void HideLamp();

    CWindowFrameBrush* m_pLamp = nullptr;
    SStillKey m_key;
    DWORD m_dwShadow = 0xFFFFFFFF;
};

// A skill icon on the skill background: the button is made around the
// background's size.
class CSkillShadowLampButton : public CStillShadowLampButton {
    DECLARE_DYNAMIC(CSkillShadowLampButton)
public:
    using CStillShadowLampButton::Create;

protected:
    void BuildLampFace() override;
    SIZE GetPictureSize(const SStillKey& key) const override;
};

// The item button of a quick slot: the face shows the slot number too.
class CQuickSlotStillButton : public CStillShadowLampButton {
    DECLARE_DYNAMIC(CQuickSlotStillButton)
public:
    BOOL CreateSlot(int slot, int x, int y, DWORD style, int id, CDxWindow* parent, const SStillKey& key, DWORD shadow);
    int GetSlot() const { return m_nSlot; }

protected:
    void BuildLampFace() override;

    int m_nSlot = 0;
};

// The skill button of a quick slot.
class CQuickSlotSkillButton : public CSkillShadowLampButton {
    DECLARE_DYNAMIC(CQuickSlotSkillButton)
public:
    BOOL CreateSlot(int slot, int x, int y, DWORD style, int id, CDxWindow* parent, const SStillKey& key, DWORD shadow);
    int GetSlot() const { return m_nSlot; }

protected:
    void BuildLampFace() override;

    int m_nSlot = 0;
};
