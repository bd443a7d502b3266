// The class library's command-line information: the standard options that
// the framework understands, filled token by token through ParseParam.
// Tokens are 8-bit texts (the program's arguments).
#pragma once

#include <string>
#include <vector>

#include "mfc/string.h"
#include "win32/windef.h"

class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };

    CCommandLineInfo() = default;
    virtual ~CCommandLineInfo() = default;

    // One token: the text without its leading '/' or '-', bFlag TRUE when it
    // had one, bLast TRUE for the last token. Flags "nologo", "Embedding",
    // "Automation", "dde", "p", "pt", "Unregister" / "Unregserver" set the
    // matching members (compared without regard to case); the first plain
    // token is the file name (opened), the next ones the printer, driver and
    // port of "pt". Other flags are ignored.
    virtual void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    int m_nShellCommand = FileNew;
    CStringA m_strFileName;
    CStringA m_strPrinterName;
    CStringA m_strDriverName;
    CStringA m_strPortName;
};

// Splits a command line into tokens: blanks separate them, double quotes
// group blanks into a token and are dropped.
std::vector<std::string> SplitCommandLine(const char* commandLine);
// Feeds each token to info.ParseParam (what CWinApp::ParseCommandLine does
// with the program's arguments).
void ParseCommandLineTokens(CCommandLineInfo& info, const std::vector<std::string>& tokens);
