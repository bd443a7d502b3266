// The settings dialog: in a running game the player changes the display
// mode, the client flags and chat colours the server keeps, the sound
// volumes and the graphics options of "render_d". The dialog holds one
// working record of all these values; its pages (game, chat, sound and
// graphic with its ocean page) each edit a copy of it and hand their part
// back on OK. Nothing takes effect until the dialog applies the record.
#pragma once

#include <array>
#include <vector>

#include "settings/devicerequirement.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "ui/rycombobox.h"
#include "ui/ryscroll.h"
#include "ui/selectlist.h"

class C3DDevice;
class CMainScene;

// What the dialog asks of the running client: the selectable display
// modes and the switch to one of them, the device and the current main
// scene for the graphics options, the chat window's lines and the stored
// device selection. The application registers it with the window family.
class IEnvironmentHost {
public:
    virtual const std::vector<CApp3DDeviceInfo>& GetDisplayModes() = 0;
    // The entry marked current, else 0.
    virtual int GetCurrentDisplayModeIndex() = 0;
    // Puts the device into the entry's mode; FALSE when it could not.
    virtual BOOL SwitchDisplayMode(int index) = 0;
    virtual C3DDevice* GetEnvironmentDevice() = 0;
    // Null outside a main (field) scene.
    virtual CMainScene* GetEnvironmentScene() = 0;
    // The chat window redraws its lines in the new colours.
    virtual void RedrawChatLines() = 0;
    // "select_device" of the "window" section from the mode in use; FALSE
    // when it could not be written.
    virtual BOOL WriteDeviceSelection() = 0;

protected:
    ~IEnvironmentHost() = default;
};

// The dialog's working record: 52 values.
struct SEnvironmentSettings {
    enum {
        MODE = 0,
        FLAGS = 1,  // 14 client flags, 0 or 1
        FLAG_COUNT = 14,
        COLOURS = 15,  // 13 chat colours (0: the kind's default)
        COLOUR_COUNT = 13,
        MUSIC_VOLUME = 28,
        EFFECTS_VOLUME = 29,
        MUSIC_MUTE = 30,
        EFFECTS_MUTE = 31,
        OCEAN_PRESET = 32,
        PIXEL_FOG = 33,
        SEA_FOV = 34,
        SEA_FAR = 35,
        SHOOT_RANGE = 36,
        LAND_REFLECT = 37,
        LAND_REFRACT = 38,
        FAR_CLIP = 39,
        SHADOW = 40,
        SWAY = 41,
        MODEL_TEXTURE = 42,
        VISIBLE_MODELS = 43,
        FONT_SAMPLE = 44,
        GAMMA = 45,
        OCEAN = 46,  // type, shoal, wave, reflection, refraction, sun
        OCEAN_COUNT = 6,
        COUNT = 52
    };
    // The client flag masks of values 1 to 14.
    static const DWORD kFlagMasks[FLAG_COUNT];

    std::array<int, COUNT> v{};

    int& operator[](int i) { return v[static_cast<std::size_t>(i)]; }
    int operator[](int i) const { return v[static_cast<std::size_t>(i)]; }
    // The current settings of the client (the mode index from the host).
    void ReadCurrent(IEnvironmentHost* host);
    // Whether the parts differ: mode and flags (0 to 14), colours, sound,
    // graphics (32 to 45, and the ocean values while this record's preset
    // is custom).
    BOOL DiffersInModeAndFlags(const SEnvironmentSettings& other) const;
    BOOL DiffersInColours(const SEnvironmentSettings& other) const;
    BOOL DiffersInSound(const SEnvironmentSettings& other) const;
    BOOL DiffersInGraphics(const SEnvironmentSettings& other) const;
    BOOL Differs(const SEnvironmentSettings& other) const;
    // Copies values first to last (inclusive) of the other record.
    void CopyRange(const SEnvironmentSettings& other, int first, int last);
};

// A page of the dialog: a command window with a pointer to the record it
// edits for and its own copy of the whole record.
// The explanation tip of an option beside its rectangle in the window's
// client area; an empty text closes the window's tip.
void ShowExplanationTip(CRyBaseWindow& window, const CStringW& text, const RECT& over);

class CRyEnvironmentDlgChild : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CRyEnvironmentDlgChild)
public:
    enum { ID_OK = 12000, ID_CANCEL = 12001 };
    enum : DWORD { STYLE = 0x10 };

    ~CRyEnvironmentDlgChild() override;
    using CCommandBaseWindow::Create;
    // 16 x 16 at first under the parent, then sized by the page's layout;
    // the copy starts as the record.
    BOOL Create(SEnvironmentSettings* record, int id, CDxWindow* parent);
    // Ends the page: the parent hears of it at once with the page's id and
    // code 0.
    void EndPage();
    int Close(int withSound) override;

    const SEnvironmentSettings& GetCopy() const { return m_copy; }
    SEnvironmentSettings& Copy() { return m_copy; }
    const SEnvironmentSettings* GetRecord() const { return m_pRecord; }
    void SetHost(IEnvironmentHost* host) { m_pHost = host; }

protected:
    // Sizes the page to width x height, centred as command windows are.
    void FitPage(LONG width, LONG height);
    // Sets the radio buttons first..first+count-1 so that only choice is
    // checked.
    void CheckRadio(int firstId, int count, int choice);
    void EnableControl(int id, BOOL enable);
    // The tip over marked rectangles (client coordinates) on the timer: the
    // detail tip of kind 29 with the text the page gives for the mark.
    struct STipMark {
        RECT rect;
        int key;
    };
    void UpdateTip(const std::vector<STipMark>& marks, BOOL allowed);
    virtual CStringW GetTipText(int key) const;

    // The device the explanations are worked out for (null: none).
    C3DDevice* GetDevice() const;

    IEnvironmentHost* m_pHost = nullptr;
    SEnvironmentSettings* m_pRecord = nullptr;
    SEnvironmentSettings m_copy;
    int m_nTipKey = -1;
};

// The game page: 14 rows of two radio buttons, one per client flag.
class CRyEnvironmentGameDlg : public CRyEnvironmentDlgChild {
    DECLARE_DYNAMIC(CRyEnvironmentGameDlg)
public:
    enum { WINDOW_ID = 10061, ROWS = 14, FIRST_ID = 40000 };
    struct SRow {
        int firstId;
        DWORD caption, tip, firstChoice;
        int recordIndex;
        BOOL inverted;  // the first choice stores 1
    };
    static const SRow kRows[ROWS];

    ~CRyEnvironmentGameDlg() override;
    const char* GetWindowClassName() const override { return "CRyEnvironmentGameDlg"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    void Refresh();

protected:
    CStringW GetTipText(int key) const override;

private:
    std::vector<STipMark> m_marks;
};

// One row of the chat colour list: the kind's swatch and name.
class CListChatColorItem : public CSelectListItem {
public:
    CListChatColorItem(int kind, const int* colour);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    int GetKind() const { return m_nKind; }
    // The colour shown: the copy's, or the kind's default for 0.
    D3DCOLOR GetShownColour() const;

private:
    int m_nKind;
    const int* m_pColour;
};

class CListChatColorChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListChatColorChild)
public:
    enum { ITEM_HEIGHT = 16 };
    CListChatColorChild() : CListBaseChild(ITEM_HEIGHT) {}
    ~CListChatColorChild() override;
    // The rows rebuilt from the colours, keeping the scroll positions.
    void Redraw();
};

// The chat page: the 13 chat colours in a list, the colour chart and the
// buttons that put one colour or all back to their defaults.
class CRyEnvironmentChatDlg : public CRyEnvironmentDlgChild {
    DECLARE_DYNAMIC(CRyEnvironmentChatDlg)
public:
    enum {
        WINDOW_ID = 10062,
        LIST_ID = 14000,
        CHART_ID = 10060,
        ID_DEFAULT_ONE = 12002,
        ID_DEFAULT_ALL = 12003,
        KINDS = 13
    };

    ~CRyEnvironmentChatDlg() override;
    const char* GetWindowClassName() const override { return "CRyEnvironmentChatDlg"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    CListChatColorChild& GetList() { return m_list; }
    CColorChartWindow& GetChart() { return m_chart; }

private:
    void Changed();
    CListChatColorChild m_list;
    CColorChartWindow m_chart;
};

// The sound page: music and effect volumes and mutes.
class CRyEnvironmentSoundDlg : public CRyEnvironmentDlgChild {
    DECLARE_DYNAMIC(CRyEnvironmentSoundDlg)
public:
    enum { WINDOW_ID = 10063, ID_MUSIC_MUTE = 12002, ID_EFFECTS_MUTE = 12003, MUSIC_BAR = 13000, EFFECTS_BAR = 13001 };

    ~CRyEnvironmentSoundDlg() override;
    const char* GetWindowClassName() const override { return "CRyEnvironmentSoundDlg"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnHScroll(int id) override;
    CRyScrollH& GetMusicBar() { return m_music; }
    CRyScrollH& GetEffectsBar() { return m_effects; }
    void Refresh();

private:
    CRyScrollH m_music;
    CRyScrollH m_effects;
};

// The ocean page of the graphic page: the six custom ocean values in drop
// lists.
class CRyEnvironmentOceanDlg : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CRyEnvironmentOceanDlg)
public:
    enum { WINDOW_ID = 30124, ID_OK = 12000, ID_CANCEL = 12001, ID_FIRST_DROP = 12002, DROP_ID = 10060, ROWS = 6 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum { CODE_CLOSED = 0, CODE_TAKEN = 1 };

    ~CRyEnvironmentOceanDlg() override;
    using CCommandBaseWindow::Create;
    BOOL Create(SEnvironmentSettings* compare, IEnvironmentHost* host, CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CRyEnvironmentOceanDlg"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    int Close(int withSound) override;
    const SEnvironmentSettings& GetCopy() const { return m_copy; }
    CRyComboBox& GetDropList() { return m_drop; }
    // The text of the row's value.
    static CStringW ChoiceText(int row, int value);
    void OpenDropList(int row);
    void Refresh();

private:
    C3DDevice* GetDevice() const;
    IEnvironmentHost* m_pHost = nullptr;
    SEnvironmentSettings* m_pCompare = nullptr;
    SEnvironmentSettings m_copy;
    CRyComboBox m_drop;
    int m_nDropRow = -1;
    int m_nTipKey = -1;
    LONG m_nChoiceWidth = 176;
};

// The graphic page: the ocean preset with the button to the ocean page,
// the on/off and choice rows and five bars.
class CRyEnvironmentGraphicDlg : public CRyEnvironmentDlgChild {
    DECLARE_DYNAMIC(CRyEnvironmentGraphicDlg)
public:
    enum { WINDOW_ID = 10064, ID_OCEAN = 12002, FIRST_ID = 40000, ROWS = 14, FIRST_BAR = 13000, BARS = 5 };

    ~CRyEnvironmentGraphicDlg() override;
    const char* GetWindowClassName() const override { return "CRyEnvironmentGraphicDlg"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnHScroll(int id) override;
    void OnTimer(DWORD ms) override;
    void Refresh();
    CRyScrollH& GetBar(int i) { return m_bars[static_cast<std::size_t>(i)]; }
    // The value text of bar i.
    CStringW GetBarText(int i) const;
    CRyEnvironmentOceanDlg& GetOceanPage() { return m_ocean; }

protected:
    CStringW GetTipText(int key) const override;

private:
    void OpenOceanPage();
    void RefreshBarTexts();
    CRyEnvironmentOceanDlg m_ocean;
    std::array<CRyScrollH, BARS> m_bars;
    std::array<POINT, BARS> m_barText{};
    std::vector<STipMark> m_marks;
};

// The dialog itself.
class CRyEnvironmentDlg : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CRyEnvironmentDlg)
public:
    enum {
        WINDOW_ID = 30123,
        ID_OK = 12000,
        ID_CLOSE = 12001,
        ID_APPLY = 12002,
        ID_DROP = 12003,
        ID_GAME = 12004,
        ID_CHAT = 12005,
        ID_SOUND = 12006,
        ID_GRAPHIC = 12007,
        ID_RECOMMENDED = 12008,
        DROP_ID = 10060
    };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum : DWORD { STYLE = 0x10 };

    explicit CRyEnvironmentDlg(IEnvironmentHost* host) : m_pHost(host) {}
    ~CRyEnvironmentDlg() override;
    using CCommandBaseWindow::Create;
    // Reads the record and creates the dialog under the parent.
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CRyEnvironmentDlg"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;

    // Applies the record in order: display mode, client flags and colours,
    // sound, graphics, then the three saves.
    void Apply();
    // OK and Apply enabled while the record differs from the settings.
    void UpdateButtons();
    // The recommended graphics values into the record (the shooting range
    // kept).
    void PutRecommended();
    void OpenPage(int buttonId);

    const SEnvironmentSettings& GetRecord() const { return m_record; }
    SEnvironmentSettings& Record() { return m_record; }
    CRyEnvironmentDlgChild* GetOpenPage() const { return m_pOpenPage; }
    CRyEnvironmentGameDlg& GetGamePage() { return m_game; }
    CRyEnvironmentChatDlg& GetChatPage() { return m_chat; }
    CRyEnvironmentSoundDlg& GetSoundPage() { return m_sound; }
    CRyEnvironmentGraphicDlg& GetGraphicPage() { return m_graphic; }
    CRyComboBox& GetDropList() { return m_drop; }
    // The text of the record's mode entry.
    CStringW GetModeText() const;

private:
    void RefreshModeText();
    void ClosePage();
    void OpenDropList();

    IEnvironmentHost* m_pHost;
    SEnvironmentSettings m_record;
    CRyComboBox m_drop;
    CRyEnvironmentGameDlg m_game;
    CRyEnvironmentChatDlg m_chat;
    CRyEnvironmentSoundDlg m_sound;
    CRyEnvironmentGraphicDlg m_graphic;
    CRyEnvironmentDlgChild* m_pOpenPage = nullptr;
};
