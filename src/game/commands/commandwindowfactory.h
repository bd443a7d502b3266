// The command windows the openers create, made by class: the application
// fills one factory with the window classes of the window families and the
// command controller's host creates through it. Until a family builds a
// class's real window, the class is made as a least window: it keeps the
// opener's record and title and the answers delivered to it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/commands/commandwindow.h"

class CCommandWindowFactory {
public:
    using Creator = std::function<std::unique_ptr<ICommandWindow>(const SCommandWindowInit&)>;

    // A class and how it is made (a later registration replaces it).
    void Register(const char* windowClass, Creator creator);
    // Registers the class as a least window; a base class given makes the
    // window also of that class (the class test of the deliveries).
    void RegisterLeast(const char* windowClass, const char* baseClass = nullptr);
    BOOL IsRegistered(const char* windowClass) const;
    // The window of the init's class, or null for an unknown class or a
    // creation that failed.
    std::unique_ptr<ICommandWindow> Create(const SCommandWindowInit& init) const;

private:
    std::map<std::string, Creator> m_creators;
};

// The least command window: a window of the opener's class and id that
// copies what it was opened with and records every answer delivered to it
// (the operation, serial, result and values; records are valid only during
// the delivery and not kept).
class CLeastCommandWindow : public ICommandWindow {
public:
    struct SAnswerRecord {
        std::string operation;
        int serial = 0;
        int result = 0;
        std::vector<LONG> values;
        std::size_t recordCount = 0;
    };

    explicit CLeastCommandWindow(const SCommandWindowInit& init, const char* baseClass = nullptr);

    int GetWindowId() const override { return m_init.windowId; }
    const char* GetWindowClassName() const override { return m_strClass.c_str(); }
    BOOL IsKindOf(const char* windowClass) const override
    {
        return ICommandWindow::IsKindOf(windowClass) || (!m_strBase.empty() && m_strBase == windowClass);
    }
    BOOL IsOnScreen() const override { return m_bShown; }
    void DestroyWindow() override { m_bShown = FALSE; }
    void ShowWindow() override { m_bShown = TRUE; }
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    const SCommandWindowInit& GetInit() const { return m_init; }
    const std::vector<SAnswerRecord>& GetAnswers() const { return m_answers; }
    // The answer the window gives to the deliveries (TRUE: taken).
    void SetAcceptAnswers(BOOL accept) { m_bAccept = accept; }

private:
    SCommandWindowInit m_init;
    std::string m_strClass;
    std::string m_strBase;
    BOOL m_bShown = FALSE;
    BOOL m_bAccept = TRUE;
    std::vector<SAnswerRecord> m_answers;
};
