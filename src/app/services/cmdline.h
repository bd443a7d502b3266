// The application's command-line classes. The launcher may pass one value of
// its own, the flag "a:" followed by an encoded text: the encoding library
// turns the text into a block, and the word cipher (app/launcher.h) turns the
// block into the plain value.
#pragma once

#include "mfc/cmdline.h"
#include "mfc/string.h"

class CMMORPGBaseCommandLineInfo : public CCommandLineInfo {
public:
    // A flag token starting with "a:" (any case) is the launcher value: the
    // value is cleared, then set when the text decodes and deciphers with a
    // matching check word (cut at its first zero byte). It never reaches the
    // framework. Every other token does.
    void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) override;

    CStringA m_strLauncherValue;
};

class CRyCmdLineInfo : public CMMORPGBaseCommandLineInfo {
public:
    // The launcher value starts as the default web command address.
    CRyCmdLineInfo();
    void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) override;
};
