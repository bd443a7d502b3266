// The chat log: one line list of the chat line store, newest line at the
// bottom, following a vertical scroll bar. Only the lines inside the visible
// area own text primitives; they are made when a line scrolls in and
// released when it scrolls out, is evicted or filtered away.
#pragma once

#include <map>

#include "community/chatlinestore.h"
#include "ui/rybasewindow.h"

class CRyScroll;
class CImageFont;

class CChatLogWindow : public CRyBaseWindow {
    DECLARE_DYNAMIC(CChatLogWindow)
public:
    enum { WINDOW_ID = 10001, LINE_HEIGHT = 16, LINE_GAP = 4, LINE_STEP = LINE_HEIGHT + LINE_GAP };

    struct CDisplayParts {
        DWORD m_dwId = 0;
        CImageFont* m_pSpeaker = nullptr;
        CImageFont* m_pText = nullptr;
        RECT m_bounds{};
    };

    CChatLogWindow() = default;
    ~CChatLogWindow() override;
    using CDxWindow::Create;

    // A child of the parent (style 0x20, id 10001) following the bar.
    BOOL Create(CRyScroll* scroll, CDxWindow* parent);
    // Makes line list 0..6 current and shows its newest lines.
    void SelectList(int index);
    int GetSelectedList() const { return m_nList; }
    // The owner's scroll bar moved.
    void OnScrollChanged();
    // Lines were added or the filter changed.
    void OnLinesChanged();
    void OnLineEvicted(DWORD id);
    // Every line is rebuilt (in new colours) at the next layout.
    void RemoveAllParts();

    // The lines shown (kind and speaker filters applied), by line id.
    std::map<DWORD, const CChatLineInfo*> CollectShownLines() const;
    // (0, 0, width, shown lines x 20 - 4).
    RECT GetContentRect() const;
    const std::map<DWORD, CDisplayParts>& GetDisplayParts() const { return m_parts; }
    BOOL IsDirty() const { return m_bDirty; }

    const SFrameMetrics& GetFrameMetrics() override;
    void OnDestroy() override;
    void OnUpdate(DWORD elapsed) override;
    int IsInputEnabled(POINT) override { return 0; }
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void BuildFrame() override {}

private:
    void CreateParts(const CChatLineInfo& line, int x, int y);
    void ReleaseParts(CDisplayParts& parts);
    void SetListOrigin(int y);

    BOOL m_bDirty = FALSE;
    CRyScroll* m_pScroll = nullptr;
    int m_nList = -1;
    std::map<DWORD, CDisplayParts> m_parts;
};
