// The framework's game application: a game loop on the class library's
// application (the idle-time frame step, the never-blocking message pump),
// the data-file service with its asynchronous reader (second base) and the
// embedded 3D device and the resource manager.
#pragma once

#include "app/modelsoundslots.h"
#include "app/services/filemanager.h"
#include "common/hostregistration.h"
#include "framework/gameframe.h"
#include "data/rulehelpers.h"
#include "engine3d/device/device.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/models/fixmodel.h"
#include "user/mfc_winapp.h"

class CGameWinApp : public CWinApp,
                    public CDataFileService,
                    public IGameFrameHost,
                    public IEffectHost,
                    public IFixModelHost {
    DECLARE_DYNAMIC(CGameWinApp)
public:
    // The modal-loop timer of the frame.
    static constexpr UINT_PTR MODAL_LOOP_TIMER_ID = 20030114;

    CGameWinApp();
    ~CGameWinApp() override;

    // Class library operations
    BOOL PumpMessage() override;
    BOOL OnIdle(LONG lCount) override;
    BOOL ProcessMessageFilter(int code, LPMSG lpMsg) override;
    int ExitInstance() override;

    // Framework operations, in slot order.
    virtual void GetAppTitle(CStringA& title);
    virtual int StepFrame();
    virtual int UpdateFrame(float seconds);
    virtual int RenderFrame();
    CRuntimeClass* GetSceneClass(int id) override;
    virtual int GetFirstSceneId() { return 0; }
    virtual int QueryWindow(CWnd*) { return 0; }
    virtual void OnActivateApp(BOOL active) { m_bActive = active; }
    virtual BOOL ReadFileAt(const char* name, LONG position, DWORD id, IFileLoader* owner);
    virtual BOOL ReadFile(const char* name, DWORD id, IFileLoader* owner);
    virtual BOOL ReadFileById(DWORD id, IFileLoader* owner);
    virtual BOOL CancelReads(DWORD id);
    virtual BOOL CancelReadsOf(IFileLoader* owner);
    virtual BOOL CancelAllReads();
    virtual BOOL CompleteRead(SFileReadSlot* request, int code);
    virtual BOOL StartFileReader(HWND window);
    virtual void StopFileReader();
    virtual void CreateFileReader() {}
    virtual DWORD GetReaderLimit() const { return CDataFileService::GetReaderLimit(); }
    virtual DWORD GetReaderSlotCount() const { return CDataFileService::GetReaderSlotCount(); }
    virtual BOOL ResolveFileId(DWORD id, std::string& path, LONG& position);
    virtual BOOL ResolveFileName(DWORD id, std::string& path);
    int InitGameDevice(HWND window, CDX3DDeviceRequirement* requirement, DWORD* code) override;
    virtual DWORD GetResourceTypeCount() { return 0; }
    virtual BOOL RegisterResourceCreators() { return TRUE; }
    // Resources of the application's manager by id, each with one reference
    // for the caller (who releases it); null when it cannot be had.
    C3DResource* GetTextureResource(DWORD id) override;
    C3DResource* GetModelResource(DWORD id) override;
    virtual C3DResource* GetMotionResource(DWORD id);
    virtual C3DResource* GetClothResource(DWORD id);
    C3DResource* GetEffectDataResource(DWORD id) override;
    // IEffectHost: the rows of the program's effect table.
    BOOL GetEffectTableRow(DWORD index, SHORT row[kEffectTableColumns]) override;
    // IFixModelHost: the first effect manager of the current main scene.
    CEffectManager* GetMainEffectManager() override;
    // IFixModelHost (and the character models' host): the sound system's
    // positioned slots.
    IModelSoundSlot* AcquireSoundSlot() override { return m_modelSounds.Acquire(); }
    void ReleaseSoundSlot(IModelSoundSlot* slot) override { m_modelSounds.Release(slot); }
    virtual int GetTextureType() { return -1; }
    virtual int GetModelType() { return -1; }
    virtual int GetMotionType() { return -1; }
    virtual int GetClothType() { return -1; }
    virtual int GetEffectType() { return -1; }
    // Idle work past MFC's counts 0 and 1; non-zero asks for more idle calls.
    virtual BOOL DoIdleWork(LONG count);
    // No message waits: sleep briefly (alertable).
    virtual void WaitIdle();
    virtual BOOL OnIdleModal(LONG count);
    virtual BOOL DoIdleWorkModal(LONG count);
    virtual void InitRegistry();
    virtual void LoadSettings();
    virtual void SaveSettings();
    virtual CStringA GetProfileName() { return m_strProfileName; }

    // IGameFrameHost
    C3DDevice* GetSceneDevice() override { return &m_device; }
    int BeginDeviceFrame() override { return m_device.BeginFrame(); }
    void EndDeviceFrame() override
    {
        m_device.Present();
        m_device.SetFullViewport();
    }

    // Frame period in milliseconds (0 disables the frame step); setting it
    // restarts the frame time and renders one frame at once.
    void SetFramePeriod(DWORD period);
    DWORD GetFramePeriod() const { return m_dwFramePeriod; }
    // Restarts the frame time (a long pause does not count as elapsed).
    void ResetFrameTime();
    DWORD GetLastFrameTime() const { return m_dwLastFrameTime; }
    BOOL IsActive() const { return m_bActive; }
    C3DDevice& GetDevice() { return m_device; }
    CResourceManager& GetResourceManager() { return m_resources; }
    void AddDeviceMemory(CDXDeviceMemory* object) { m_device.AddDeviceMemory(object); }

protected:
    // The millisecond clock of the frame step and the network tick.
    virtual DWORD GetClockTime() const;

    BOOL m_bActive = FALSE;
    DWORD m_dwIdleSleep = 1;
    DWORD m_dwFramePeriod = 0;
    DWORD m_dwLastFrameTime = 0;
    // The window settings the frames read, current while the application
    // lives.
    CGameWindowSettings m_windowSettings;
    // The application answers the frame, the effect manager and the fixed
    // models as their host while it lives.
    CHostRegistration<IGameFrameHost> m_frameHost{this};
    CHostRegistration<IEffectHost> m_effectHost{this};
    CModelSoundSlots m_modelSounds;
    CHostRegistration<IFixModelHost> m_fixModelHost{this};
    C3DDevice m_device;
    CResourceManager m_resources;
    CStringA m_strProfileName;
};
