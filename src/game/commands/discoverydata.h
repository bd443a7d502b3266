// The player's discoveries as the server knows them, one list per genre
// 1..20. The discovery windows poll the genre they show: the holder asks
// for the genre's id list first, then for the information of the listed
// discoveries in batches of at most 50, one request for all genres in
// flight at a time. The requests go through the command controller (the
// discovery talk is a command held with a character); the replies come
// from the data-list builders and are not matched by serial.
//
// The application owns one for its whole life and a test builds its own;
// the newest one alive is the one Current() answers (common/currentcontext.h).
#pragma once

#include <map>
#include <vector>

#include "data/gamecoresteps.h"
#include "common/currentcontext.h"
#include "win32/windef.h"

class CCommandController;
class CDiscoveryIDNotifyObj;
class CDiscoveryDataNotifyObj;
class CDiscoveryCardDataArray;

// One discovery of a genre list. The flag bits are those of the mirrored
// lists: bit 0 information requested, bit 1 information loaded.
struct CDiscoveryElement {
    enum : DWORD { INFO_REQUESTED = 0x01, INFO_LOADED = 0x02 };
    DWORD flags = 0;
    DWORD id = 0;
    SHORT sortValue = 0;  // first sort key, descending
    BYTE state = 0;       // as delivered; the talk window lists states 0 and 2
    BYTE cardFlag = 0;    // 1 when the card records report a value for it

    BOOL IsLoaded() const { return (flags & INFO_LOADED) != 0; }
};
static_assert(sizeof(CDiscoveryElement) == 12, "a discovery element is 12 bytes");

class CDiscoveryElementList : public std::vector<CDiscoveryElement> {
public:
    // 1 when every element has its information.
    int IsAllLoaded() const;
    int CountNotState1() const;
    CDiscoveryElement* Find(DWORD id);
    // Sort value descending, then id descending.
    void Sort();
};

class CDiscoveryData : public CCurrentContext<CDiscoveryData> {
public:
    enum { GENRES = 20, BATCH = 50 };
    enum : DWORD { TIME_OUT = 10000 };

    // The requests go through controller (null: the current command
    // controller).
    explicit CDiscoveryData(CCommandController* controller = nullptr) : m_pController(controller) {}
    // Starts again in the game core's reset and unload.
    CDiscoveryData(CCommandController* controller, CGameCoreSteps& steps);

    // -1 genre outside 1..20 or not sent, -2 time-out, 0 fetching the id
    // list, 1 fetching information, 2 the genre is complete.
    int Poll(DWORD elapsed, int genre);
    // Null while the genre has no list.
    CDiscoveryElementList* GetGenreList(int genre);
    // 0 for a genre of 1..20 not loaded; else 1 when every element of its
    // list has its information (no list counts as complete).
    int IsGenreComplete(int genre) const;
    // The genre's information is asked for again (loaded bits stay).
    void Refresh(int genre);
    void SetGenreLoaded(int genre, int value);
    int IsGenreLoaded(int genre) const { return IsGenre(genre) ? m_nLoaded[genre - 1] : 0; }
    // Everything but the queued changes.
    void Reset();

    // The replies.
    void OnListReply(const CDiscoveryIDNotifyObj& reply);
    void OnInfoReply(const CDiscoveryDataNotifyObj& reply);
    void OnCardFlags(const CDiscoveryCardDataArray& cards);

    // A discovery announced for a genre: applied to a loaded genre, queued
    // while a request is pending, else dropped.
    void AddDiscovery(int genre, DWORD id);
    void RemoveDiscovery(int genre, DWORD id);

    int GetPending() const { return m_nPending; }
    DWORD GetElapsed() const { return m_dwElapsed; }

private:
    static bool IsGenre(int genre) { return genre >= 1 && genre <= GENRES; }
    CCommandController& Controller() const;
    int Wait(DWORD elapsed, int result);

    CCommandController* m_pController;
    DWORD m_dwElapsed = 0;
    int m_nLoaded[GENRES] = {};
    int m_nPending = -1;
    std::map<BYTE, CDiscoveryElementList> m_genres;
    std::vector<DWORD> m_additions;
    std::vector<DWORD> m_removals;
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};
