// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over between viewers of one file: the names, a request from one
// listener to another within this process, and a name another user took.
#include "testProcessGuard.h"
#include "view/handOver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TEST(handOver, namesDependOnUserAndPathOnly)
{
    // The name is built only from the user id and the path: the same pair gives the same name, and
    // changing either one changes it.
    const std::string name = handOverName(1000, "/home/a/art.txt");
    EXPECT_EQ(name, handOverName(1000, "/home/a/art.txt"));
    EXPECT_NE(name, handOverName(1001, "/home/a/art.txt"));
    EXPECT_NE(name, handOverName(1000, "/home/a/art2.txt"));
    EXPECT_EQ(name.rfind("tessarine-view-1000-", 0), 0u) << name;
    EXPECT_LT(name.size(), 100u) << "fits a socket address";
}

TEST(handOver, canonicalPathsResolveLinksAndDots)
{
    // Makes a fresh folder with mkdtemp, a file in it and a relative symlink to that file.
    std::string folderPattern = scratchPattern("tessarine-handover-");
    char* folder = folderPattern.data();
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/art.txt", link = std::string(folder) + "/link.txt";
    std::FILE* made = std::fopen(file.c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    ASSERT_EQ(symlink("art.txt", link.c_str()), 0);
    EXPECT_EQ(canonicalPathOf(link), canonicalPathOf(file));
    EXPECT_EQ(canonicalPathOf(std::string(folder) + "/./art.txt"), canonicalPathOf(file));
    // A path that does not exist comes back unchanged rather than empty.
    EXPECT_EQ(canonicalPathOf(std::string(folder) + "/missing"), std::string(folder) + "/missing");
    std::remove(link.c_str());
    std::remove(file.c_str());
    rmdir(folder);
}

TEST(handOver, aSecondViewerHandsOverToTheFirst)
{
    // The process id in the path gives each test run its own name, so runs side by side do not
    // meet.
    const std::string name = handOverName(getuid(), "/test/hand-over/" + std::to_string(getpid()));
    EXPECT_FALSE(handOverTo(name)) << "nobody listens yet";
    handOverListener first;
    ASSERT_TRUE(first.listen(name));
    // takeRequest does not block; with nothing pending it returns false.
    EXPECT_FALSE(first.takeRequest()) << "no request waits: it returns at once";
    handOverListener second;
    EXPECT_FALSE(second.listen(name)) << "one listener per name";

    bool answered = false;
    // handOverTo waits for the listener's answer, so it runs on its own thread while this thread
    // offers the listener up to 500 chances, 10 ms apart, to take the request.
    std::thread asking([&] { answered = handOverTo(name); });
    bool taken = false;
    for (int tries = 0; tries < 500 && !taken; ++tries) {
        taken = first.takeRequest();
        if (!taken)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The thread writes answered, so it is joined before answered is read.
    asking.join();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(answered);
}

// Another user takes the name first and answers as a viewer would: the
// connecting viewer does not believe it, and shows the file itself.
TEST(handOver, aNameTakenByAnotherUserIsNotHandedTo)
{
    // Only root can change to the nobody user, 65534, to hold the name as someone else.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    const std::string name = handOverName(getuid(), "/test/squatted/" + std::to_string(getpid()));
    int ready[2];
    // The child writes one byte to the pipe once it has bound the name. Without this, the parent's
    // handOverTo could fail only because nobody was listening yet.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t squatter = fork();
    if (squatter == 0) {
        close(ready[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Value-initialisation leaves sun_path[0] as 0, which puts the name in the abstract
        // namespace. The length covers the leading NUL and the name, with no terminator.
        name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0)
            _exit(1);
        (void)!write(ready[1], "l", 1);
        // The child answers every connection with "ok\n" and never ends by itself; the parent
        // kills it with SIGKILL and reaps it.
        for (;;) {
            const int connection = accept(fd, nullptr, nullptr);
            (void)!write(connection, "ok\n", 3);
            close(connection);
        }
    }
    close(ready[1]);
    char listening = 0;
    ASSERT_EQ(read(ready[0], &listening, 1), 1) << "the squatter could not take the name";
    close(ready[0]);
    // The name is held by a different user, so the hand-over fails even though an answer arrives.
    EXPECT_FALSE(handOverTo(name));
    handOverListener own;
    EXPECT_FALSE(own.listen(name)) << "the name stays taken; the viewer shows the file without listening";
    kill(squatter, SIGKILL);
    waitpid(squatter, nullptr, 0);
}

namespace {

// A child that connects to `name` as `user` (taking that identity when it is
// not this process's), sends `bytes` and waits for the listener to close.
pid_t startSender(uid_t user, const std::string& name, const std::string& bytes)
{
    // The parent returns the child's pid; the child goes on to act as the sender.
    const pid_t child = fork();
    if (child != 0)
        return child;
    // The group is changed first, because once the user id is dropped the process can no longer
    // change its group. Exit codes 2 and 3 mark the stage that failed.
    if (user != getuid() && (setgid(user) != 0 || setuid(user) != 0))
        _exit(2);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Clips the name to the room left after the leading NUL.
    const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length); // the abstract namespace
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address),
                          socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length)) != 0)
        _exit(3);
    // A listener that refuses the sender may close before it writes.
    signal(SIGPIPE, SIG_IGN);
    if (!bytes.empty())
        (void)!write(fd, bytes.data(), bytes.size());
    // Reads until end of file, so the child exits only after the listener has closed the
    // connection.
    char answered[8];
    while (read(fd, answered, sizeof answered) > 0) {
    }
    _exit(0);
}

} // namespace

// The listener takes a request only from its own user, and only the request's
// own bytes: anyone may connect to a name in the abstract namespace.
TEST(handOver, onlyThisUsersOwnRequestIsTaken)
{
    const std::string name = handOverName(getuid(), "/test/hand-over-senders/" + std::to_string(getpid()));
    handOverListener listener;
    ASSERT_TRUE(listener.listen(name));
    // The nobody user's id, as used by the squatter test above.
    const uid_t nobody = 65534;
    const struct {
        const char* label;
        uid_t user;
        std::string bytes;
        bool taken;
    } cases[] = {
        {"the request", getuid(), "show\n", true},
        {"other bytes", getuid(), "shut\n", false},
        {"the request cut short", getuid(), "show", false},
        {"nothing", getuid(), "", false},
        {"the request from another user", nobody, "show\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Without root there is no second identity to send as, so that case is reported and
        // skipped.
        if (c.user != getuid() && getuid() != 0) {
            std::printf("not run as root: no second user to send as\n");
            continue;
        }
        const pid_t sender = startSender(c.user, name, c.bytes);
        ASSERT_GT(sender, 0);
        // Waits up to 10 s for the connection to be pending, because takeRequest returns at once
        // if nothing is there.
        pollfd waiting{listener.descriptor(), POLLIN, 0};
        ASSERT_EQ(poll(&waiting, 1, 10000), 1) << "the sender never connected";
        EXPECT_EQ(listener.takeRequest(), c.taken);
        int status = 0;
        // Reaps the sender and requires exit 0, meaning it connected, wrote and saw the connection
        // close.
        ASSERT_EQ(waitpid(sender, &status, 0), sender);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the sender failed: " << status;
    }
}
