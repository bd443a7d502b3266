// The main window's queue for the file-read worker in tests: the worker
// posts completions, the test thread takes them and delivers them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "data/filereader.h"

namespace testsupport {

class ReadCompletionQueue : public IFileReadTarget {
public:
    bool PostCompletion(UINT message, WPARAM code, LPARAM slot) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!alive) return false;
        lastMessage = message;
        m_queue.push_back({static_cast<int>(code), reinterpret_cast<SFileReadSlot*>(slot)});
        m_cv.notify_all();
        return true;
    }
    // The next completion, waiting up to waitMs; false when none came.
    bool Take(int& code, SFileReadSlot*& slot, int waitMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cv.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return !m_queue.empty(); })) return false;
        code = m_queue.front().first;
        slot = m_queue.front().second;
        m_queue.pop_front();
        return true;
    }
    // False: the window is gone and nothing is posted.
    std::atomic<bool> alive{true};
    std::atomic<UINT> lastMessage{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::pair<int, SFileReadSlot*>> m_queue;
};

}  // namespace testsupport
