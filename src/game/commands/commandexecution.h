// Running a command by id: the buttons, the yes/no question before a request, skills and items.
//
// The command controller answers it; CommandExecution() is the current
// controller's (game/commands/commandcontroller.h).
#pragma once

#include <functional>

#include "game/commands/commandhost.h"
#include "mfc/string.h"
#include "win32/windef.h"

class ICommandExecution {
public:
    // The answer of a yes/no question: the callback's result.
    using YesNoCallback = std::function<int(BOOL yes)>;
    virtual void OnCommandButton(int commandId) = 0;
    virtual int ExecuteCommand(int commandId) = 0;
    virtual void AskYesNo(const CString& text, int yesCode, int noCode, DWORD targetId, DWORD value,
                          YesNoCallback callback = nullptr) = 0;
    virtual int OnYesNoAnswer(BOOL yes) = 0;
    virtual BOOL IsYesNoOpen() const = 0;
    virtual const SYesNoQuestion& GetYesNoQuestion() const = 0;
    virtual int AskSkillRequest(int skillId) = 0;
    virtual int SendSkillPanelRequest() = 0;
    virtual int SendSelfRequest49() = 0;
    virtual int SendSelfRequest73() = 0;
    virtual void UseSkill(int skillId, BOOL waitForAnswer) = 0;
    virtual int UseItem(WORD value) = 0;
    virtual int PostExitCommand() = 0;

protected:
    ~ICommandExecution() = default;
};

// The current command controller's.
ICommandExecution& CommandExecution();
