// The application's answers to the login road (IStartupServices): its
// version records and product code, the login site, the version-update
// list and server text, the web requests, the login profile and the
// operator's switches. A member of the application, registered for its
// life.
#pragma once

#include "common/hostregistration.h"
#include "startup/startupservices.h"

class CMMORPGBaseApp;

class CAppStartupServices final : public IStartupServices {
public:
    explicit CAppStartupServices(CMMORPGBaseApp& app) : m_app(app) {}

    BOOL ReadClientVersion(DWORD* version) override;
    DWORD GetProductCode() override;
    void GetLoginServer(CStringA& host, int& port) override;
    BOOL PrepareVersionCheck(const CCheckVerInfoArray& checks) override;
    BOOL IsClientUpdateReceived() override;
    CStringA GetInformationText() override;
    void SplitInformationPages(CArray<CStringA, const CStringA&>& pages) override;
    void DropVersionCheck() override;

    int StartWebSignIn() override;
    int StartNoticeAck() override;
    BOOL HasWebCommand() override;
    BOOL IsWebCommandFinished() override;
    int GetWebError() override;
    int GetWebDetail() override;
    void DropWebCommand() override;
    BOOL OpenWebPage(int page) override;

    CStringA GetProfileAccountId() override;
    CStringA GetProfilePassword() override;
    void SetProfileAccountId(const char* account) override;
    void SetProfilePassword(const char* password) override;
    DWORD GetLastAccountNumber() override;
    void SetLastAccountNumber(DWORD number) override;
    DWORD GetLastWorldId() override;
    void SetLastWorldId(DWORD id) override;
    DWORD GetLastCharacterId() override;
    void SetLastCharacterId(DWORD id) override;
    void SaveLoginProfile() override;

    BOOL IsShowRealUsers() override;
    BOOL IsLockedWorldEnabled() override;

private:
    CMMORPGBaseApp& m_app;
    CHostRegistration<IStartupServices> m_registration{this};
};
