// Helpers shared by the middleware's tests.
#pragma once

#include <string>

#include "net/tern/tern_log.h"

namespace terntest {

// Captures every log message while it lives.
class LogCapture {
public:
    LogCapture() { tern_set_log_sink(&LogCapture::Sink, this); }
    ~LogCapture() { tern_set_log_sink(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::string& text() const { return text_; }
    bool Has(const std::string& part) const { return text_.find(part) != std::string::npos; }
    void Clear() { text_.clear(); }

private:
    static void Sink(void* user, const char* text, int length)
    {
        static_cast<LogCapture*>(user)->text_.append(text, static_cast<size_t>(length));
    }
    std::string text_;
};

}  // namespace terntest
