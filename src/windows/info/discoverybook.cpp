/*
 * Runs the player's own discovery book: the genre window owns one card window, opens it for the
 * selected genre while hiding itself, and hands it the server's card answers.
 */
#include "windows/info/discoverybook.h"

IMPLEMENT_DYNAMIC(CDiscoveryDataWindow, CDiscoveryListWindow)
IMPLEMENT_DYNAMIC(CDiscoveryGenreWindow, CDiscoveryGenreWindowBase)

const SDiscoveryFamily CDiscoveryDataWindow::kFamily = {62, 30100, 100, 20, 3101, FALSE, TRUE};

CDiscoveryDataWindow::~CDiscoveryDataWindow() { EndFromDestructor(); }
CDiscoveryGenreWindow::~CDiscoveryGenreWindow() { EndFromDestructor(); }

void CDiscoveryGenreWindow::OnDestroy()
{
    // The card window is created under the root window, so it has to be taken down here;
    // destroying this window would not reach it.
    if (m_cards.HasParentOrChild()) m_cards.Destroy();
    CDiscoveryGenreWindowOf::OnDestroy();
}

BOOL CDiscoveryGenreWindow::OpenCards()
{
    const CDiscoveryGenreData* genre = GetGenreList().HasParentOrChild() ? GetGenreList().GetSelectedGenre() : nullptr;
    if (m_cards.HasParentOrChild()) m_cards.Destroy();
    if (!m_cards.Create(this, genre ? genre->GetGenre() : 0, GetGenres().GetTable())) return FALSE;
    m_cards.ShowWindow(SHOW_ACTIVATE);
    ShowWindow(SHOW_HIDE);
    return TRUE;
}

BOOL CDiscoveryGenreWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (answer.records.empty() || !m_cards.HasParentOrChild()) return TRUE;
    const std::any& record = answer.records[0];
    // The record holds a pointer, so any_cast gives a pointer to that pointer, or null for another
    // type.
    if (const auto* cards = std::any_cast<CDiscoveryCardDataArray*>(&record))
        return m_cards.MergeCards(**cards, answer.serial, answer.result) ? TRUE : FALSE;
    if (const auto* ids = std::any_cast<CDiscoveryCardIDData*>(&record)) m_cards.SetCardIds(**ids, answer.serial);
    return TRUE;
}
