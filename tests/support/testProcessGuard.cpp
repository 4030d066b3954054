// SPDX-License-Identifier: GPL-3.0-or-later
#include "testProcessGuard.h"

#include "ownProcesses.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Set in the guarded program to the guard's process number.
const char guardVariable[] = "TESSARINE_TEST_GUARD";

// Far above what any test needs, far below what the machine has.
constexpr rlim_t testMemoryBytes = rlim_t(4) << 30;

// How long what a program started may take to end on its own after the
// program ended (a viewer told to quit, a decoder being reaped).
constexpr auto leftoverGrace = std::chrono::seconds(2);

// The program's time limit, a little below the runner's own: the guard then
// still cleans up and says why, where the runner would only kill.
const char timeLimitVariable[] = "TESSARINE_TEST_TIME_LIMIT";
unsigned timeLimit = 0;

pid_t guardedChild = -1;
volatile sig_atomic_t ranPastItsLimit = 0;

void passOn(int signal)
{
    if (guardedChild > 0)
        kill(guardedChild, signal);
}

void endOverdueProgram(int)
{
    ranPastItsLimit = 1;
    if (guardedChild > 0)
        kill(guardedChild, SIGKILL);
}

void limitTime(unsigned seconds)
{
    if (const char* chosen = std::getenv(timeLimitVariable))
        seconds = unsigned(std::strtoul(chosen, nullptr, 10));
    timeLimit = seconds;
    if (seconds == 0)
        return;
    struct sigaction action = {};
    action.sa_handler = endOverdueProgram;
    sigaction(SIGALRM, &action, nullptr);
    alarm(seconds);
}

void passSignalsOn()
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        struct sigaction action = {};
        action.sa_handler = passOn;
        sigaction(signal, &action, nullptr);
    }
}

struct processEntry {
    pid_t pid;
    std::string name;
};

// The guard's living children: with the guard a subreaper, whatever the
// program started ends up here once its parent is gone.
std::vector<processEntry> livingChildren()
{
    std::vector<processEntry> found;
    for (const pid_t pid : livingChildrenOf(getpid()))
        found.push_back({pid, processName(pid)});
    return found;
}

void reapAll()
{
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Ends everything the program left running, its children's children too (they
// come to the guard when their parent ends), and says what there was.
std::vector<processEntry> endLeftovers()
{
    const auto deadline = std::chrono::steady_clock::now() + leftoverGrace;
    reapAll();
    while (!livingChildren().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reapAll();
    }
    std::vector<processEntry> ended;
    for (int round = 0; round < 100; ++round) {
        const std::vector<processEntry> left = livingChildren();
        if (left.empty())
            break;
        for (const processEntry& process : left) {
            kill(process.pid, SIGKILL);
            ended.push_back(process);
        }
        for (const processEntry& process : left)
            waitpid(process.pid, nullptr, 0);
        reapAll();
    }
    return ended;
}

int removeEntry(const char* path, const struct stat*, int kind, FTW*)
{
    if (kind == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    return 0;
}

void removeTree(const std::string& folder) { nftw(folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

// Runs in the forked child before it starts the program again: only calls
// that are safe between fork and exec.
[[noreturn]] void startGuardedProgram(char** argv, pid_t guard)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != guard)
        _exit(127);
    for (const int signal : {SIGINT, SIGQUIT, SIGHUP})
        std::signal(signal, SIG_DFL);
#if !defined(__SANITIZE_ADDRESS__)
    // A limit on the data segment, not the address space: the browser a
    // test starts reserves far more address space than it ever uses. The
    // sanitizer build maps its shadow memory as data and has its own limit.
    struct rlimit memory = {};
    getrlimit(RLIMIT_DATA, &memory);
    if (memory.rlim_cur == RLIM_INFINITY || memory.rlim_cur > testMemoryBytes) {
        memory.rlim_cur = testMemoryBytes;
        setrlimit(RLIMIT_DATA, &memory);
    }
#endif
    execv("/proc/self/exe", argv);
    const char message[] = "test guard: cannot start the test program again\n";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    _exit(127);
}

bool isGuardedChild()
{
    const char* guard = std::getenv(guardVariable);
    return guard && std::atol(guard) == long(getppid());
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build's memory limit, in place of the data limit above.
extern "C" const char* __asan_default_options() { return "hard_rss_limit_mb=4096"; }
#endif

const char* scratchRoot()
{
    const char* chosen = std::getenv("TMPDIR");
    return chosen && *chosen ? chosen : "/tmp";
}

std::string scratchPattern(const char* name) { return std::string(scratchRoot()) + "/" + name + "XXXXXX"; }

void runUnderTestGuard(int argc, char** argv, unsigned timeLimitSeconds)
{
    (void)argc;
    if (isGuardedChild())
        return;
    std::string scratch = scratchPattern("tessarine-tests-");
    if (!mkdtemp(scratch.data())) {
        std::fprintf(stderr, "test guard: cannot make a scratch folder in %s: %s\n", scratchRoot(),
                     std::strerror(errno));
        std::exit(1);
    }
    // As shared as the folder it stands for, so that a second user a test
    // runs as can make its files there too.
    chmod(scratch.c_str(), 01777);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The program's environment, set here: the child only starts it.
    const pid_t guard = getpid();
    setenv(guardVariable, std::to_string(guard).c_str(), 1);
    setenv("TMPDIR", scratch.c_str(), 1);
    std::fflush(nullptr);
    guardedChild = fork();
    if (guardedChild < 0) {
        std::fprintf(stderr, "test guard: cannot fork: %s\n", std::strerror(errno));
        removeTree(scratch);
        std::exit(1);
    }
    if (guardedChild == 0)
        startGuardedProgram(argv, guard);
    passSignalsOn();
    limitTime(timeLimitSeconds);
    int status = 0;
    while (waitpid(guardedChild, &status, 0) < 0 && errno == EINTR) {
    }
    alarm(0);
    const std::vector<processEntry> ended = endLeftovers();
    removeTree(scratch);
    if (ranPastItsLimit) {
        std::fprintf(stderr, "test guard: the test ran past its time limit of %u s and was ended\n", timeLimit);
        std::exit(1);
    }
    if (!ended.empty()) {
        std::fprintf(stderr, "test guard: the test left %zu process(es) running, now ended:", ended.size());
        for (const processEntry& process : ended)
            std::fprintf(stderr, " %s (%d)", process.name.c_str(), int(process.pid));
        std::fprintf(stderr, "\n");
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    std::exit(code != 0 ? code : ended.empty() ? 0 : 1);
}
