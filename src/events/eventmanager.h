// The event manager: the one object that runs the scripted events the server
// starts. It is the script player (the main scene runs it every frame after
// its update), the script's command class (class id 0) and the effect
// manager of the event windows. When the server starts an event it finds the
// script through the event index; the next frame creates the seventeen event
// windows in front of the scene, the one after shows the main window, the
// script runs over as many frames as it waits (on window effects, on the
// world and on server answers), and at its end the end report goes to the
// server, the windows are destroyed and the area music comes back.
//
// Beside it the result notices (events/flowmanager.h).
#pragma once

#include <vector>

#include "events/esplayer.h"
#include "events/eventcommands.h"
#include "events/evtracer.h"
#include "events/evwindows.h"
#include "events/flowmanager.h"

class CCoreCharacter;
struct SSoundSlot;

// What the event manager asks of the application.
class IEventHost {
public:
    // The event end report (21/1) with its value.
    virtual void SendEventEnd(LONG value) = 0;
    // An event request of category 21 with its values (as many as the
    // subtype carries): the request serial, 0 when it could not be packed,
    // -1 when it was not sent.
    virtual int SendEventRequest(int subtype, DWORD value1, DWORD value2) = 0;
    // The current area's music and ambience again; second is set when an
    // event starts, clear when it ends.
    virtual void PlayAreaBgm(BOOL second) = 0;
    // The current main scene's camera runs an event move; FALSE without a
    // main scene.
    virtual BOOL IsEventCameraMoving() = 0;
    // The event's camera moves on the current main scene's camera (eye and
    // target as x, y, z); FALSE without a main scene.
    virtual BOOL MoveEventCamera(const float eye[3], const float target[3], DWORD ms) = 0;
    virtual BOOL OrbitEventCamera(float pitch, float distance, DWORD ms) = 0;
    virtual BOOL RestoreEventCamera(DWORD ms) = 0;
    // The id of the area the player is in; -1 for none.
    virtual LONG GetCurrentAreaId() = 0;

    virtual ~IEventHost() = default;
};

// The host of a manager nobody gave one: nothing is sent or played, and
// there is no scene and no area.
class CNullEventHost final : public IEventHost {
public:
    void SendEventEnd(LONG) override {}
    int SendEventRequest(int, DWORD, DWORD) override { return -1; }
    void PlayAreaBgm(BOOL) override {}
    BOOL IsEventCameraMoving() override { return FALSE; }
    BOOL MoveEventCamera(const float*, const float*, DWORD) override { return FALSE; }
    BOOL OrbitEventCamera(float, float, DWORD) override { return FALSE; }
    BOOL RestoreEventCamera(DWORD) override { return FALSE; }
    LONG GetCurrentAreaId() override { return -1; }
};

class CEventManager : public CEsPlayer, public IEsClass, public IEvEffectManager, public IEvScreen {
public:
    // The event windows in the order of their index.
    enum : int {
        WINDOW_MAIN,
        WINDOW_FILTER,
        WINDOW_STAGE,
        WINDOW_ZONE,
        WINDOW_BACKGROUND_1,
        WINDOW_BACKGROUND_2,
        WINDOW_CHARACTER_1,
        WINDOW_CHARACTER_2,
        WINDOW_CHARACTER_3,
        WINDOW_CHARACTER_4,
        WINDOW_EFFECT_1,
        WINDOW_EFFECT_2,
        WINDOW_CURTAIN,
        WINDOW_MESSAGE,
        WINDOW_POPUP,
        WINDOW_CHOICE,
        WINDOW_CUTIN,
        WINDOW_COUNT,
    };
    // World waits: the watched character's motion, action, turn, walk, an
    // own-character affair (action and result notices), the camera's move.
    enum : int {
        WAIT_NONE = -1,
        WAIT_MOTION = 0,
        WAIT_ACTION = 1,
        WAIT_TURN = 2,
        WAIT_WALK = 3,
        WAIT_AFFAIR = 4,
        WAIT_CAMERA = 5,
    };
    // A sound the script started that loops until stopped.
    struct SLoopSe {
        SSoundSlot* slot;
        WORD sound;
        WORD parameter;
    };

    explicit CEventManager(IEventHost* host = nullptr);
    ~CEventManager() override;
    CEventManager(const CEventManager&) = delete;
    CEventManager& operator=(const CEventManager&) = delete;

    // Finds the event's script through the index and loads it (the next
    // frames prepare and begin it); FALSE when the index, the record or the
    // script cannot be had. A running event is replaced without its end.
    BOOL StartEvent(LONG eventId);
    // Ends the event at once through its finish steps (the event-end
    // notification, the end of the field).
    void Stop();
    // An answer of the server to the running script's request: the value
    // becomes the waiting command's value.
    void ResumeWithValue(const VARIANT& value);
    // The same from an answer's type (VT_I4, VT_BOOL, VT_I2) and value.
    void OnServerAnswer(SHORT type, LONG value);
    // The frame update (before the player's run): world waits, then the
    // window effects.
    void Update(float elapsed);
    // While the player is not idle.
    BOOL IsEventRunning() const { return GetPlayerState() != -1; }
    // While the script's own music plays.
    BOOL HoldsMusic() const { return m_nEventMusic != -1; }
    BOOL IsOwnCharacterHidden() const { return m_bHideOwn; }
    BOOL AreOthersHidden() const { return m_bHideOthers; }

    // IEvScreen: the player's click or key.
    BOOL Advance() override;
    BOOL IsPanelShown() override;
    CEvWindow* GetWindow(int index);

    // The world wait the script's world commands start: the character by its
    // key, looked up every frame (a character gone ends the wait).
    void SetWorldWait(int kind, LONG characterKey);
    int GetWaitKind() const { return m_nWaitKind; }
    void SetEndReport(LONG value) { m_nEndReport = value; }
    LONG GetEndReport() const { return m_nEndReport; }
    void SetEventMusic(LONG music) { m_nEventMusic = music; }
    void SetSpeaker(LONG window) { m_nSpeaker = window; }
    LONG GetSpeaker() const { return m_nSpeaker; }
    // The two hide flags the characters' visibility reads while an event
    // runs (the script's show and hide commands; both cleared at the end).
    void SetHideFlags(BOOL own, BOOL others);
    LONG GetLockCount() const { return m_nLock; }
    std::size_t GetEffectCount() const { return m_effects.size(); }
    const std::vector<IEvEffect*>& GetEffects() const { return m_effects; }
    const CEvTracer& GetTracer() const { return m_tracer; }

    // The player's hooks and its Clear (which also tears the event screen
    // down).
    HRESULT OnPrepare() override;
    HRESULT OnFinish() override;
    HRESULT OnBegin() override;
    HRESULT OnEnd() override;
    HRESULT Clear() override;
    HRESULT Resume(const VARIANT* value) override { return CEsPlayer::Resume(value); }

    // IEvEffectManager.
    LONG AddRef() override { return 0; }
    LONG Release() override { return 0; }
    HRESULT AddEffect(IEvEffect* effect) override;
    HRESULT Lock() override;
    HRESULT Unlock() override;
    HRESULT IsUnlocked() override { return m_nLock <= 0 ? 1 : 0; }
    HRESULT SetResumeOnIdle(BOOL on) override;
    HRESULT ResumeIfRequested() override;

    // IEsClass: the script's commands (methods 0 to 181) and the own
    // character's values (properties 0 to 4).
    HRESULT GetProperty(LONG property, VARIANT* value) override;
    HRESULT SetProperty(LONG property, const VARIANT* value) override;
    HRESULT Invoke(LONG method, LONG argCount, VARIANT* args, VARIANT* result) override;
    static constexpr LONG kMethodCount = 182;

    // The looping sounds the script started.
    const std::vector<SLoopSe>& GetLoopingSounds() const { return m_loopSounds; }
    LONG GetEventMusic() const { return m_nEventMusic; }

private:
    // The commands by family (events/eventcommands.cpp).
    HRESULT RunCommand(LONG method, const CEvArgs& args, VARIANT* result);
    HRESULT RunTextCommand(int family, int variant, const CEvArgs& args);
    HRESULT ShowMessage(int family, int variant, const CEvArgs& args);
    HRESULT ShowPopUp(int family, int variant, const CEvArgs& args);
    HRESULT ShowChoice(int count, int variant, const CEvArgs& args);
    HRESULT ShowCutIn(int family, int variant, const CEvArgs& args);
    HRESULT AddNoticeLine(int variant, const CEvArgs& args);
    HRESULT RunPictureCommand(LONG method, const CEvArgs& args);
    HRESULT RunScreenCommand(LONG method, const CEvArgs& args);
    HRESULT RunSoundCommand(LONG method, const CEvArgs& args);
    HRESULT RunCameraCommand(LONG method, const CEvArgs& args);
    HRESULT RunCharacterCommand(LONG method, const CEvArgs& args);
    HRESULT RunRequest(LONG method, const CEvArgs& args);
    HRESULT RunOwnAffair(LONG method, const CEvArgs& args);
    HRESULT ReadOwnValue(LONG method, VARIANT* result);
    // The text of a variant: the string argument (0) or the message of the
    // id argument in the variant's table.
    BOOL TakeText(int variant, const CEvArgs& args, int index, std::u16string* text);
    SEvTextNames GetTextNames();
    // A point of the zone's client area in another window's client area
    // (null: the screen).
    POINT FromZone(LONG x, LONG y, const CDxWindow* to);
    RECT FromZone(const RECT& rect, const CDxWindow* to);
    // The picture window of a group showing the picture; allocate: else the
    // group's first free window, given the picture.
    CEvPictureWindow* FindPicture(int first, int count, LONG picture, BOOL allocate);
    // Drawn over every other shown window of its group.
    void Raise(CEvWindow* window, int first, int count);
    void ShowStageNow();
    // The event character of a number, in the list's order.
    CCoreCharacter* FindEventCharacter(LONG number);

    // Creates the windows of the event screen in front of the scene.
    void CreateWindows();
    // Whether the world wait in progress has ended.
    BOOL IsWorldWaitOver();
    void StopLoopingSounds();
    void ReleaseEffects();

    IEventHost* m_pHost;
    CNullEventHost m_nullHost;
    CEvTracer m_tracer;
    CEvMainWindow m_main{this};
    CEvFilterWindow m_filter;
    CEvStageWindow m_stage;
    CEvZoneWindow m_zone;
    CEvBackgroundWindow m_backgrounds[2];
    CEvCharacterWindow m_characters[4];
    CEvEffectWindow m_effectWindows[2];
    CEvCurtainWindow m_curtain;
    CEvMessageWindow m_message;
    CEvPopUpWindow m_popup;
    CEvChoiceWindow m_choice;
    CEvCutInWindow m_cutIn;
    LONG m_nLock = 0;
    BYTE m_bResumeOnIdle = 0;
    std::vector<IEvEffect*> m_effects;  // one reference each
    LONG m_nSpeaker = -1;
    LONG m_nEndReport = -1;
    LONG m_nEventMusic = -1;
    int m_nWaitKind = WAIT_NONE;
    LONG m_nWaitCharacter = 0;
    BYTE m_bHideOwn = 0;
    BYTE m_bHideOthers = 0;
    std::vector<SLoopSe> m_loopSounds;
};
