// SPDX-License-Identifier: GPL-3.0-or-later
// The decoders' system-call allow-list, in one place. A picture that takes a
// decoder over can still read the descriptors it was given, compute, allocate
// within its limit and answer on its socket; it cannot open a file, make a
// socket, start a process, trace or signal another one, or change its limits
// upward. A new format whose library needs another call adds it to the group
// it belongs to, with the reason.
#include "decoders/confinement/systemCallPolicy.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <linux/sched.h>
#include <sys/prctl.h>
#include <seccomp.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

// Reading and seeking the picture's descriptor, writing the pixels into the
// memfd the loader handed (no memfd of the decoder's own: memory that no
// address-space limit counts), the reply on the socket, and complaints on
// standard error.
const int descriptorCalls[] = {
    SCMP_SYS(read),    SCMP_SYS(pread64), SCMP_SYS(readv),    SCMP_SYS(preadv),    SCMP_SYS(write), SCMP_SYS(pwrite64),
    SCMP_SYS(writev),  SCMP_SYS(lseek),   SCMP_SYS(fstat),    SCMP_SYS(close),     SCMP_SYS(fcntl), SCMP_SYS(sendmsg),
    SCMP_SYS(recvmsg), SCMP_SYS(sendto),  SCMP_SYS(recvfrom), SCMP_SYS(ftruncate), SCMP_SYS(dup),   SCMP_SYS(fadvise64),
};

// Memory: the allocator, and the toolkit's and the codecs' buffers.
const int memoryCalls[] = {
    SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(madvise),
};

// Threads, clocks, randomness and the process's own signals and end. A
// library may start threads (clone with CLONE_THREAD, below); never a process.
const int runtimeCalls[] = {
    SCMP_SYS(futex),          SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres),    SCMP_SYS(gettimeofday),
    SCMP_SYS(time),           SCMP_SYS(nanosleep),     SCMP_SYS(clock_nanosleep), SCMP_SYS(sched_yield),
    SCMP_SYS(getrandom),      SCMP_SYS(getpid),        SCMP_SYS(gettid),          SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),  SCMP_SYS(sigaltstack),     SCMP_SYS(set_robust_list),
    SCMP_SYS(rseq),           SCMP_SYS(exit),          SCMP_SYS(exit_group),      SCMP_SYS(getrlimit),
};

// Calls the libraries make only to find things out, whose failure they take
// in their stride: they get EPERM instead of killing the decoder (open and
// openat, below, as well: the C library's sysconf reads /sys and /proc for
// the number of processors, and a codec may look for its settings); the
// affinity and sysinfo calls: processor and
// memory counts for sizing thread pools (the toolkit's image asks sysinfo);
// getpeername: GLib asks whether standard error is the journal's socket
// before it prints a warning.
const int probedCalls[] = {
#if !defined(TESSARINE_SANITIZE)
    SCMP_SYS(sched_getaffinity),
#endif
    SCMP_SYS(sysinfo),           SCMP_SYS(readlink), SCMP_SYS(uname), SCMP_SYS(getpeername),
};

// A memfd of the decoder's own would hold memory that no address-space
// limit counts; it answers in the loader's, which cannot grow.
const int ownMemfdCalls[] = {SCMP_SYS(memfd_create)};

// Whether a file may be read: cairo asks before it loads a font, and takes a
// refusal for a missing font. With Landlock they answer (they tell whether a
// file exists, nothing of what is in it); without, they get EPERM.
const int accessCalls[] = {SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2)};

// statx, which could name any file: the C library's fstat does not use it,
// and a library that tries it first falls back to fstat.
const int statxCalls[] = {SCMP_SYS(statx)};

// The C library starts a thread with clone3 first, whose flags sit in memory
// where a filter cannot look, and falls back to clone (allowed for threads
// only, below) when the kernel says it has no clone3; any other error fails
// the thread, and libheif's HEVC decoder then waits for it forever.
const int absentCalls[] = {SCMP_SYS(clone3)};

// The toolkit's file stream asks whether the picture's descriptor is a
// terminal before each read (TCGETS): it gets the answer a file gives.
const int terminalCalls[] = {SCMP_SYS(ioctl)};

#if defined(TESSARINE_SANITIZE)
// The sanitizer build only: AddressSanitizer checks whether memory can be
// read by writing it to a pipe of its own (pipe2), names the process in its
// reports (prctl), and LeakSanitizer stops the process's threads with a
// helper task that shares its memory (clone with CLONE_VM) and traces them
// (ptrace, wait4, getppid, getdents64). As a thread starts it asks for the
// thread's stack (pthread_getattr_np, which reads /proc/self/maps and asks
// sched_getaffinity) and stops the process when that fails.
const int sanitizerCalls[] = {
    SCMP_SYS(pipe2),
    SCMP_SYS(ptrace),
    SCMP_SYS(wait4),
    SCMP_SYS(prctl),
    SCMP_SYS(getppid),
    SCMP_SYS(getdents64),
    SCMP_SYS(sched_getaffinity),
};
#endif

// newfstatat takes a name, and a filter sees only its address: with
// AT_EMPTY_PATH and a name that is not empty it would tell of any file. So
// the call traps instead, and the handler makes it an fstat of the
// descriptor when the name is empty, a refusal otherwise; the name is read
// once, and the fstat it makes takes no name at all. Where the handler
// cannot be written (another processor), the flag alone is checked.
#if defined(__x86_64__) || defined(__aarch64__)
constexpr bool statTrapped = true;

// si_code of a SIGSYS raised by a filter (SYS_SECCOMP in the kernel's headers).
constexpr int seccompTrapCode = 1;

long systemCallArgument(const ucontext_t* context, int index)
{
#if defined(__x86_64__)
    static constexpr int registers[] = {REG_RDI, REG_RSI, REG_RDX, REG_R10};
    return long(context->uc_mcontext.gregs[registers[index]]);
#else
    return long(context->uc_mcontext.regs[index]);
#endif
}

void setSystemCallResult(ucontext_t* context, long result)
{
#if defined(__x86_64__)
    context->uc_mcontext.gregs[REG_RAX] = greg_t(result);
#else
    context->uc_mcontext.regs[0] = static_cast<decltype(context->uc_mcontext.regs[0])>(result);
#endif
}

extern "C" void statByDescriptorOnly(int, siginfo_t* info, void* untypedContext)
{
    const int savedErrno = errno;
    auto* context = static_cast<ucontext_t*>(untypedContext);
    long result = -ENOSYS;
    if (info->si_code == seccompTrapCode && info->si_syscall == SYS_newfstatat) {
        const long fd = systemCallArgument(context, 0);
        // The name's address as the caller passed it in a register.
        const auto* name =
            reinterpret_cast<const char*>(systemCallArgument(context, 1)); // NOLINT(performance-no-int-to-ptr)
        const long buffer = systemCallArgument(context, 2);
        const long flags = systemCallArgument(context, 3);
        result = -EPERM;
        if (name && name[0] == '\0' && (flags & AT_EMPTY_PATH)) {
            const long done = syscall(SYS_fstat, fd, buffer);
            result = done < 0 ? -errno : done;
        }
    }
    setSystemCallResult(context, result);
    errno = savedErrno;
}

bool trapStatByName()
{
    struct sigaction onTrap {};
    onTrap.sa_sigaction = statByDescriptorOnly;
    onTrap.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&onTrap.sa_mask);
    return sigaction(SIGSYS, &onTrap, nullptr) == 0;
}
#else
constexpr bool statTrapped = false;
bool trapStatByName()
{
    return false;
}
#endif

bool addFstatat(scmp_filter_ctx filter)
{
    if (statTrapped && trapStatByName())
        return seccomp_rule_add(filter, SCMP_ACT_TRAP, SCMP_SYS(newfstatat), 0) == 0;
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 1,
                            SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)) == 0;
}

template <std::size_t count>
bool addAll(scmp_filter_ctx filter, std::uint32_t action, const int (&calls)[count])
{
    for (const int call : calls)
        if (seccomp_rule_add(filter, action, call, 0) != 0)
            return false;
    return true;
}

// Calls allowed only in their harmless form.
bool addNarrowCalls(scmp_filter_ctx filter)
{
    const auto own = scmp_datum_t(getpid());
    return
        // fstat through fstatat on the descriptor itself, the C library's
        // way; see statByDescriptorOnly.
        addFstatat(filter) &&
        // The limits of this process only, lowered for each picture: the
        // loader's hard limit stands, and no capability is left to lift it.
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, SCMP_A0(SCMP_CMP_EQ, 0)) == 0 &&
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(setrlimit), 0) == 0 &&
        // abort() signals only this process.
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, own)) == 0 &&
        // A thread naming itself (GLib names the threads it starts: Pango's
        // font set-up for the text of an SVG).
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME)) == 0 &&
        // A thread, never a process.
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                         SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0;
}

// open and openat: to read only, and only where Landlock leaves nothing to
// read but the fonts, which Pango opens as it draws the text of an SVG (and,
// in the sanitizer build, /proc, whose memory map AddressSanitizer reads as
// a thread starts). Opening to write, or any open without Landlock, gets
// EPERM.
bool addOpening(scmp_filter_ctx filter, int call, unsigned flagsArgument, bool filesConfined)
{
    const auto flagsAre = [flagsArgument](scmp_datum_t mask, scmp_datum_t value) {
        return scmp_arg_cmp{flagsArgument, SCMP_CMP_MASKED_EQ, mask, value};
    };
    if (!filesConfined)
        return seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0) == 0;
    // A rule for every call would override the conditional ones, so each way
    // of writing has its own. O_PATH opens what Landlock does not guard (a
    // descriptor of any folder, to stat by): refused as well.
    const scmp_datum_t writing = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND | O_PATH;
    const struct {
        scmp_datum_t mask, value;
    } writes[] = {{O_ACCMODE, O_WRONLY}, {O_ACCMODE, O_RDWR},  {O_CREAT, O_CREAT},
                  {O_TRUNC, O_TRUNC},    {O_APPEND, O_APPEND}, {O_PATH, O_PATH}};
    for (const auto& write : writes)
        if (seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 1, flagsAre(write.mask, write.value)) != 0)
            return false;
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, flagsAre(writing, 0)) == 0;
}

bool addFileReading(scmp_filter_ctx filter, bool filesConfined)
{
    return addAll(filter, filesConfined ? SCMP_ACT_ALLOW : SCMP_ACT_ERRNO(EPERM), accessCalls) &&
           addOpening(filter, SCMP_SYS(open), 1, filesConfined) &&
           addOpening(filter, SCMP_SYS(openat), 2, filesConfined);
}

} // namespace

bool installSystemCallPolicy(bool filesConfined)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter)
        return false;
    bool built = addAll(filter, SCMP_ACT_ALLOW, descriptorCalls) && addAll(filter, SCMP_ACT_ALLOW, memoryCalls) &&
                 addAll(filter, SCMP_ACT_ALLOW, runtimeCalls) && addNarrowCalls(filter);
#if defined(TESSARINE_SANITIZE)
    built = built && addAll(filter, SCMP_ACT_ALLOW, sanitizerCalls) &&
            seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                             SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_VM, CLONE_VM)) == 0;
#endif
    built = built && addAll(filter, SCMP_ACT_ERRNO(EPERM), probedCalls) &&
            addAll(filter, SCMP_ACT_ERRNO(EPERM), ownMemfdCalls) &&
            addAll(filter, SCMP_ACT_ERRNO(ENOSYS), absentCalls) && addAll(filter, SCMP_ACT_ERRNO(ENOSYS), statxCalls) &&
            addAll(filter, SCMP_ACT_ERRNO(ENOTTY), terminalCalls) && addFileReading(filter, filesConfined);
    const bool installed = built && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return installed;
}
