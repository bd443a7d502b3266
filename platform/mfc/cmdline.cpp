#include "mfc/cmdline.h"

#include <strings.h>

namespace {

bool Is(LPCSTR a, const char* b) { return strcasecmp(a, b) == 0; }

}  // namespace

void CCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL /*bLast*/)
{
    if (!pszParam) return;
    if (bFlag) {
        if (Is(pszParam, "nologo"))
            m_bShowSplash = FALSE;
        else if (Is(pszParam, "Embedding")) {
            m_bRunEmbedded = TRUE;
            m_bShowSplash = FALSE;
        } else if (Is(pszParam, "Automation")) {
            m_bRunAutomated = TRUE;
            m_bShowSplash = FALSE;
        } else if (Is(pszParam, "dde"))
            m_nShellCommand = FileDDE;
        else if (Is(pszParam, "p"))
            m_nShellCommand = FilePrint;
        else if (Is(pszParam, "pt"))
            m_nShellCommand = FilePrintTo;
        else if (Is(pszParam, "Unregister") || Is(pszParam, "Unregserver"))
            m_nShellCommand = AppUnregister;
        return;
    }
    if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
        if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
    } else if (m_nShellCommand == FilePrintTo) {
        if (m_strPrinterName.IsEmpty())
            m_strPrinterName = pszParam;
        else if (m_strDriverName.IsEmpty())
            m_strDriverName = pszParam;
        else if (m_strPortName.IsEmpty())
            m_strPortName = pszParam;
    }
}

std::vector<std::string> SplitCommandLine(const char* commandLine)
{
    std::vector<std::string> tokens;
    if (!commandLine) return tokens;
    std::string token;
    bool inToken = false, quoted = false;
    for (const char* p = commandLine; *p; ++p) {
        const char c = *p;
        if (c == '"') {
            quoted = !quoted;
            inToken = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inToken) tokens.push_back(token);
            token.clear();
            inToken = false;
        } else {
            token.push_back(c);
            inToken = true;
        }
    }
    if (inToken) tokens.push_back(token);
    return tokens;
}

void ParseCommandLineTokens(CCommandLineInfo& info, const std::vector<std::string>& tokens)
{
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        const BOOL last = i + 1 == tokens.size();
        if (!t.empty() && (t[0] == '/' || t[0] == '-'))
            info.ParseParam(t.c_str() + 1, TRUE, last);
        else
            info.ParseParam(t.c_str(), FALSE, last);
    }
}
