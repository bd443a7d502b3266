/*
 * Builds a draw list for each button and keeps it matched to the button's state. The Create
 * variants store their data in members first, because base creation leads to OnCreate, which makes
 * the list and then calls the virtual BuildFace and BuildCaption. Input events afterwards rewrite
 * bits of the face-state word or move the caption, and OnDraw hands the list to the device.
 * Derived buttons swap in another face brush, and the lamp variants split BuildFace into a face
 * step and a lamp step. Button and list hold separate references to the brushes, and ReleaseFace
 * gives back the button's before deleting the list.
 */
#include "ui/rybutton.h"

#include "ui/rybasewindow.h"

#include "draw2d/drawmanagers.h"
#include "ui/screenoverlays.h"
#include "settings/options.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CRyButton, CDxButton)
IMPLEMENT_DYNAMIC(CTextureButton, CRyButton)
IMPLEMENT_DYNAMIC(CTextureCacheButton, CRyButton)
IMPLEMENT_DYNAMIC(CStillShadowButton, CRyButton)
IMPLEMENT_DYNAMIC(CStillShadowLampButton, CRyButton)
IMPLEMENT_DYNAMIC(CSkillShadowLampButton, CStillShadowLampButton)
IMPLEMENT_DYNAMIC(CQuickSlotStillButton, CStillShadowLampButton)
IMPLEMENT_DYNAMIC(CQuickSlotSkillButton, CSkillShadowLampButton)

CRyButton::~CRyButton()
{
    // Destroy runs only while the window is still linked to a parent or child, and is skipped for
    // the root window. OnDestroy releases the face as well, so ReleaseFace has to bear a second
    // run: it tests m_pFace and clears it afterwards.
    if (HasParentOrChild() && this != CDxWindowManager::GetInstance().GetRootWindow()) Destroy();
    ReleaseFace();
}

BOOL CRyButton::Create(const WCHAR* caption, const RECT& rect, DWORD style, int id, CDxWindow* parent,
                       D3DCOLOR captionColour)
{
    m_caption = caption ? caption : u"";
    m_captionColour = captionColour;
    // Halves each colour channel and keeps the alpha, so 0xFFFFFFFF becomes 0xFF7F7F7F.
    m_dimmedColour = DimColour(captionColour);
    m_bHovering = FALSE;
    return CDxButton::Create(rect, style, id, parent);
}

void CRyButton::OnCreate()
{
    RECT r;
    GetClientScreenRect(&r);
    // The list has to come first: BuildFace and BuildCaption return at once without it.
    m_pList = NewWindowList(r);
    BuildFace();
    BuildCaption();
}

// Two references are taken because list and button let go separately, which keeps m_pFace valid
// until ReleaseFace. A lone face goes in layer 0; the lamp buttons pass 1 to leave layer 0 for the
// frame below.
void CRyButton::TakeFace(CRyButtonBrush* face, UINT layer)
{
    face->AddRef();  // the list's
    face->AddRef();  // the button's
    m_pList->Insert(face, layer);
    m_pFace = face;
}

void CRyButton::BuildFace()
{
    if (m_pFace || !m_pList) return;
    auto* face = new CRyButtonBrush;
    TakeFace(face, 0);
    // Coordinates are relative to the list, whose screen rectangle is the button's client area, so
    // the face starts at (0, 0).
    face->Setup(0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top);
}

void CRyButton::BuildCaption()
{
    // An existing caption is left alone, so a change of text or colour has to remove it first, as
    // SetCaption does. An empty string makes no primitive, which PlaceCaption accepts.
    if (m_pCaption || m_caption.empty() || !m_pList) return;
    m_pCaption =
        m_pList->AddText(m_caption.c_str(), 0, 0, 1, IsLiveAndEnabled() ? m_captionColour : m_dimmedColour, -1);
    PlaceCaption();
}

void CRyButton::PlaceCaption()
{
    if (!m_pCaption) return;
    const LONG w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
    const RECT c = m_pCaption->GetRect();
    const LONG tw = c.right - c.left, th = c.bottom - c.top;
    LONG x;
    // The right-hand bit is tested first and wins if both are set. With w = 100 and tw = 40, x is
    // 52 for right, 8 for left and 30 for centred.
    if (m_dwStyle & STYLE_CAPTION_RIGHT) {
        x = w - tw - 8;
    } else if (m_dwStyle & STYLE_CAPTION_LEFT) {
        x = 8;
    } else {
        x = (w - tw) / 2;
    }
    // Four tenths of the spare height go above the text, so it sits a little over the middle: h =
    // 30 and th = 12 give y = 7, with 11 left below.
    const LONG y = ((h - th) * 4) / 10;
    const RECT placed{x, y, x + tw, y + th};
    if (!IsRectEmpty(&placed)) m_pCaption->MoveTo(x, y);
}

void CRyButton::SetCaption(const WCHAR* text)
{
    m_caption = text ? text : u"";
    // The pointer must be cleared along with the removal, or BuildCaption would take the caption
    // as already built. Before the window exists only the string is stored, and OnCreate builds
    // from it later.
    if (m_pCaption && m_pList) {
        m_pList->Remove(m_pCaption, TRUE);
        m_pCaption = nullptr;
    }
    BuildCaption();
}

// The caption has no reference of the button's own, so its pointer is simply dropped once the list
// is gone. Being virtual, this also reaches a derived class's extra brushes when OnDestroy calls
// it.
void CRyButton::ReleaseFace()
{
    if (m_pFace) m_pFace->Release();  // the button's reference
    DeleteWindowList(m_pList);
    m_pFace = nullptr;
    m_pCaption = nullptr;
}

void CRyButton::OnDestroy()
{
    CDxWindow::OnDestroy();
    ReleaseFace();
}

void CRyButton::OnSize(int, int resized)
{
    if (m_pList) {
        RECT r;
        GetClientScreenRect(&r);
        m_pList->SetScreenRect(r);
    }
    // A plain move leaves the caption where it is, since its position is relative to the list and
    // depends only on the client size.
    if (resized) PlaceCaption();
}

void CRyButton::OnMove(int, int)
{
    ClipToTopWindow();
    if (m_pList) {
        RECT r;
        GetClientScreenRect(&r);
        m_pList->SetScreenRect(r);
    }
}

void CRyButton::ClipToTopWindow()
{
    if (!m_pParent || !m_pList) return;
    // A parent that is itself a child does not set the bounds; the top-level window above it does.
    // Otherwise the direct parent is the holder.
    const CDxWindow* holder = m_pParent->IsChild() ? GetTopLevelParent(this) : m_pParent;
    if (!holder) return;
    RECT clip;
    holder->GetClientScreenRect(&clip);
    m_pList->SetClipRect(clip);
}

void CRyButton::OnDraw()
{
    if (C3DDevice* device = CDxWindowManager::GetInstance().GetDrawDevice(); device && m_pList) m_pList->Draw(device);
}

// Reads the word, changes just the given bits and writes it back, so hover, focus, checked and
// disabled can be combined. Without a face the call does nothing.
void CRyButton::SetFaceBits(DWORD bits, BOOL on)
{
    if (!m_pFace) return;
    const DWORD word = m_pFace->GetFaceState();
    m_pFace->SetFaceState(on ? (word | bits) : (word & ~bits));
}

int CRyButton::OnMouseEnter()
{
    SetFaceBits(FACE_MOUSE_OVER, TRUE);
    m_bHovering = TRUE;
    return CDxButton::OnMouseEnter();
}

int CRyButton::OnMouseLeave()
{
    SetFaceBits(FACE_MOUSE_OVER, FALSE);
    m_bHovering = FALSE;
    return CDxButton::OnMouseLeave();
}

void CRyButton::OnSetFocus() { SetFaceBits(FACE_FOCUS, TRUE); }
void CRyButton::OnKillFocus() { SetFaceBits(FACE_FOCUS, FALSE); }

void CRyButton::OnPress()
{
    CDxButton::OnPress();
    // If both sound bits are set, 1557 wins; with neither, 1536 is played.
    const int sound = (m_dwStyle & STYLE_SOUND_1557) ? 1557 : (m_dwStyle & STYLE_SOUND_1556) ? 1556 : 1536;
    PlaySoundEffect(sound, 0);
}

void CRyButton::OnPushed()
{
    CDxButton::OnPushed();
    // The pushed state is a masked field in the word, so its old value is cleared before 1 is put
    // in. The bits outside the mask survive.
    if (m_pFace) m_pFace->SetFaceState((m_pFace->GetFaceState() & ~FACE_PUSHED_MASK) | 1);
    PlaceCaption();
}

void CRyButton::OnReleased()
{
    CDxButton::OnReleased();
    if (m_pFace) m_pFace->SetFaceState(m_pFace->GetFaceState() & ~FACE_PUSHED_MASK);
    PlaceCaption();
}

void CRyButton::OnChecked()
{
    SetFaceBits(FACE_CHECKED, TRUE);
    PlaceCaption();
}

void CRyButton::OnUnchecked()
{
    SetFaceBits(FACE_CHECKED, FALSE);
    PlaceCaption();
}

// The disabled bit comes from the window's own state, not from the argument. The caption is
// rebuilt because its colour is picked when the text is made, and the copy keeps SetCaption from
// assigning m_caption from its own buffer.
void CRyButton::OnEnable(int)
{
    if (!m_pFace) return;
    SetFaceBits(FACE_DISABLED, !IsLiveAndEnabled());
    const std::u16string copy = m_caption;
    SetCaption(copy.c_str());
}

void CRyButton::OnActivateApp(int active)
{
    if (!active) {
        m_bHovering = FALSE;
        // A press cut short by losing the application is undone here: capture is given up and the
        // pressed bit cleared before OnReleased restores the face. That call is virtual, so a lamp
        // button also puts its lamp out.
        if (IsPressed()) {
            ReleaseCapture();
            m_dwButtonState &= ~BUTTON_PRESSED;
            OnReleased();
        }
        m_bKeyPress = 0;
    }
}

void CRyButton::OnTimer(DWORD)
{
    // Submitted every frame while the mouse rests here: the overlay shows a
    // tip only for the frame it was asked in.
    m_bTipShown = m_bHovering && !m_toolTip.empty();
    if (!m_bTipShown) return;
    RECT r;
    GetWindowRect(&r);
    ShowTooltip(r, m_toolTip.c_str());
}

// ---------------------------------------------------------------------------
// Subclasses

BOOL CTextureButton::Create(const RECT& rect, DWORD style, int id, CDxWindow* parent, const STextureButtonFace& images)
{
    // Stored before the base call because BuildFace reads the images during creation.
    m_images = images;
    return CDxButton::Create(rect, style, id, parent);
}

void CTextureButton::BuildFace()
{
    if (m_pFace || !m_pList) return;
    auto* face = new CTextureButtonBrush;
    TakeFace(face, 0);
    face->Setup(RECT{0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top}, m_images);
}

BOOL CTextureCacheButton::Create(const RECT& rect, DWORD style, int id, CDxWindow* parent, const SButtonFace& face)
{
    SButtonFaceEx ex;
    // Copies the five image numbers into the extended form, so both creation paths share CreateEx
    // and a single BuildFace.
    for (int s = 0; s < 5; ++s) ex.numbers[s] = face[s];
    return CreateEx(rect, style, id, parent, GetStillCache(5), ex);
}

BOOL CTextureCacheButton::CreateEx(const RECT& rect, DWORD style, int id, CDxWindow* parent, CStillCache* cache,
                                   const SButtonFaceEx& face)
{
    m_face = face;
    // The cache is only borrowed: ReleaseFace does not give it back, so it has to be usable when
    // BuildFace runs.
    m_pCache = cache;
    return CDxButton::Create(rect, style, id, parent);
}

void CTextureCacheButton::BuildFace()
{
    if (m_pFace || !m_pList) return;
    auto* face = new CTextureCacheButtonBrush;
    TakeFace(face, 0);
    face->Setup(RECT{0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top}, m_pCache, m_face);
}

BOOL CStillShadowButton::Create(POINT at, DWORD style, int id, CDxWindow* parent, const SStillKey& key, DWORD shadow)
{
    m_key = key;
    m_dwShadow = shadow;
    const CStillCache* cache = GetStillCache(key.cache);
    const SIZE size = cache ? cache->GetImageSize(key.group, key.number) : SIZE{0, 0};
    // The window is sized from the picture plus 2 pixels each way: a 32 by 32 picture at (10, 20)
    // gives (10, 20, 44, 54). Without a cache the size counts as zero and a 2 by 2 window remains.
    return CDxButton::Create(RECT{at.x, at.y, at.x + size.cx + 2, at.y + size.cy + 2}, style, id, parent);
}

void CStillShadowButton::BuildFace()
{
    if (m_pFace || !m_pList) return;
    auto* face = new CStillShadowButtonBrush;
    TakeFace(face, 0);
    face->Setup(0, 0, m_key, m_dwShadow);
}

// ---------------------------------------------------------------------------
// Lamp buttons

BOOL CStillShadowLampButton::Create(POINT at, DWORD style, int id, CDxWindow* parent, const SStillKey& key,
                                    DWORD shadow)
{
    m_key = key;
    m_dwShadow = shadow;
    // A virtual call, so a derived class can size the button from another picture than its key.
    // The face sits at (4, 4), and the 10 added below leaves 4 pixels before the picture and 6
    // after it: 32 becomes 42.
    const SIZE size = GetPictureSize(key);
    return CDxButton::Create(RECT{at.x, at.y, at.x + size.cx + 10, at.y + size.cy + 10}, style, id, parent);
}

SIZE CStillShadowLampButton::GetPictureSize(const SStillKey& key) const
{
    const CStillCache* cache = GetStillCache(key.cache);
    return cache ? cache->GetImageSize(key.group, key.number) : SIZE{0, 0};
}

BOOL CStillShadowLampButton::CreateAt(int x, int y, DWORD style, int id, CDxWindow* parent, const SStillKey& key,
                                      DWORD shadow)
{
    return Create(POINT{x, y}, style, id, parent, key, shadow);
}

void CStillShadowLampButton::BuildFace()
{
    if (!m_pList) return;
    // The face comes first because BuildLamp takes its rectangle from it. The two are tested
    // separately, so a missing lamp can be added to an existing face.
    if (!m_pFace) BuildLampFace();
    BuildLamp();
}

void CStillShadowLampButton::BuildLampFace()
{
    auto* face = new CStillShadowButtonBrush;
    TakeFace(face, 1);
    face->Setup(4, 4, m_key, m_dwShadow);
}

// The lamp is held like the face, with one reference for the list and one for the button. It
// starts hidden until ShowLamp turns it on.
void CStillShadowLampButton::BuildLamp()
{
    if (!m_pFace || m_pLamp) return;
    auto* lamp = new CWindowFrameBrush;
    lamp->AddRef();  // the list's
    lamp->AddRef();  // the button's
    m_pList->Insert(lamp, 0);
    m_pLamp = lamp;
    const RECT rect = m_pFace->GetRect();
    lamp->SetRect(rect);
    lamp->SetVisible(FALSE);
    lamp->SetFollowSize(FALSE);
    lamp->Setup(3, rect, 0xFF0BD2AA);
}

// The lamp's reference is dropped before the base deletes the list. Clearing the pointer lets this
// run from both OnDestroy and the destructor without a double release.
void CStillShadowLampButton::ReleaseFace()
{
    if (m_pLamp) m_pLamp->Release();  // the button's reference; the list's goes with the list
    m_pLamp = nullptr;
    CRyButton::ReleaseFace();
}

void CStillShadowLampButton::ShowLamp()
{
    if (!m_pFace || !m_pLamp) return;
    const RECT face = m_pFace->GetRect();
    // The rectangle is taken afresh from the face at each showing and grown by 2 pixels at the
    // left and top, 4 at the right and bottom: (4, 4, 36, 36) becomes (2, 2, 40, 40).
    m_pLamp->SetRect(RECT{face.left - 2, face.top - 2, face.right + 4, face.bottom + 4});
    m_pLamp->SetVisible(TRUE);
}

void CStillShadowLampButton::HideLamp()
{
    if (m_pFace && m_pLamp) m_pLamp->SetVisible(FALSE);
}

void CStillShadowLampButton::OnPushed()
{
    CRyButton::OnPushed();
    ShowLamp();
}

void CStillShadowLampButton::OnReleased()
{
    CRyButton::OnReleased();
    HideLamp();
}

void CStillShadowLampButton::OnChecked()
{
    CRyButton::OnChecked();
    ShowLamp();
}

void CStillShadowLampButton::OnUnchecked()
{
    CRyButton::OnUnchecked();
    HideLamp();
}

// Ignores the key and measures the background picture instead, so skill buttons get one size
// whatever their icon. The qualified call uses the base's cache lookup without coming back here.
SIZE CSkillShadowLampButton::GetPictureSize(const SStillKey&) const
{
    SStillKey background;
    MakeStillKey901(&background);
    return CStillShadowLampButton::GetPictureSize(background);
}

void CSkillShadowLampButton::BuildLampFace()
{
    auto* face = new CSkillShadowButtonBrush;
    TakeFace(face, 1);
    face->Setup(4, 4, m_key, m_dwShadow);
}

BOOL CQuickSlotStillButton::CreateSlot(int slot, int x, int y, DWORD style, int id, CDxWindow* parent,
                                       const SStillKey& key, DWORD shadow)
{
    // The face, built while the button is created, needs the slot.
    m_nSlot = slot;
    return CStillShadowLampButton::CreateAt(x, y, style, id, parent, key, shadow);
}

void CQuickSlotStillButton::BuildLampFace()
{
    auto* face = new CQuickSlotStillButtonBrush;
    TakeFace(face, 1);
    face->Setup(m_nSlot, 4, 4, m_key, m_dwShadow);
}

BOOL CQuickSlotSkillButton::CreateSlot(int slot, int x, int y, DWORD style, int id, CDxWindow* parent,
                                       const SStillKey& key, DWORD shadow)
{
    // Set before creation, since BuildLampFace passes the slot to the face while CreateAt is still
    // running.
    m_nSlot = slot;
    return CSkillShadowLampButton::CreateAt(x, y, style, id, parent, key, shadow);
}

void CQuickSlotSkillButton::BuildLampFace()
{
    auto* face = new CQuickSlotSkillButtonBrush;
    TakeFace(face, 1);
    face->Setup(m_nSlot, 4, 4, m_key, m_dwShadow);
}
