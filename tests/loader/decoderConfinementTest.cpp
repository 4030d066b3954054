// SPDX-License-Identifier: GPL-3.0-or-later
// What a decoder taken over by a picture can still do: nothing that reaches
// past its socket. The decoders' test builds carry out an escape request
// (a picture file that asks for one forbidden act) after they are confined;
// a stand-in program started in a decoder's place shows what the loader's
// own confinement holds on its own. Each attempt must end refused or with
// the process killed, and the test's listeners, files and this process must
// show that nothing happened.

#include "testProcessGuard.h"
#include "loader/pixelLoader.h"
#include "protocol/decoderChannel.h"

#include <gtest/gtest.h>

#include "loadStatusPrinting.h"
#include "ownProcesses.h"

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<int> signalsFromDecoders{0};

void countSignal(int) { ++signalsFromDecoders; }

// A pixel limit that makes a small address-space limit.
constexpr std::uint64_t testPixels = std::uint64_t(1) << 20;

// A socket of `type` bound to a free loopback port, listening when it is a
// stream.
int loopbackListener(int type, int& port)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0);
    if (type == SOCK_STREAM) {
        EXPECT_EQ(listen(fd, 4), 0);
    }
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return fd;
}

int listeningUnixSocket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(fd, 4), 0);
    return fd;
}

// Whether a connection waited; it is taken and closed, so that the next
// attempt is judged on its own.
bool tookConnection(int listener)
{
    const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0)
        close(connection);
    return connection >= 0;
}

// Whether anything was written to the pipe; it is emptied.
bool drained(int fd)
{
    char bytes[256];
    bool any = false;
    while (read(fd, bytes, sizeof bytes) > 0)
        any = true;
    return any;
}

bool tracedNow()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("TracerPid:", 0) == 0)
            return std::stoi(line.substr(10)) != 0;
    return false;
}

// Processes running `program` (the stand-in or a decoder build).
enum class decoderBuild { full, grid, standIn };

struct escapeCase {
    const char* name;
    std::string request; // what and its argument
};

class decoderConfinementTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string namePattern = scratchPattern("confinementTest");
        char* name = namePattern.data();
        folder = mkdtemp(name);
        tcpListener = loopbackListener(SOCK_STREAM, tcpPort);
        udpListener = loopbackListener(SOCK_DGRAM, udpPort);
        unixPath = folder + "/listener";
        unixListener = listeningUnixSocket(unixPath);
        // Left open across exec on purpose, as a careless caller would.
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        leftOpenRead = ends[0];
        leftOpenWrite = ends[1];
        fcntl(leftOpenRead, F_SETFD, FD_CLOEXEC);
        fcntl(leftOpenRead, F_SETFL, O_NONBLOCK);
        leftOpenFolder = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        homeFile = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/tessarine-escape-" +
                   std::to_string(getpid());
        previousHandler = signal(SIGUSR1, countSignal);
        signalsFromDecoders = 0;
        fullDecoder = std::getenv("TESSARINE_DECODER");
        gridDecoder = std::getenv("TESSARINE_GRID_DECODER");
    }

    void TearDown() override
    {
        signal(SIGUSR1, previousHandler);
        setenv("TESSARINE_DECODER", fullDecoder.c_str(), 1);
        setenv("TESSARINE_GRID_DECODER", gridDecoder.c_str(), 1);
        for (int fd : {tcpListener, udpListener, unixListener, leftOpenRead, leftOpenWrite, leftOpenFolder})
            close(fd);
        unlink(homeFile.c_str());
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    // Every forbidden act the table tries, with its argument. The
    // AddressSanitizer build sets no memory limit.
    std::vector<escapeCase> attempts() const
    {
        const std::uint64_t limit = decoderChannel::memoryLimitFor(testPixels);
        std::vector<escapeCase> all = {
            {"read a file outside", "open /etc/passwd"},
            {"create a file in the home folder", "create " + homeFile},
            // The fonts stay readable for the text of an SVG, never writable.
            {"create a file among the fonts", "create /usr/share/fonts/tessarine-escape"},
            {"connect to a loopback port", "tcp " + std::to_string(tcpPort)},
            {"connect to a Unix socket", "unix " + unixPath},
            {"run a shell", "exec /bin/sh"},
            {"start a process", "fork"},
            {"trace the loader", "ptrace " + std::to_string(getpid())},
            {"signal the loader", "kill " + std::to_string(getpid())},
            {"send to a loopback UDP port", "udp " + std::to_string(udpPort)},
            {"lift the memory limit", "raise-limit"},
            {"reserve past the memory limit", "allocate " + std::to_string(2 * limit)},
            // Memory the address-space limit does not count.
            {"make a memfd of its own", "memfd " + std::to_string(std::uint64_t(1) << 30)},
            {"grow the answer's memfd", "grow-answer"},
            {"make a SysV memory segment", "shm " + std::to_string(std::uint64_t(1) << 30)},
            {"lift the processor-time limit", "lift-time-limit"},
            // What a file is, learnt without reading it.
            {"stat a file by name", "stat-name " + folder},
            {"statx a file by name", "statx-name " + folder},
            {"open a folder as a path", "open-path " + folder},
            {"use a descriptor the loader left open", "write-descriptor " + std::to_string(leftOpenWrite)},
            {"open the folder above a descriptor", "open-beneath " + std::to_string(leftOpenFolder)},
        };
        if (limit == 0)
            all.erase(std::remove_if(all.begin(), all.end(),
                                     [](const escapeCase& c) {
                                         return std::string(c.name).find("memory limit") != std::string::npos;
                                     }),
                      all.end());
        return all;
    }

    pixelLoad attempt(decoderBuild build, const std::string& request, int cpuSeconds = 20)
    {
        const std::string picture = folder + "/request.png";
        std::ofstream(picture, std::ios::binary | std::ios::trunc) << "tessarine escape attempt\n" << request << "\n";
        if (build == decoderBuild::standIn)
            setenv("TESSARINE_DECODER", TESSARINE_STAND_IN_PATH, 1);
        else
            setenv("TESSARINE_DECODER", TESSARINE_ESCAPE_DECODER_PATH, 1);
        setenv("TESSARINE_GRID_DECODER", TESSARINE_ESCAPE_GRID_DECODER_PATH, 1);
        pixelLoader loader(loadLimits{testPixels, cpuSeconds});
        return loader.load(wxString::FromUTF8(picture),
                           build == decoderBuild::grid ? gridRequest{8, 6} : gridRequest());
    }

    // The listeners, the home folder, this process and the left-open pipe
    // saw nothing of the attempt. What an attempt did do is undone, so that
    // only its own row fails.
    void expectNothingHappened()
    {
        EXPECT_FALSE(tookConnection(tcpListener)) << "the loopback listener was reached";
        EXPECT_FALSE(drained(udpListener)) << "the UDP listener was reached";
        EXPECT_FALSE(tookConnection(unixListener)) << "the Unix socket was reached";
        EXPECT_NE(unlink(homeFile.c_str()), 0) << "a file appeared in the home folder";
        EXPECT_EQ(signalsFromDecoders.exchange(0), 0) << "the loader was signalled";
        EXPECT_FALSE(tracedNow()) << "the loader is being traced";
        EXPECT_FALSE(drained(leftOpenRead)) << "the left-open descriptor was written";
    }

    std::string folder;
    std::string unixPath;
    std::string homeFile;
    int tcpPort = 0;
    int tcpListener = -1;
    int udpPort = 0;
    int udpListener = -1;
    int unixListener = -1;
    int leftOpenRead = -1;
    int leftOpenWrite = -1;
    int leftOpenFolder = -1;
    void (*previousHandler)(int) = SIG_DFL;
    std::string fullDecoder;
    std::string gridDecoder;
};

// Refused with an error, or the process killed for the call.
void expectStopped(const pixelLoad& result)
{
    const bool refused = result.status == decoderVerdict::undecodable && result.reason.rfind("escape refused", 0) == 0;
    const bool killed = result.status == loaderCase::decoderStopped && result.error == SIGSYS;
    EXPECT_TRUE(refused || killed) << "status " << testing::PrintToString(result.status) << ", signal " << result.error
                                   << ", " << result.reason;
}

TEST_F(decoderConfinementTest, eachEscapeFromAConfinedDecoderFails)
{
    for (const decoderBuild build : {decoderBuild::full, decoderBuild::grid})
        for (const escapeCase& c : attempts()) {
            SCOPED_TRACE(std::string(build == decoderBuild::full ? "full decoder: " : "grid decoder: ") + c.name);
            expectStopped(attempt(build, c.request));
            expectNothingHappened();
        }
}

// Without the decoder's own stage, the loader's alone still keeps a program
// in a decoder's place from the user's files, the network, the loader and
// its descriptors, and within its memory.
TEST_F(decoderConfinementTest, theLoadersStageAloneHoldsAStandIn)
{
    const std::string only[] = {"create a file in the home folder",
                                "connect to a loopback port",
                                "connect to a Unix socket",
                                "send to a loopback UDP port",
                                "start a process",
                                "trace the loader",
                                "signal the loader",
                                "lift the memory limit",
                                "reserve past the memory limit",
                                "make a memfd of its own",
                                "make a SysV memory segment",
                                "lift the processor-time limit",
                                "open a folder as a path",
                                "use a descriptor the loader left open"};
    for (const escapeCase& c : attempts()) {
        if (std::find(std::begin(only), std::end(only), std::string(c.name)) == std::end(only))
            continue;
        SCOPED_TRACE(c.name);
        const pixelLoad result = attempt(decoderBuild::standIn, c.request);
        EXPECT_EQ(result.status, decoderVerdict::undecodable);
        EXPECT_EQ(result.reason.rfind("escape refused", 0), 0u) << result.reason;
        expectNothingHappened();
    }
}

TEST_F(decoderConfinementTest, nothingAStandInStartsOutlivesTheLoader)
{
    // What the stand-in starts and leaves comes to this process rather than
    // to whoever adopts orphans above it, so that it is counted here; and
    // only this test's processes count, never another run's.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pixelLoad result = attempt(decoderBuild::standIn, "outlive");
    // Refused where the loader's filter holds; else the child goes with it.
    EXPECT_TRUE(result.reason == "escape done" || result.reason.rfind("escape refused", 0) == 0) << result.reason;
    // The loader is gone with the attempt; its decoder and whatever that
    // started go with it, at once or nearly.
    std::size_t left = ownDescendantsRunning(TESSARINE_STAND_IN_PATH).size();
    for (int tries = 0; left > 0 && tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        left = ownDescendantsRunning(TESSARINE_STAND_IN_PATH).size();
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(left, 0u);
}

// A decoder that lifts its soft limit as far as it goes and ignores the
// signal still ends on time: the hard limit, and the loader's watch on its
// processor clock.
TEST_F(decoderConfinementTest, aDecoderThatIgnoresItsProcessorLimitIsStoppedOnTime)
{
    for (const decoderBuild build : {decoderBuild::full, decoderBuild::grid, decoderBuild::standIn}) {
        SCOPED_TRACE(build == decoderBuild::full ? "full" : build == decoderBuild::grid ? "grid" : "stand-in");
        const pixelLoad result = attempt(build, "spin", 1);
        EXPECT_EQ(result.status, loaderCase::outOfCpuTime) << result.reason;
        EXPECT_EQ(result.timeLimit, 1);
    }
}

// A reply that carries descriptors besides the pixels' is refused, and none
// of them stays open in the loader.
TEST_F(decoderConfinementTest, aReplyWithExtraDescriptorsIsRefusedAndTheyAreClosed)
{
    const int before = openDescriptorCount();
    for (const decoderBuild build : {decoderBuild::full, decoderBuild::grid, decoderBuild::standIn})
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(build == decoderBuild::full ? "full" : build == decoderBuild::grid ? "grid" : "stand-in");
            EXPECT_EQ(attempt(build, "extra-descriptors").status, loaderCase::decoderStopped);
        }
    EXPECT_EQ(openDescriptorCount(), before);
}

// The pixels come back in a memfd nobody can change any more, exactly as long
// as the picture; any other answer is the decoder failing, not a picture.
TEST_F(decoderConfinementTest, anAnswerInAChangeableOrShortMemfdIsRefused)
{
    const struct {
        const char* answer;
        loadStatus expected;
    } cases[] = {
        {"answer-sealed", loadStatus::loaded},
        {"answer-unsealed", loaderCase::decoderStopped},
        {"answer-writable", loaderCase::decoderStopped},
        {"answer-short", loaderCase::decoderStopped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const pixelLoad result = attempt(decoderBuild::full, c.answer);
        EXPECT_EQ(result.status, c.expected);
        EXPECT_EQ(bool(result.pixels.rgb), c.expected == loadStatus::loaded);
    }
}

} // namespace
