// SPDX-License-Identifier: GPL-3.0-or-later
// Each layer of a decoder's confinement on its own. The escapes table
// (decoderConfinementTest) passes as long as any one layer refuses an act;
// these look at which layer answered, so that a layer lost while the others
// still hold fails here.

#include "testProcessGuard.h"
#include "loader/confinedStart.h"
#include "loader/pixelLoader.h"
#include "protocol/decoderChannel.h"
#include "protocol/decoderGreeting.h"

#include <gtest/gtest.h>

#include "loadStatusPrinting.h"
#include "ownProcesses.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class confinementLayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string namePattern = scratchPattern("confinementLayers");
        folder = mkdtemp(namePattern.data());
        fullDecoder = std::getenv("TESSARINE_DECODER");
        gridDecoder = std::getenv("TESSARINE_GRID_DECODER");
    }

    void TearDown() override
    {
        setenv("TESSARINE_DECODER", fullDecoder.c_str(), 1);
        setenv("TESSARINE_GRID_DECODER", gridDecoder.c_str(), 1);
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    // The escape request `request` put to the decoders' test build (the grid
    // one when `grid`), or to `decoder` in its place.
    pixelLoad attempt(const std::string& request, bool grid, const std::string& decoder = "")
    {
        const std::string picture = folder + "/request.png";
        std::ofstream(picture, std::ios::binary | std::ios::trunc) << "tessarine escape attempt\n" << request << "\n";
        setenv("TESSARINE_DECODER", decoder.empty() ? TESSARINE_ESCAPE_DECODER_PATH : decoder.c_str(), 1);
        setenv("TESSARINE_GRID_DECODER", TESSARINE_ESCAPE_GRID_DECODER_PATH, 1);
        pixelLoader loader(loadLimits{std::uint64_t(1) << 20, 20});
        return loader.load(wxString::FromUTF8(picture), grid ? gridRequest{8, 6} : gridRequest());
    }

    std::string folder;
    std::string fullDecoder;
    std::string gridDecoder;
};

// How an attempt ended: "killed" by the system-call filter, else the error
// it was refused with.
std::string answerTo(const pixelLoad& result)
{
    if (result.status == loaderCase::decoderStopped && result.error == SIGSYS)
        return "killed";
    const std::string refused = "escape refused: ";
    if (result.status == decoderVerdict::undecodable && result.reason.rfind(refused, 0) == 0)
        return result.reason.substr(refused.size());
    return "neither killed nor refused: " + result.reason;
}

// The decoder's filter kills where the loader's only refuses, and refuses
// with EPERM where Landlock would with EACCES; and only the decoder's own
// Landlock keeps out what the loader's leaves readable for loading.
TEST_F(confinementLayerTest, eachActIsAnsweredByTheLayerMeantToAnswerIt)
{
    const std::uint32_t layers = availableConfinement();
    if (!(layers & decoderGreeting::seccomp) || !(layers & decoderGreeting::landlock))
        GTEST_SKIP() << "this kernel lacks seccomp or Landlock";
    const std::string byFilter = std::strerror(EPERM);
    const std::string byLandlock = std::strerror(EACCES);
    const struct {
        const char* name;
        const char* request;
        std::string answer;
    } cases[] = {
        // The loader's filter refuses a process with EPERM; the decoder's
        // allows threads only.
        {"start a process", "fork", "killed"},
        {"make a socket", "udp 9", "killed"},
        // Landlock would refuse it too, but the filter comes first.
        {"create a file among the fonts", "create /usr/share/fonts/tessarine-escape", byFilter},
        // Readable while the program loads, not while it decodes.
        {"read what only loading needs", "open /etc/ld.so.cache", byLandlock},
        // GLib asks before a warning; the answer must not kill the decoder.
        {"ask for standard error's peer", "getpeername", byFilter},
    };
    for (const bool grid : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(grid ? "grid decoder: " : "full decoder: ") + c.name);
            EXPECT_EQ(answerTo(attempt(c.request, grid)), c.answer);
        }
}

std::map<std::string, std::string> namespacesIn(const std::string& text)
{
    std::map<std::string, std::string> found;
    std::istringstream lines(text);
    for (std::string kind, name; lines >> kind >> name;)
        found[kind] = name;
    return found;
}

std::string ownNamespace(const std::string& kind)
{
    char target[128] = {};
    const ssize_t got = readlink(("/proc/self/ns/" + kind).c_str(), target, sizeof target - 1);
    return got > 0 ? target : "";
}

// The namespaces a decoder runs in, read by a stand-in inside it: none of
// them the loader's.
TEST_F(confinementLayerTest, aDecoderRunsInNamespacesOfItsOwn)
{
    if (!(availableConfinement() & decoderGreeting::namespaces))
        GTEST_SKIP() << "no new namespaces here";
    const std::string standIn = folder + "/reportsNamespaces";
    ASSERT_EQ(symlink(TESSARINE_STAND_IN_PATH, standIn.c_str()), 0);
    const pixelLoad result = attempt("", false, standIn);
    ASSERT_EQ(result.status, decoderVerdict::undecodable) << result.reason;
    const std::map<std::string, std::string> found = namespacesIn(result.reason);
    for (const char* kind : {"user", "net", "pid", "ipc", "mnt"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(found.count(kind), 1u) << result.reason;
        EXPECT_NE(found.at(kind), "unknown");
        EXPECT_NE(found.at(kind), ownNamespace(kind));
    }
}

// A line of a /proc file, from its first field on ("Seccomp:" and its value,
// "Max cpu time" and its limits); empty when it is not there.
std::string procLine(pid_t process, const char* file, const std::string& start)
{
    std::ifstream text("/proc/" + std::to_string(process) + "/" + file);
    for (std::string line; std::getline(text, line);)
        if (line.rfind(start, 0) == 0)
            return line.substr(start.size());
    return "";
}

std::vector<std::string> fieldsOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> fields;
    for (std::string field; in >> field;)
        fields.push_back(field);
    return fields;
}

// What the kernel says of a decoder at work on a picture, looked at from
// here: both stages' filters, no capabilities and no new privileges, and the
// loader's hard limits.
TEST_F(confinementLayerTest, aWorkingDecoderRunsUnderBothFiltersNoCapabilitiesAndHardLimits)
{
    if (!(availableConfinement() & decoderGreeting::seccomp))
        GTEST_SKIP() << "this kernel has no seccomp";
    std::thread load([this] { (void)attempt("wait", false); });
    pid_t decoder = -1;
    // Until the decoder has entered its own stage, or long past the time that takes.
    for (int tries = 0; tries < 500; ++tries) {
        const std::vector<pid_t> found = ownDescendantsRunning(TESSARINE_ESCAPE_DECODER_PATH);
        decoder = found.empty() ? -1 : found.front();
        if (decoder > 0 && fieldsOf(procLine(decoder, "status", "Seccomp_filters:")) == std::vector<std::string>{"2"})
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string status[][2] = {{"Seccomp:", "2"},
                                     {"Seccomp_filters:", "2"},
                                     {"NoNewPrivs:", "1"},
                                     {"CapEff:", "0000000000000000"},
                                     {"CapPrm:", "0000000000000000"}};
    const std::vector<std::string> core = fieldsOf(procLine(decoder, "limits", "Max core file size"));
    const std::vector<std::string> cpu = fieldsOf(procLine(decoder, "limits", "Max cpu time"));
    const std::vector<std::string> memory = fieldsOf(procLine(decoder, "limits", "Max address space"));
    std::vector<std::string> seen;
    for (const auto& field : status) {
        const std::vector<std::string> value = fieldsOf(procLine(decoder, "status", field[0]));
        seen.push_back(value.empty() ? "missing" : value.front());
    }
    if (decoder > 0)
        kill(decoder, SIGKILL);
    load.join();
    ASSERT_GT(decoder, 0) << "no decoder was seen";
    for (std::size_t at = 0; at < seen.size(); ++at)
        EXPECT_EQ(seen[at], status[at][1]) << status[at][0];
    ASSERT_EQ(core.size(), 3u);
    EXPECT_EQ(core[0], "0");
    EXPECT_EQ(core[1], "0");
    ASSERT_EQ(cpu.size(), 3u);
    EXPECT_NE(cpu[1], "unlimited") << "no hard limit on processor time";
    const std::uint64_t memoryLimit = decoderChannel::memoryLimitFor(std::uint64_t(1) << 20);
    ASSERT_EQ(memory.size(), 3u);
    if (memoryLimit > 0) {
        EXPECT_EQ(memory[1], std::to_string(memoryLimit)) << "the hard address-space limit";
    }
}

// A program that cannot be started is reported as such, with the reason,
// however far the child got: the error pipe stays open until the exec.
TEST_F(confinementLayerTest, aProgramThatCannotStartIsReportedWithItsError)
{
    const std::string notAProgram = folder + "/notAProgram";
    std::ofstream(notAProgram) << "plain text\n";
    const struct {
        std::string program;
        int error;
    } cases[] = {{folder + "/missing", ENOENT}, {notAProgram, EACCES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const confinedStart started = startConfinedDecoder(c.program, ends[1], 0, 0, false);
        close(ends[0]);
        close(ends[1]);
        if (started.process > 0) {
            kill(started.process, SIGKILL);
            waitpid(started.process, nullptr, 0);
        }
        EXPECT_EQ(started.process, -1);
        EXPECT_EQ(started.error, c.error);
    }
}

} // namespace
