// The saving clients of the mail box kill test:
//   mailbox_saver <box file> <first box> <second box>
// reads the two boxes, then for each line "<microseconds>" of its standard
// input starts a client (a child process) that loads the box file and saves
// the first box and the second into it in turn, without end; once the
// client's first save is done it waits the microseconds, kills the client
// with SIGKILL and answers "killed" on its standard output ("failed <n>"
// when the client ended by itself). A small program of its own: it starts a
// client in a moment, where the test program is large to copy.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "game/model/mailstore.h"

namespace {

[[noreturn]] void SaveForEver(const char* path, const std::vector<CMailMessage> (&boxes)[2], int ready)
{
    CMailBox box;
    if (!box.Load(CString(path))) _exit(4);
    for (unsigned n = 0;; ++n) {
        while (box.GetCount() > 0) box.RemoveAt(0);
        for (const CMailMessage& message : boxes[n % 2]) box.Add(message);
        if (!box.Save()) _exit(5);
        if (n == 0 && (::write(ready, "s", 1) != 1 || ::close(ready) != 0)) _exit(6);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    CMailLocalIds localIds;
    std::vector<CMailMessage> boxes[2];
    for (int i = 0; i < 2; ++i) {
        CMailBox source;
        if (!source.Load(CString(argv[2 + i])) || source.GetCount() == 0) return 3;
        for (int m = 0; m < source.GetCount(); ++m) boxes[i].push_back(*source.GetAt(m));
    }
    unsigned delay = 0;
    while (std::scanf("%u", &delay) == 1) {
        int ready[2];
        if (::pipe(ready) != 0) return 7;
        const pid_t client = ::fork();
        if (client < 0) return 8;
        if (client == 0) {
            ::close(ready[0]);
            SaveForEver(argv[1], boxes, ready[1]);
        }
        ::close(ready[1]);
        char saved = 0;
        const bool saving = ::read(ready[0], &saved, 1) == 1;
        ::close(ready[0]);
        if (saving) ::usleep(delay);
        ::kill(client, SIGKILL);
        int status = 0;
        ::waitpid(client, &status, 0);
        if (saving)
            std::printf("killed\n");
        else
            std::printf("failed %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        std::fflush(stdout);
    }
    return 0;
}
