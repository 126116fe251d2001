// Writes that fail for real: a check runs in a child process whose files cannot grow beyond a few
// bytes (the file-size limit, which holds for every user, root included).
//
//   EXPECT_TRUE(rktest::HoldsUnderFileSizeLimit(64, [&] { return Write(big) == RK_WS_ERR_FILE; }));
#ifndef RKWS_TESTS_FILE_SIZE_LIMIT_H
#define RKWS_TESTS_FILE_SIZE_LIMIT_H

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rktest {

// Runs check in a forked child under a file-size limit of limitBytes, with SIGXFSZ ignored so that
// a write past the limit fails (EFBIG) instead of ending the child. True when check returned true.
inline bool HoldsUnderFileSizeLimit(rlim_t limitBytes, const std::function<bool()>& check)
{
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace rktest

#endif  // RKWS_TESTS_FILE_SIZE_LIMIT_H
