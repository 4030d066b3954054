// SPDX-License-Identifier: GPL-3.0-or-later
#include "loader/confinedStart.h"

#include "platform/landlock.h"
#include "protocol/decoderGreeting.h"
#include "protocol/decoderProtocol.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/sched.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// What the libraries need from the environment to load; the rest (the
// user's home, display, session bus, every secret a shell keeps) stays here.
const char* const keptVariables[] = {"LD_LIBRARY_PATH", "LANG", "LC_ALL",       "LC_CTYPE",     "LC_MESSAGES",
                                     "LC_NUMERIC",      "TZ",   "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"};

// Read-only while the program loads: the dynamic loader, its cache, the
// libraries and the locale and time-zone data they read as they start, and
// the font configuration the SVG handler reads before its process is
// confined (/etc/fonts/conf.d links into /usr/share/fontconfig). The fonts
// themselves stay readable while decoding (decoders/confinement).
const char* const loadingPaths[] = {
    "/lib",
    "/lib64",
    "/lib32",
    "/usr/lib",
    "/usr/lib64",
    "/usr/lib32",
    "/usr/local/lib",
    "/etc/ld.so.cache",
    "/usr/share/locale",
    "/etc/locale.alias",
    "/etc/localtime",
    "/usr/share/zoneinfo",
    "/etc/fonts",
    "/usr/share/fontconfig",
    "/usr/share/fonts",
    "/usr/local/share/fonts",
    "/var/cache/fontconfig",
#if defined(__SANITIZE_ADDRESS__)
    "/proc", // the sanitizer's runtime reads the process's memory map as it starts
#endif
};

constexpr unsigned long namespaceFlags = CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWPID | CLONE_NEWIPC | CLONE_NEWNS;

// Everything the child needs, made before it exists: between clone and exec
// it may not allocate, since another thread of the loader may hold the
// allocator's lock.
struct childPlan {
    const char* program;
    char* const* argv;
    char* const* environment;
    int socket;
    int devNull;
    int errorPipe;
    bool keepStandardError;
    std::uint64_t memoryBytes;
    std::uint32_t cpuSeconds;
    const char* const* readable;
    int readableCount;
    const sock_fprog* filter; // null when the kernel has no seccomp
};

// The loader's own system-call filter, for whatever program runs as a
// decoder, before it loads a library: everything is allowed but what no
// decoder needs at any time and what would reach past the other walls where
// a kernel lacks them (no user namespaces: the network and the machine's
// processes are then shared). No socket of any kind, so no named Unix
// socket either (Landlock does not cover connecting to one); no memory that
// outlives or escapes the address-space limit (memfd, SysV segments); no
// process of its own, which could outlive it; no io_uring, whose work no
// filter sees; no O_PATH descriptor, which Landlock does not guard.
bool addLoaderRules(scmp_filter_ctx filter)
{
    const int refused[] = {SCMP_SYS(socket), SCMP_SYS(memfd_create), SCMP_SYS(memfd_secret), SCMP_SYS(shmget),
                           SCMP_SYS(msgget), SCMP_SYS(fork),         SCMP_SYS(vfork),        SCMP_SYS(io_uring_setup)};
    for (const int call : refused)
        if (seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0) != 0)
            return false;
            // clone3 hides its flags from a filter: the C library falls back to clone.
            // LeakSanitizer's helper task shares the memory but is no thread.
#if defined(__SANITIZE_ADDRESS__)
    const scmp_datum_t allowedCloneFlag = CLONE_VM;
#else
    const scmp_datum_t allowedCloneFlag = CLONE_THREAD;
#endif
    return seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0 &&
           seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                            SCMP_A0(SCMP_CMP_MASKED_EQ, allowedCloneFlag, 0)) == 0 &&
           seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(open), 1,
                            SCMP_A1(SCMP_CMP_MASKED_EQ, O_PATH, O_PATH)) == 0 &&
           seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(openat), 1,
                            SCMP_A2(SCMP_CMP_MASKED_EQ, O_PATH, O_PATH)) == 0 &&
           seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2), 0) == 0;
}

// The filter as the kernel takes it, made once in the loader: the child
// between clone and exec may not allocate. Empty when it cannot be made.
const std::vector<sock_filter>& loaderFilterProgram()
{
    static const std::vector<sock_filter> program = [] {
        std::vector<sock_filter> made;
        const scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
        const int exported = memfd_create("tessarine-filter", MFD_CLOEXEC);
        if (filter && exported >= 0 && addLoaderRules(filter) && seccomp_export_bpf(filter, exported) == 0) {
            const off_t bytes = lseek(exported, 0, SEEK_END);
            made.resize(std::size_t(bytes) / sizeof(sock_filter));
            if (bytes <= 0 || pread(exported, made.data(), std::size_t(bytes), 0) != bytes)
                made.clear();
        }
        if (exported >= 0)
            close(exported);
        if (filter)
            seccomp_release(filter);
        return made;
    }();
    return program;
}

void markEveryDescriptorCloseOnExec(int from)
{
    if (syscall(SYS_close_range, from, ~0U, 4 /* CLOSE_RANGE_CLOEXEC */) == 0)
        return;
    rlimit open;
    const rlim_t last = getrlimit(RLIMIT_NOFILE, &open) == 0 && open.rlim_cur < 65536 ? open.rlim_cur : 65536;
    for (rlim_t fd = rlim_t(from); fd < last; ++fd)
        fcntl(int(fd), F_SETFD, FD_CLOEXEC);
}

[[noreturn]] void runChild(const childPlan& plan)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(plan.devNull, 0);
    dup2(plan.devNull, 1);
    if (!plan.keepStandardError)
        dup2(plan.devNull, 2);
    dup2(plan.socket, decoderProtocol::channelDescriptor);
    // Closed by the exec, so that the error pipe lasts until then.
    markEveryDescriptorCloseOnExec(decoderProtocol::channelDescriptor + 1);
    if (plan.memoryBytes > 0) {
        const rlimit memory{rlim_t(plan.memoryBytes), rlim_t(plan.memoryBytes)};
        setrlimit(RLIMIT_AS, &memory);
    }
    // Hard: the decoder lowers the soft limit for each picture and can never
    // lift it past this (the loader also watches the process's clock).
    if (plan.cpuSeconds > 0) {
        const rlimit time{rlim_t(plan.cpuSeconds), rlim_t(plan.cpuSeconds)};
        setrlimit(RLIMIT_CPU, &time);
    }
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    // A kernel without Landlock leaves the other walls (namespaces, seccomp,
    // limits); describeDecoderConfinement tells the user which hold.
    (void)landlock::restrictToReading(plan.readable, plan.readableCount);
    // Last, as Landlock names its paths through O_PATH descriptors.
    if (plan.filter && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, plan.filter) != 0) {
        const int error = errno;
        [[maybe_unused]] const ssize_t told = write(plan.errorPipe, &error, sizeof error);
        _exit(127);
    }
    execve(plan.program, plan.argv, plan.environment);
    const int error = errno;
    [[maybe_unused]] const ssize_t told = write(plan.errorPipe, &error, sizeof error);
    _exit(127);
}

// A process like fork's, in new namespaces when `flags` asks.
pid_t cloneProcess(unsigned long flags)
{
    return pid_t(syscall(SYS_clone, flags | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
}

// Held above the standard streams and the channel's number, so that setting
// those up in the child cannot overwrite them.
int raised(int fd)
{
    if (fd < 0)
        return -1;
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return high;
}

std::vector<std::string> keptEnvironment()
{
    std::vector<std::string> kept;
    for (const char* name : keptVariables)
        if (const char* value = std::getenv(name))
            kept.push_back(std::string(name) + "=" + value);
    return kept;
}

bool namespacesAllowed()
{
    const pid_t probe = cloneProcess(namespaceFlags);
    if (probe == 0)
        _exit(0);
    if (probe < 0)
        return false;
    while (waitpid(probe, nullptr, 0) < 0 && errno == EINTR) {
    }
    return true;
}

} // namespace

confinedStart startConfinedDecoder(const std::string& program, int socket, std::uint64_t memoryBytes,
                                   std::uint32_t cpuSeconds, bool keepStandardError)
{
    confinedStart started;
    std::vector<std::string> environment = keptEnvironment();
    std::vector<char*> environmentPointers;
    for (std::string& variable : environment)
        environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    std::vector<const char*> readable(std::begin(loadingPaths), std::end(loadingPaths));
    readable.push_back(program.c_str());

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        started.error = errno;
        return started;
    }
    const int devNull = raised(open("/dev/null", O_RDWR | O_CLOEXEC));
    const std::vector<sock_filter>& filter = loaderFilterProgram();
    const sock_fprog filterProgram{static_cast<unsigned short>(filter.size()), const_cast<sock_filter*>(filter.data())};
    const bool filtered = !filter.empty() && prctl(PR_GET_SECCOMP) >= 0;
    const childPlan plan{program.c_str(),
                         argv,
                         environmentPointers.data(),
                         raised(fcntl(socket, F_DUPFD_CLOEXEC, 0)),
                         devNull,
                         raised(errorPipe[1]),
                         keepStandardError,
                         memoryBytes,
                         cpuSeconds,
                         readable.data(),
                         int(readable.size()),
                         filtered ? &filterProgram : nullptr};
    pid_t process = cloneProcess(namespaceFlags);
    if (process < 0) // a kernel, or a container, that allows no new namespaces
        process = cloneProcess(0);
    if (process == 0)
        runChild(plan);
    const int cloneError = errno;
    close(plan.errorPipe);
    close(plan.socket);
    close(devNull);
    int execError = 0;
    ssize_t got;
    do
        got = read(errorPipe[0], &execError, sizeof execError);
    while (got < 0 && errno == EINTR);
    close(errorPipe[0]);
    if (process < 0 || got > 0) {
        started.error = process < 0 ? cloneError : execError;
        if (process > 0)
            while (waitpid(process, nullptr, 0) < 0 && errno == EINTR) {
            }
        return started;
    }
    started.process = process;
    return started;
}

std::uint32_t availableConfinement()
{
    static const std::uint32_t layers = [] {
        std::uint32_t offered = 0;
        if (prctl(PR_GET_SECCOMP) >= 0)
            offered |= decoderGreeting::seccomp;
        if (landlock::abiVersion() > 0)
            offered |= decoderGreeting::landlock;
        if (namespacesAllowed())
            offered |= decoderGreeting::namespaces;
        return offered;
    }();
    return layers;
}
