// What the login road needs of the application's own services, which sit
// above the start-up layer: the client's version records and product code,
// the login server of the settings, the version-update list and the
// information text of the version check, the sign-in at the operator's web
// service, the saved login profile and the operator's switches of the world
// list. The application implements it in a class of its own and registers
// that for its life (CHostRegistration); without one GetStartupServices
// answers null and the road goes no further.
#pragma once

#include "mfc/collections.h"
#include "mfc/string.h"
#include "net/tern/loginphase.h"
#include "win32/windef.h"

class IStartupServices {
public:
    // ---- the version check -----------------------------------------------
    // The client's version from its version records; FALSE when they
    // cannot be read.
    virtual BOOL ReadClientVersion(DWORD* version) = 0;
    // The region's product code the login server messages carry.
    virtual DWORD GetProductCode() = 0;
    // The login server: the defaults, or the saved login site's
    // "host:port".
    virtual void GetLoginServer(CStringA& host, int& port) = 0;
    // The information text buffer and the version-update list of the
    // checks; FALSE when either cannot be made.
    virtual BOOL PrepareVersionCheck(const CCheckVerInfoArray& checks) = 0;
    // Whether some version-update entry received update data (this client
    // must be updated).
    virtual BOOL IsClientUpdateReceived() = 0;
    // The information text the verdict came with (system code page), and
    // the same cut into pages at its markers.
    virtual CStringA GetInformationText() = 0;
    virtual void SplitInformationPages(CArray<CStringA, const CStringA&>& pages) = 0;
    // Drops the version-update list and frees the information text.
    virtual void DropVersionCheck() = 0;

    // ---- the sign-in at the web service (account selection) -------------
    // Starts the sign-in with the session's login strings: 1 when it runs,
    // else why not (a negative code). Its accounts and notices go to the
    // session.
    virtual int StartWebSignIn() = 0;
    // Starts the acknowledgement of the notices shown: 1 when it runs.
    virtual int StartNoticeAck() = 0;
    // Whether a web command exists (none: it was abandoned or dropped), and
    // whether it has finished; its error code (0 success) and detail.
    virtual BOOL HasWebCommand() = 0;
    virtual BOOL IsWebCommandFinished() = 0;
    virtual int GetWebError() = 0;
    virtual int GetWebDetail() = 0;
    // Ends the current web command (a running one is left to end alone).
    virtual void DropWebCommand() = 0;
    // Opens the operator's web page 1 (account information), 2 (account
    // procedures) or 3 (play procedures) in the browser; FALSE when no
    // program opens it.
    virtual BOOL OpenWebPage(int page) = 0;

    // ---- the login profile -----------------------------------------------
    // The account id and password (8-bit, system code page), held
    // protected in memory only.
    virtual CStringA GetProfileAccountId() = 0;
    virtual CStringA GetProfilePassword() = 0;
    virtual void SetProfileAccountId(const char* account) = 0;
    virtual void SetProfilePassword(const char* password) = 0;
    // The last account number, world id and character id.
    virtual DWORD GetLastAccountNumber() = 0;
    virtual void SetLastAccountNumber(DWORD number) = 0;
    virtual DWORD GetLastWorldId() = 0;
    virtual void SetLastWorldId(DWORD id) = 0;
    virtual DWORD GetLastCharacterId() = 0;
    virtual void SetLastCharacterId(DWORD id) = 0;
    // Saves the profile to its "login" section.
    virtual void SaveLoginProfile() = 0;

    // ---- the operator's switches of the world list ------------------------
    // The profile's "Special" values "WorldRealUsers" and
    // "EnableLockedWorld".
    virtual BOOL IsShowRealUsers() = 0;
    virtual BOOL IsLockedWorldEnabled() = 0;

protected:
    ~IStartupServices() = default;
};

IStartupServices* GetStartupServices();
