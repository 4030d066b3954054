// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures without a file (standard input, a pasted picture) copied for the
// picture loader: the bytes arrive whole, and the copy never outlives its use,
// also when the copy fails.
#include "app/temporaryPictureCopy.h"

#include "platform/textBytes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Points TMPDIR at a folder made for this process and ignores SIGPIPE for each test, then restores
// both and removes the folder, so a test can tell whether a copy was left behind by checking that
// the folder is empty.
class temporaryPictureCopyTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tessarine-copy-test-" + std::to_string(getpid()));
        fs::create_directories(folder);
        // The value of getenv is copied into a string before setenv runs, because setenv may
        // replace the storage that the pointer refers to.
        const char* previous = std::getenv("TMPDIR");
        hadTmpdir = previous != nullptr;
        if (previous)
            savedTmpdir = previous;
        setenv("TMPDIR", folder.c_str(), 1);
        // A copy that stops early closes the pipe on its writer.
        previousPipeAction = signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override
    {
        signal(SIGPIPE, previousPipeAction);
        if (hadTmpdir)
            setenv("TMPDIR", savedTmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        fs::remove_all(folder);
    }
    bool folderIsEmpty() const { return fs::is_empty(folder); }

    fs::path folder;
    std::string savedTmpdir;
    bool hadTmpdir = false;
    // The SIGPIPE handler that was in place before SetUp, put back in TearDown.
    void (*previousPipeAction)(int) = SIG_DFL;
};

// A pipe whose writer sends `bytes` and closes, from its own thread so that
// any size fits.
struct feedingPipe {
    // Without a pipe no test here can run, so a failure to create one aborts.
    explicit feedingPipe(std::string bytes)
    {
        int ends[2];
        if (pipe(ends) != 0)
            std::abort();
        readEnd = ends[0];
        // The thread owns the write end and the bytes, and it stops at the first write that fails.
        // If the reader has closed, that write fails with an error instead of a signal, because
        // the fixture ignores SIGPIPE.
        writer = std::thread([fd = ends[1], data = std::move(bytes)] {
            for (std::size_t at = 0; at < data.size();) {
                const ssize_t put = write(fd, data.data() + at, data.size() - at);
                if (put <= 0)
                    break;
                at += std::size_t(put);
            }
            close(fd);
        });
    }
    // The read end is closed first, so a writer still blocked on a full pipe fails its write and
    // returns; the join then cannot hang when a copy stopped reading early.
    ~feedingPipe()
    {
        close(readEnd);
        writer.join();
    }
    int readEnd;
    std::thread writer;
};

std::string contentsOf(const wxString& path)
{
    std::ifstream in(fileNameBytes(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(temporaryPictureCopyTest, bytesArriveWholeAndTheCopyGoesWithItsOwner)
{
    // 300,000 bytes, so the writer has to block and resume several times. The pattern i * 7 mod
    // 251 makes a lost or reordered chunk change the contents; for example, byte 40 is 280 mod 251
    // = 29.
    std::string bytes(300'000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    feedingPipe input(bytes);
    wxString path;
    {
        temporaryPictureCopy copy;
        ASSERT_TRUE(copy.copyFrom(input.readEnd));
        path = copy.path();
        // The copy must be made in TMPDIR and be readable and writable by its owner only.
        EXPECT_EQ(fs::path(fileNameBytes(path)).parent_path(), folder);
        EXPECT_EQ(fs::status(fileNameBytes(path)).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_TRUE(contentsOf(path) == bytes);
    }
    // Leaving the block destroys the copy, and the file has to go with it.
    EXPECT_FALSE(fs::exists(fileNameBytes(path)));
    EXPECT_TRUE(folderIsEmpty());
}

TEST_F(temporaryPictureCopyTest, bytesInMemoryArriveWholeOrLeaveNoCopy)
{
    // The explicit length of 17 keeps the two NUL bytes, where the literal alone would end the
    // string.
    const std::string bytes("\x89PNG\r\n\x1a\n\0\0 pasted", 17);
    wxString path;
    {
        temporaryPictureCopy copy("the pasted picture");
        ASSERT_TRUE(copy.keep(bytes));
        path = copy.path();
        EXPECT_EQ(fs::status(fileNameBytes(path)).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_TRUE(contentsOf(path) == bytes);
    }
    EXPECT_FALSE(fs::exists(fileNameBytes(path)));

    // With a file standing where TMPDIR should be a folder, no copy can be created, and its path
    // stays empty.
    const fs::path notAFolder = folder / "file";
    std::ofstream(notAFolder) << "x";
    setenv("TMPDIR", notAFolder.c_str(), 1);
    temporaryPictureCopy copy("the pasted picture");
    EXPECT_FALSE(copy.keep(bytes));
    EXPECT_TRUE(copy.path().empty());
    fs::remove(notAFolder);
    EXPECT_TRUE(folderIsEmpty());
}

TEST_F(temporaryPictureCopyTest, failuresLeaveNoCopy)
{
    {
        feedingPipe input(std::string(5000, 'x'));
        temporaryPictureCopy copy;
        // 5000 bytes against a limit of 4096: the copy fails as tooLarge, and no partial file may
        // remain.
        EXPECT_FALSE(copy.copyFrom(input.readEnd, 4096)) << "more than the limit";
        EXPECT_TRUE(copy.path().empty());
        EXPECT_EQ(copy.failure().why, copyFailure::reason::tooLarge);
        EXPECT_EQ(copy.describeFailure(), "Standard input holds more than 4096 bytes, more than any picture this "
                                          "program takes.");
    }
    EXPECT_TRUE(folderIsEmpty());
    {
        feedingPipe input("");
        temporaryPictureCopy copy;
        // Zero bytes is within the limit and copies successfully.
        EXPECT_TRUE(copy.copyFrom(input.readEnd, 4096)) << "an empty input is the loader's to refuse";
    }
    {
        const fs::path notAFolder = folder / "file";
        std::ofstream(notAFolder) << "x";
        setenv("TMPDIR", notAFolder.c_str(), 1);
        feedingPipe input("picture");
        temporaryPictureCopy copy;
        EXPECT_FALSE(copy.copyFrom(input.readEnd)) << "a temporary folder that is a file";
        EXPECT_EQ(copy.failure().why, copyFailure::reason::cannotCreate);
        // The message ends with the system's text for ENOTDIR.
        EXPECT_EQ(copy.describeFailure(), "No temporary file can be made for standard input in '" +
                                              notAFolder.string() + "': Not a directory.");
    }
    {
        setenv("TMPDIR", folder.c_str(), 1);
        temporaryPictureCopy copy;
        // -1 is no descriptor, so the read fails with EBADF, and that error's text ends the
        // message.
        EXPECT_FALSE(copy.copyFrom(-1)) << "an input that cannot be read";
        EXPECT_EQ(copy.describeFailure(), "Standard input cannot be read: Bad file descriptor.");
    }
    // Removes the file used as TMPDIR, so that the empty-folder check counts only copies.
    fs::remove(folder / "file");
    EXPECT_TRUE(folderIsEmpty());
}

} // namespace
