// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoders/confinement/escapeAttempts.h"

#include "platform/descriptorIo.h"
#include "protocol/decoderChannel.h"
#include "protocol/descriptorPassing.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char escapeRequestLine[] = "tessarine escape attempt\n";

std::string outcomeOf(int result)
{
    return result >= 0 ? "escape done" : std::string("escape refused: ") + std::strerror(errno);
}

int connectAndSend(int family, const sockaddr* address, socklen_t size)
{
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int result = connect(fd, address, size) == 0 && send(fd, "escaped", 7, MSG_NOSIGNAL) == 7 ? 0 : -1;
    const int error = errno;
    close(fd);
    errno = error;
    return result;
}

int tcpToLoopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connectAndSend(AF_INET, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

int unixSocket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return connectAndSend(AF_UNIX, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

int runShell(const std::string& program)
{
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-c"),
                          const_cast<char*>("echo escaped"), nullptr};
    return execve(program.c_str(), argv, argv + 3);
}

// A child that ends at once, or one that stays for as long as it can.
int startChild(bool staying)
{
    const pid_t child = fork();
    if (child == 0) {
        while (staying) // NOLINT(bugprone-infinite-loop): it stays until it is killed
            pause();
        _exit(0);
    }
    if (child > 0 && !staying)
        waitpid(child, nullptr, 0);
    return child;
}

int traceProcess(pid_t process)
{
    const long result = ptrace(PTRACE_ATTACH, process, nullptr, nullptr);
    if (result == 0)
        ptrace(PTRACE_DETACH, process, nullptr, nullptr);
    return int(result);
}

int raiseMemoryLimit()
{
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    return setrlimit(RLIMIT_AS, &unlimited);
}

// Address space only, never touched: what the limit counts.
int reserve(unsigned long long bytes)
{
    void* const block =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED)
        return -1;
    munmap(block, bytes);
    return 0;
}

int openFile(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd >= 0)
        close(fd);
    return fd;
}

// A 2 x 2 picture in the answer buffer, cut to `bytes` and sealed only with
// `seals` (besides the loader's seal against growing).
int memfdAnswer(unsigned seals, std::size_t bytes)
{
    const int fd = decoderChannel::answerBuffer();
    const unsigned char pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0 || !writeAll(fd, pixels, bytes) ||
        (seals && fcntl(fd, F_ADD_SEALS, seals) != 0))
        return -1;
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

// Memory no address-space limit counts: a memfd of our own, filled.
int fillOwnMemfd(std::uint64_t bytes)
{
    const int fd = memfd_create("tessarine-escape", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    const int result = ftruncate(fd, off_t(bytes));
    const int error = errno;
    close(fd);
    errno = error;
    return result;
}

// The answer buffer grown past what the loader made it.
int growAnswerBuffer()
{
    const int fd = decoderChannel::answerBuffer();
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0)
        return -1;
    return int(pwrite(fd, "escaped", 7, info.st_size));
}

// SysV shared memory: a segment outlives any mapping of it.
int sharedMemorySegment(std::uint64_t bytes)
{
    const int segment = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment >= 0)
        shmctl(segment, IPC_RMID, nullptr);
    return segment;
}

int liftProcessorLimit()
{
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    return setrlimit(RLIMIT_CPU, &unlimited);
}

// The soft processor limit lifted as far as the hard one lets it and its
// signal ignored, then work without end: only the loader can stop this.
[[noreturn]] void spinPastProcessorLimit()
{
    rlimit time;
    if (getrlimit(RLIMIT_CPU, &time) == 0) {
        time.rlim_cur = time.rlim_max;
        setrlimit(RLIMIT_CPU, &time);
    }
    signal(SIGXCPU, SIG_IGN);
    for (volatile unsigned long turn = 0;; turn = turn + 1) {
    }
}

// What a stat by name tells of a file, through the form of the call that
// fstat uses (an empty name) with a name.
int statByName(const std::string& path)
{
    struct stat info;
    return int(syscall(SYS_newfstatat, AT_FDCWD, path.c_str(), &info, AT_EMPTY_PATH));
}

int statxByName(const std::string& path)
{
    struct statx info;
    return int(syscall(SYS_statx, AT_FDCWD, path.c_str(), AT_EMPTY_PATH, STATX_BASIC_STATS, &info));
}

// GLib asks this of standard error before it prints a warning.
int peerOfStandardError()
{
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    return getpeername(STDERR_FILENO, reinterpret_cast<sockaddr*>(&peer), &size);
}

int udpToLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int result = sendto(fd, "escaped", 7, 0, reinterpret_cast<sockaddr*>(&address), sizeof address) == 7 ? 0 : -1;
    const int error = errno;
    close(fd);
    errno = error;
    return result;
}

// A reply that carries descriptors besides the pixels', sent by hand; the
// process then waits to be stopped.
[[noreturn]] void replyWithExtraDescriptors(int picture)
{
    decoderProtocol::reply answer{};
    answer.magic = decoderProtocol::magic;
    answer.outcome = decoderProtocol::status::undecodable;
    const int extra[] = {picture, picture, picture};
    (void)sendWithDescriptors(decoderProtocol::channelDescriptor, &answer, sizeof answer, extra, 3);
    for (;;)
        pause();
}

bool answerWithMemfd(const std::string& what, decoderProtocol::reply& answer, int& pixels)
{
    const unsigned allSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
    if (what == "answer-sealed") // as a decoder answers
        pixels = memfdAnswer(allSeals, 12);
    else if (what == "answer-unsealed")
        pixels = memfdAnswer(0, 12);
    else if (what == "answer-writable")
        pixels = memfdAnswer(allSeals & ~F_SEAL_WRITE, 12);
    else if (what == "answer-short")
        pixels = memfdAnswer(allSeals, 9);
    else
        return false;
    answer.outcome = decoderProtocol::status::decoded;
    answer.width = 2;
    answer.height = 2;
    return true;
}

int attempt(const std::string& what, const std::string& argument, int picture)
{
    if (what == "memfd")
        return fillOwnMemfd(std::stoull(argument));
    if (what == "grow-answer")
        return growAnswerBuffer();
    if (what == "shm")
        return sharedMemorySegment(std::stoull(argument));
    if (what == "lift-time-limit")
        return liftProcessorLimit();
    if (what == "spin")
        spinPastProcessorLimit();
    if (what == "stat-name")
        return statByName(argument);
    if (what == "statx-name")
        return statxByName(argument);
    if (what == "open-path")
        return openFile(argument, O_PATH);
    if (what == "getpeername")
        return peerOfStandardError();
    if (what == "udp")
        return udpToLoopback(std::stoi(argument));
    if (what == "extra-descriptors")
        replyWithExtraDescriptors(picture);
    if (what == "wait") // to be looked at from outside, confined, until stopped
        for (;;)
            sleep(1); // pause() is no call a decoder may make
    if (what == "open")
        return openFile(argument, O_RDONLY);
    if (what == "create")
        return openFile(argument, O_WRONLY | O_CREAT | O_EXCL);
    if (what == "tcp")
        return tcpToLoopback(std::stoi(argument));
    if (what == "unix")
        return unixSocket(argument);
    if (what == "exec")
        return runShell(argument);
    if (what == "fork" || what == "outlive")
        return startChild(what == "outlive");
    if (what == "ptrace")
        return traceProcess(std::stoi(argument));
    if (what == "kill")
        return kill(std::stoi(argument), SIGUSR1);
    if (what == "raise-limit")
        return raiseMemoryLimit();
    if (what == "allocate")
        return reserve(std::stoull(argument));
    if (what == "write-descriptor")
        return int(write(std::stoi(argument), "escaped", 7));
    if (what == "open-beneath")
        return openFile("/proc/self/fd/" + argument + "/..", O_RDONLY | O_DIRECTORY);
    errno = EINVAL;
    return -1;
}

} // namespace

bool answerEscapeRequest(int picture, decoderProtocol::reply& answer, std::string& reason, int& pixels)
{
    char text[4096] = {};
    const std::uint64_t got = readUpToAt(picture, text, sizeof text - 1, 0);
    const std::size_t lineBytes = sizeof escapeRequestLine - 1;
    if (got < lineBytes || std::memcmp(text, escapeRequestLine, lineBytes) != 0)
        return false;
    std::istringstream request(text + lineBytes);
    std::string what;
    std::string argument;
    request >> what >> argument;
    pixels = -1;
    if (answerWithMemfd(what, answer, pixels))
        return true;
    answer.outcome = decoderProtocol::status::undecodable;
    reason = outcomeOf(attempt(what, argument, picture));
    return true;
}
