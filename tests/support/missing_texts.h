// Records the missing-text lines of the current data context while it lives
// (instead of writing them to stderr), so that a test can fail on a message
// id that has no text. One recorder at a time.
#pragma once

#include <string>
#include <vector>

#include "data/datacontext.h"

namespace testsupport {

class MissingTextRecorder {
public:
    MissingTextRecorder()
    {
        Lines().clear();
        CDataContext::Current().SetMissingTextLog([](const char* line) { Lines().emplace_back(line); });
    }
    ~MissingTextRecorder() { CDataContext::Current().SetMissingTextLog(nullptr); }
    MissingTextRecorder(const MissingTextRecorder&) = delete;
    MissingTextRecorder& operator=(const MissingTextRecorder&) = delete;

    // The lines so far, in order.
    const std::vector<std::string>& lines() const { return Lines(); }

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
};

}  // namespace testsupport
