// SPDX-License-Identifier: GPL-3.0-or-later
// Landlock on its own, in a child with no other layer: what it leaves to a
// process and what it takes away, so that a rule lost shows even where the
// decoders' filters would refuse the same act.

#include "testProcessGuard.h"
#include "platform/landlock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds a loopback IPv4 address with the port and address in network byte order; port 0 lets bind
// take any free port, so a refused bind can only come from the confinement.
sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The acts, each returning 0 or the errno it failed with.
int errorOf(int result) { return result < 0 ? errno : 0; }

// O_CLOEXEC keeps the descriptor out of anything the child might run, and mode 0600 counts only
// when O_CREAT makes a file. The errno is read before close, so close cannot overwrite it; a
// successful open still closes and reports 0.
int openFor(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
    const int error = errorOf(fd);
    if (fd >= 0)
        close(fd);
    return error;
}

// Makes one attempt on a fresh socket: bind or connect to loopback. If the socket itself cannot be
// made, that errno comes back, which no case expects. For example, tcp(port, false) connects to
// the fixture's listener, which accepts when unconfined.
int tcp(int port, bool bindOnly)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    const sockaddr_in address = loopback(port);
    const auto* name = reinterpret_cast<const sockaddr*>(&address);
    const int error = errorOf(bindOnly ? bind(fd, name, sizeof address) : connect(fd, name, sizeof address));
    close(fd);
    return error;
}

// Each test gets a scratch tree with a readable and an outside directory, each holding a file, and
// a live listener on loopback. Any refusal seen in the child then comes from Landlock, not from a
// missing file or port.
class landlockTest : public testing::Test {
protected:
    void SetUp() override
    {
        abi = landlock::abiVersion();
        if (abi == 0)
            GTEST_SKIP() << "this kernel has no Landlock";
        // mkdtemp fills in the pattern in place, so it needs this writable copy rather than a
        // literal.
        std::string namePattern = scratchPattern("landlock");
        root = mkdtemp(namePattern.data());
        readable = root + "/readable";
        outside = root + "/outside";
        mkdir(readable.c_str(), 0700);
        mkdir(outside.c_str(), 0700);
        std::ofstream(readable + "/file") << "inside\n";
        std::ofstream(outside + "/file") << "outside\n";
        // The listener binds port 0, and getsockname then reads which port the kernel gave it; the
        // connect case needs that port.
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof address;
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
        ASSERT_EQ(listen(listener, 4), 0);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }

    void TearDown() override
    {
        // TearDown also runs after a skip in SetUp; listener is still -1 and root empty then, so
        // nothing is closed or removed.
        if (listener >= 0)
            close(listener);
        if (!root.empty())
            std::system(("rm -rf '" + root + "'").c_str());
    }

    // The errno `act` ends with in a child confined to reading `readable`
    // (0 for done); the child is waited for.
    template <typename act>
    int inConfinedChild(act attempt)
    {
        // A Landlock restriction cannot be lifted from a process, so each act runs in its own
        // child. The test process stays free to set up and clean the next case.
        const pid_t child = fork();
        if (child == 0) {
            // landlock_restrict_self refuses a process without privileges unless no_new_privs is
            // set first.
            prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
            const char* const paths[] = {readable.c_str()};
            // No case expects 255, so a child that failed to confine itself fails the comparison
            // rather than passing unconfined.
            if (!landlock::restrictToReading(paths, 1))
                _exit(255);
            // The errno travels as the exit status; the expected ones (EACCES, EPERM) fit in its 0
            // to 255 range.
            _exit(attempt());
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal gives -1, which matches no case.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

public: // the cases' acts read them
    // These fields are public because the cases' plain functions read them through a const
    // landlockTest&.
    int abi = 0;
    std::string root;
    std::string readable;
    std::string outside;
    int listener = -1;
    int port = 0;
};

TEST_F(landlockTest, onlyReadingBeneathTheGivenPathsIsLeft)
{
    const struct {
        const char* name;
        int minimumAbi;
        // A plain function pointer, so only lambdas without captures fit; each lambda gets the
        // fixture as an argument instead.
        int (*act)(const landlockTest&);
        int error;
    } cases[] = {
        {"read beneath a readable path", 1,
         [](const landlockTest& t) { return openFor(t.readable + "/file", O_RDONLY); }, 0},
        {"read elsewhere", 1, [](const landlockTest& t) { return openFor(t.outside + "/file", O_RDONLY); }, EACCES},
        {"write beneath a readable path", 1,
         [](const landlockTest& t) { return openFor(t.readable + "/file", O_WRONLY); }, EACCES},
        {"create beneath a readable path", 1,
         [](const landlockTest& t) { return openFor(t.readable + "/new", O_WRONLY | O_CREAT); }, EACCES},
        {"connect over TCP", 4, [](const landlockTest& t) { return tcp(t.port, false); }, EACCES},
        {"bind a TCP port", 4, [](const landlockTest&) { return tcp(0, true); }, EACCES},
        {"signal a process outside", 6, [](const landlockTest&) { return errorOf(kill(getppid(), 0)); }, EPERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The TCP rules need ABI 4 and signal scoping needs ABI 6; on an older kernel those rows
        // are skipped, while the file rows from ABI 1 always run.
        if (abi < c.minimumAbi)
            continue;
        EXPECT_EQ(inConfinedChild([&] { return c.act(*this); }), c.error);
    }
}

} // namespace
