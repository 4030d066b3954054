// The hand-over between viewers of one file: the names, a request from one
// listener to another within this process, and a name another user took.
#include "testProcessGuard.h"
#include "view/handOver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TEST(handOver, namesDependOnUserAndPathOnly)
{
    const std::string name = handOverName(1000, "/home/a/art.txt");
    EXPECT_EQ(name, handOverName(1000, "/home/a/art.txt"));
    EXPECT_NE(name, handOverName(1001, "/home/a/art.txt"));
    EXPECT_NE(name, handOverName(1000, "/home/a/art2.txt"));
    EXPECT_EQ(name.rfind("tessarine-view-1000-", 0), 0u) << name;
    EXPECT_LT(name.size(), 100u) << "fits a socket address";
}

TEST(handOver, canonicalPathsResolveLinksAndDots)
{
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
    EXPECT_EQ(canonicalPathOf(std::string(folder) + "/missing"), std::string(folder) + "/missing");
    std::remove(link.c_str());
    std::remove(file.c_str());
    rmdir(folder);
}

TEST(handOver, aSecondViewerHandsOverToTheFirst)
{
    const std::string name = handOverName(getuid(), "/test/hand-over/" + std::to_string(getpid()));
    EXPECT_FALSE(handOverTo(name)) << "nobody listens yet";
    handOverListener first;
    ASSERT_TRUE(first.listen(name));
    EXPECT_FALSE(first.takeRequest()) << "no request waits: it returns at once";
    handOverListener second;
    EXPECT_FALSE(second.listen(name)) << "one listener per name";

    bool answered = false;
    std::thread asking([&] { answered = handOverTo(name); });
    bool taken = false;
    for (int tries = 0; tries < 500 && !taken; ++tries) {
        taken = first.takeRequest();
        if (!taken)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    asking.join();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(answered);
}

// Another user takes the name first and answers as a viewer would: the
// connecting viewer does not believe it, and shows the file itself.
TEST(handOver, aNameTakenByAnotherUserIsNotHandedTo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    const std::string name = handOverName(getuid(), "/test/squatted/" + std::to_string(getpid()));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t squatter = fork();
    if (squatter == 0) {
        close(ready[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0)
            _exit(1);
        (void)!write(ready[1], "l", 1);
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
    EXPECT_FALSE(handOverTo(name));
    handOverListener own;
    EXPECT_FALSE(own.listen(name)) << "the name stays taken; the viewer shows the file without listening";
    kill(squatter, SIGKILL);
    waitpid(squatter, nullptr, 0);
}
