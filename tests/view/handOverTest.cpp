// The hand-over between viewers of one file: the names, and a request from
// one listener to another within this process.
#include "testProcessGuard.h"
#include "view/handOver.h"

#include <gtest/gtest.h>

#include <cstdio>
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
