// A program folder with generated music, the test's clock and a sound output
// of the test's choice (state only unless a test takes the loopback device).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "backend/backend.h"
#include "music.h"
#include "settings/sound/soundsystem.h"
#include "test_support.h"

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int n : {2, 12, 20}) dir.Write(datagen::MusicPath(n).replace(4, 1, "/"), datagen::MakeGeneratedMusic(n));
    }
    void UseOutput(const platform::dsound::SoundOutput& out)
    {
        // The earlier change ends first: scopes end in the reverse order.
        output.reset();
        output = std::make_unique<platform::ScopedBackendChange>([&](platform::Backend& b) { b.soundOutput = out; });
    }
    static platform::dsound::SoundOutput Loopback()
    {
        platform::dsound::SoundOutput out;
        out.kind = platform::dsound::SoundOutput::Kind::Loopback;
        out.clocked = false;
        return out;
    }
    // The worker and the library run on threads of their own: waits (at most
    // five seconds of real time) until the condition holds.
    static bool WaitFor(const std::function<bool()>& condition)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The music player settled: no request waits and the state is reached.
    static bool Settles(CBgmPlayer& music, int state)
    {
        return WaitFor([&] { return music.GetRequests() == 0 && music.GetState() == state; });
    }

    testsupport::TempDir dir;
    testsupport::ScopedProgramFolder folder{dir.path()};
    testsupport::FakeClock clock{1000};
    std::unique_ptr<platform::ScopedBackendChange> output;
};
