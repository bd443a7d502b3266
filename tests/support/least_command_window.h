// A recording command window for tests: a window of the opener's class and
// id that copies what it was opened with and records every answer delivered
// to it (the operation, serial, result and values; records are valid only
// during the delivery and not kept).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "game/commands/commandwindowfactory.h"
#include "neutral_command_window.h"

class CLeastCommandWindow : public CNeutralCommandWindow {
public:
    struct SAnswerRecord {
        std::string operation;
        int serial = 0;
        int result = 0;
        std::vector<LONG> values;
        std::size_t recordCount = 0;
    };

    explicit CLeastCommandWindow(const SCommandWindowInit& init, const char* baseClass = nullptr)
        : m_init(init), m_strClass(init.windowClass ? init.windowClass : ""), m_strBase(baseClass ? baseClass : "")
    {
        m_init.windowClass = m_strClass.c_str();
    }

    int GetWindowId() const override { return m_init.windowId; }
    const char* GetWindowClassName() const override { return m_strClass.c_str(); }
    BOOL IsKindOf(const char* windowClass) const override
    {
        return m_strClass == windowClass || (!m_strBase.empty() && m_strBase == windowClass);
    }
    BOOL IsOnScreen() const override { return m_bShown; }
    void DestroyWindow() override { m_bShown = FALSE; }
    void ShowWindow() override { m_bShown = TRUE; }
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override
    {
        m_answers.push_back({answer.operation, answer.serial, answer.result, answer.values, answer.records.size()});
        return m_bAccept;
    }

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

// Registers the class as a least window; a base class given makes the window
// also of that class (the class test of the deliveries).
inline void RegisterLeastWindow(CCommandWindowFactory& factory, const char* windowClass,
                                const char* baseClass = nullptr)
{
    factory.Register(windowClass, [baseClass](const SCommandWindowInit& init) {
        return std::make_unique<CLeastCommandWindow>(init, baseClass);
    });
}
