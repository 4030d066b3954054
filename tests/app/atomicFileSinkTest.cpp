// SPDX-License-Identifier: GPL-3.0-or-later
// Output files against real files in a scratch folder: they are replaced in
// one step through their links, keep their mode, are written directly when
// they are devices or pipes, and are left exactly as they were whenever
// something is refused.

#include "app/atomicFileSink.h"

#include "fileAccessFixture.h"

namespace {

// ----------------------------------------------------------------------------
// output files that are replaced
// ----------------------------------------------------------------------------

constexpr uid_t ours = uid_t(-1);

// One save to check: setUp builds the target and returns the name to save to; the new bytes must
// then sit in landsIn with the given mode, owner and group, and every name in linksKept must still
// be a link. An owner or group of `ours` means the test's own effective user or group.
struct replaceCase {
    const char* label;
    std::function<std::string(scratchFolder&)> setUp; // returns the name to save to
    std::string landsIn;                              // the file that must hold the new bytes
    mode_t mode;
    std::vector<std::string> linksKept;
    uid_t owner = ours;
    gid_t group = ours;
    mode_t mask = 022;
};

TEST_F(fileAccessTest, savingReplacesTheFileTheTargetLeadsTo)
{
    // Changing owners with chown and lchown takes root, so the whole table is skipped otherwise.
    if (!canMakeFixtures())
        GTEST_SKIP() << "needs root";
    // 255 bytes is the longest name the common Linux file systems take; names at and just under it
    // must save like short ones.
    const std::string longest(255, 'n');
    const std::string nearlyLongest(254, 'n');
    // A new file gets 0666 less the umask: 022 gives 0644, 027 gives 0640; an existing file keeps
    // its own mode. Links are followed to their end, except in a sticky folder anyone may write
    // to, where a link must be ours or the folder owner's.
    const replaceCase cases[] = {
        {"new file", [](scratchFolder&) { return "out.txt"; }, "out.txt", 0644, {}},
        {"new file under a stricter umask",
         [](scratchFolder&) { return "out.txt"; },
         "out.txt",
         0640,
         {},
         ours,
         ours,
         027},
        {"existing private file stays private",
         [](scratchFolder& t) {
             // 0600 stays 0600 although the umask of 022 would allow a new file 0644.
             t.makeFile("out.txt", "old", 0600);
             return "out.txt";
         },
         "out.txt",
         0600,
         {}},
        {"existing file keeps its owner and group",
         [](scratchFolder& t) {
             t.makeFile("out.txt", "old", 0640);
             // As root the test gives the file to someone else; the replacement must carry that
             // same owner and group.
             EXPECT_EQ(chown(t.at("out.txt").c_str(), otherUser, otherGroup), 0);
             return "out.txt";
         },
         "out.txt",
         0640,
         {},
         otherUser,
         otherGroup},
        {"chain of relative links",
         [](scratchFolder& t) {
             t.makeFolder("sub");
             t.makeFile("sub/real.txt", "old", 0600);
             t.makeLink("first", "second");
             // first leads to second, second to sub/real.txt: the file at the end of the chain
             // gets the bytes, and both links stay links.
             t.makeLink("second", "sub/real.txt");
             return "first";
         },
         "sub/real.txt",
         0600,
         {"first", "second"}},
        {"relative link inside a subfolder",
         [](scratchFolder& t) {
             t.makeFolder("sub");
             t.makeFile("real.txt", "decoy");
             t.makeFile("sub/real.txt", "old");
             // A relative target is read from the link's own folder, so sub/out.txt leads to
             // sub/real.txt and not to the decoy real.txt at the top.
             t.makeLink("sub/out.txt", "real.txt");
             return "sub/out.txt";
         },
         "sub/real.txt",
         0644,
         {"sub/out.txt"}},
        {"absolute link",
         [](scratchFolder& t) {
             t.makeFolder("sub");
             t.makeFile("sub/real.txt", "old", 0664);
             t.makeLink("out.txt", t.at("sub/real.txt"));
             return "out.txt";
         },
         "sub/real.txt",
         0664,
         {"out.txt"}},
        {"dangling link creates its target",
         [](scratchFolder& t) {
             t.makeFolder("sub");
             // sub/new.txt does not exist yet; saving creates it at the default 0644 and leaves
             // out.txt a link to it.
             t.makeLink("out.txt", "sub/new.txt");
             return "out.txt";
         },
         "sub/new.txt",
         0644,
         {"out.txt"}},
        {"another user's link in an ordinary folder",
         [](scratchFolder& t) { return t.linkInFolder("plain", 0755, geteuid(), otherUser); },
         "plain/real.txt",
         0644,
         {"plain/out.txt"}},
        {"another user's link in a folder anyone may write to, but not sticky",
         [](scratchFolder& t) { return t.linkInFolder("open", 0777, geteuid(), otherUser); },
         "open/real.txt",
         0644,
         {"open/out.txt"}},
        {"our own link in a shared sticky folder",
         [](scratchFolder& t) { return t.linkInFolder("shared", 01777, geteuid(), geteuid()); },
         "shared/real.txt",
         0644,
         {"shared/out.txt"}},
        {"the folder owner's link in a shared sticky folder",
         [](scratchFolder& t) { return t.linkInFolder("shared", 01777, otherUser, otherUser); },
         "shared/real.txt",
         0644,
         {"shared/out.txt"}},
        {"254-byte name", [&](scratchFolder&) { return nearlyLongest; }, nearlyLongest, 0644, {}},
        {"existing 255-byte name",
         [&](scratchFolder& t) {
             t.makeFile(longest, "old", 0600);
             return longest;
         },
         longest,
         0600,
         {}},
    };
    for (const replaceCase& c : cases) {
        SCOPED_TRACE(c.label);
        scratchFolder t;
        umask(c.mask);
        const std::string name = c.setUp(t);
        logCapture log;
        EXPECT_TRUE(t.save(name, "new bytes"));
        EXPECT_TRUE(log.errors.empty()) << asUtf8(log.errors.front());
        EXPECT_EQ(t.contentOf(c.landsIn), "new bytes");
        const struct stat landed = t.infoOf(c.landsIn);
        EXPECT_TRUE(S_ISREG(landed.st_mode));
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits;
        // a mismatch is printed in octal.
        EXPECT_EQ(landed.st_mode & 07777, c.mode) << std::oct << (landed.st_mode & 07777);
        EXPECT_EQ(landed.st_uid, c.owner == ours ? geteuid() : c.owner);
        EXPECT_EQ(landed.st_gid, c.group == ours ? getegid() : c.group);
        for (const std::string& link : c.linksKept)
            EXPECT_TRUE(S_ISLNK(t.infoOf(link).st_mode)) << link;
        // Nothing whose name starts with .tessarine- may be left anywhere in the folder.
        EXPECT_TRUE(t.temporaryFiles().empty());
    }
}

// Replacing the name keeps the sink all or nothing; the other names of a
// hard-linked file keep what they had.
TEST_F(fileAccessTest, hardLinkedFileIsReplacedUnderTheNameWrittenOnly)
{
    scratchFolder t;
    t.makeFile("out.txt", "old", 0600);
    // other.txt becomes a second name for the same inode, so the two names share one file with two
    // links.
    ASSERT_EQ(link(t.at("out.txt").c_str(), t.at("other.txt").c_str()), 0);
    logCapture log;
    EXPECT_TRUE(t.save("out.txt", "new bytes"));
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(t.contentOf("out.txt"), "new bytes");
    // The save made a new file under out.txt; other.txt still names the old one, bytes and all.
    EXPECT_EQ(t.contentOf("other.txt"), "old");
    EXPECT_EQ(t.infoOf("out.txt").st_mode & 07777, 0600u);
    // With out.txt moved to the new file, the old inode is left with other.txt as its only name.
    EXPECT_EQ(t.infoOf("other.txt").st_nlink, 1u);
}

// ----------------------------------------------------------------------------
// refused targets
// ----------------------------------------------------------------------------

struct refusalCase {
    const char* label;
    std::function<std::string(scratchFolder&)> setUp; // returns the name to save to
    // Text that the one logged error must contain, besides the target's path.
    const char* fragment;
};

TEST_F(fileAccessTest, refusedTargetsAreLeftExactlyAsTheyWere)
{
    if (!canMakeFixtures())
        GTEST_SKIP() << "needs root";
    // Some fragments are the system's own error text (Not a directory, No such file or directory,
    // Too many levels of symbolic links), the others the program's words.
    const refusalCase cases[] = {
        {"read-only file",
         [](scratchFolder& t) {
             // The test runs as root, which the system would let write a 0444 file, so this
             // refusal comes from the file's mode being checked.
             t.makeFile("out.txt", "old", 0444);
             return "out.txt";
         },
         "is read-only"},
        {"read-only file behind a link",
         [](scratchFolder& t) {
             t.makeFile("real.txt", "old", 0444);
             // The mode that counts is that of the file the link leads to.
             t.makeLink("out.txt", "real.txt");
             return "out.txt";
         },
         "is read-only"},
        {"folder",
         [](scratchFolder& t) {
             t.makeFolder("out");
             return "out";
         },
         "is a folder"},
        {"link to a folder",
         [](scratchFolder& t) {
             t.makeFolder("sub");
             t.makeLink("out", "sub");
             return "out";
         },
         "is a folder"},
        {"parent is a regular file",
         [](scratchFolder& t) {
             t.makeFile("plain", "x");
             return "plain/out.txt";
         },
         "Not a directory"},
        {"missing folder", [](scratchFolder&) { return "nowhere/out.txt"; }, "No such file or directory"},
        {"another user's link in a shared sticky folder",
         [](scratchFolder& t) { return t.linkInFolder("shared", 01777, geteuid(), otherUser); },
         "belongs to another user"},
        {"another user's link further down the chain",
         [](scratchFolder& t) {
             // out.txt is our own link, but it leads to another user's link in an open sticky
             // folder; every link along the chain is held to the rule, not only the first.
             t.makeLink("out.txt", t.linkInFolder("shared", 01777, geteuid(), otherUser));
             return "out.txt";
         },
         "belongs to another user"},
        {"links in a loop",
         [](scratchFolder& t) {
             t.makeLink("out.txt", "loop");
             t.makeLink("loop", "out.txt");
             return "out.txt";
         },
         "Too many levels of symbolic links"},
        {"pipe that nothing reads from",
         [](scratchFolder& t) {
             // No reader has the pipe open; opening it for writing would block, and the alarm set
             // in SetUp turns such a hang into a failure.
             t.makeFifo("fifo");
             return "fifo";
         },
         "nothing reads from"},
        {"socket",
         [](scratchFolder& t) {
             // Bound and then closed, the socket leaves its name in the folder, which is no file
             // to write to.
             t.makeSocket("socket");
             return "socket";
         },
         "is a socket"},
    };
    for (const refusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        scratchFolder t;
        const std::string name = c.setUp(t);
        // Names, modes, owners, inodes, bytes and link targets, all of which must be the same
        // after the refusal.
        const std::string before = t.snapshot();
        logCapture log;
        {
            // The inner block ends the sink's life before the log is checked, so anything its
            // destructor reports counts too.
            atomicFileSink sink(nameOf(t.at(name)));
            // Refused at opening: write and commit then fail as well, without writing anywhere.
            EXPECT_FALSE(sink.isOpen());
            EXPECT_FALSE(sink.write("new", 3));
            EXPECT_FALSE(sink.commit());
            reportFailure(sink);
        }
        // One error for the whole attempt, though opening, write and commit each failed.
        expectOneError(log, t.at(name), c.fragment);
        EXPECT_EQ(t.snapshot(), before);
    }
}

// Failures after the temporary file exists: the target keeps its bytes and
// the temporary file goes.
struct lateFailureCase {
    const char* label;
    std::function<void(scratchFolder&)> meanwhile; // between opening and committing
    bool commits;
    const char* fragment;
};

TEST_F(fileAccessTest, failuresAfterOpeningLeaveTheTargetAndNoTemporaryFile)
{
    // The sink's destructor must remove the temporary file of an uncommitted save and report
    // nothing.
    const lateFailureCase cases[] = {
        {"abandoned without commit", [](scratchFolder&) {}, false, ""},
        {"target became a folder",
         [](scratchFolder& t) {
             ASSERT_EQ(unlink(t.at("out.txt").c_str()), 0);
             // Once out.txt is a folder, the final replace fails with EISDIR; the file inside
             // shows that the folder is left as it is.
             t.makeFolder("out.txt");
             t.makeFile("out.txt/inside", "kept");
         },
         true, "Is a directory"},
    };
    for (const lateFailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        scratchFolder t;
        t.makeFile("out.txt", "old", 0600);
        logCapture log;
        std::string before;
        {
            atomicFileSink sink(nameOf(t.at("out.txt")));
            ASSERT_TRUE(sink.isOpen());
            EXPECT_TRUE(sink.write("new", 3));
            c.meanwhile(t);
            // Taken after the meanwhile step and without temporary files, since the open sink may
            // hold a named one; the later snapshot includes them, so one left behind shows.
            before = t.snapshot(false);
            if (c.commits) {
                EXPECT_FALSE(sink.commit());
            }
            reportFailure(sink);
        }
        if (*c.fragment)
            expectOneError(log, t.at("out.txt"), c.fragment);
        else
            EXPECT_TRUE(log.errors.empty());
        EXPECT_EQ(t.snapshot(), before);
        EXPECT_TRUE(t.temporaryFiles().empty());
    }
}

// A file-size limit cuts a write short, as a filling disk does; the rest is
// retried so that the real reason comes out instead of a truncated file.
TEST_F(fileAccessTest, writeCutShortIsRetriedAndItsReasonReported)
{
    scratchFolder t;
    t.makeFile("out.txt", "old", 0600);
    const std::string before = t.snapshot();
    logCapture log;
    {
        atomicFileSink sink(nameOf(t.at("out.txt")));
        ASSERT_TRUE(sink.isOpen());
        rlimit previous{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit small = previous;
        // 10 bytes: the 19-byte write gets 10 through, and the retry of the other 9 fails with
        // EFBIG, whose text is File too large.
        small.rlim_cur = 10;
        // Passing the limit sends SIGXFSZ, whose default action ends the process; ignored, the
        // write returns the error instead.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = sink.write("more than ten bytes", 19);
        // Limit and handler go back at once, before any check that could stop the test.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        EXPECT_FALSE(written);
        EXPECT_FALSE(sink.commit());
        reportFailure(sink);
    }
    expectOneError(log, t.at("out.txt"), "File too large");
    // old remains: the cut-short temporary file never replaced it.
    EXPECT_EQ(t.snapshot(), before);
}

// ----------------------------------------------------------------------------
// devices and pipes, written directly
// ----------------------------------------------------------------------------

struct directTarget {
    std::string name;
    int reader = -1; // where the bytes can be read back, if anywhere
    int writer = -1; // our own end of a pipe, closed once the sink is done
};

struct directCase {
    const char* label;
    std::function<directTarget(scratchFolder&)> setUp;
    bool readerLeaves;    // after the sink has opened the pipe
    const char* fragment; // what the message says; empty when the bytes arrive
};

TEST_F(fileAccessTest, devicesAndPipesAreWrittenDirectlyAndStayWhatTheyAre)
{
    if (!canMakeFixtures())
        GTEST_SKIP() << "needs root";
    // The reader opens first, without blocking, so the sink's opening for writing finds it there.
    const auto fifoWithReader = [](scratchFolder& t) {
        t.makeFifo("fifo");
        return directTarget{"fifo", t.openReader("fifo")};
    };
    const directCase cases[] = {
        {"device node",
         [](scratchFolder& t) {
             // A character device node named null; nothing reads its bytes back, so reader stays
             // -1.
             t.makeDevice("null", 3);
             return directTarget{"null"};
         },
         false, ""},
        {"link to a device node",
         [](scratchFolder& t) {
             t.makeDevice("null", 3);
             t.makeLink("out.txt", "null");
             return directTarget{"out.txt"};
         },
         false, ""},
        {"pipe with a reader", fifoWithReader, false, ""},
        {"standard output by name, leading to a pipe",
         [](scratchFolder& t) {
             int ends[2];
             EXPECT_EQ(pipe(ends), 0);
             // The link leads to /proc/self/fd/N, which opens the pipe in this process as
             // /dev/stdout would open a shell's pipe.
             t.makeLink("stdout", "/proc/self/fd/" + std::to_string(ends[1]));
             return directTarget{"stdout", ends[0], ends[1]};
         },
         false, ""},
        {"full device",
         [](scratchFolder& t) {
             // Writes to the node named full fail with ENOSPC; the first one stops the chain
             // below.
             t.makeDevice("full", 7);
             return directTarget{"full"};
         },
         false, "No space left on device"},
        {"pipe whose reader left", fifoWithReader, true, "Broken pipe"},
    };
    for (const directCase& c : cases) {
        SCOPED_TRACE(c.label);
        scratchFolder t;
        const directTarget target = c.setUp(t);
        const std::string before = t.snapshot();
        // An empty fragment means the bytes must arrive and nothing be logged.
        const bool succeeds = *c.fragment == '\0';
        logCapture log;
        {
            atomicFileSink sink(nameOf(t.at(target.name)));
            ASSERT_TRUE(sink.isOpen());
            // With its only reader gone after the sink opened it, the pipe's next write fails with
            // EPIPE.
            if (c.readerLeaves)
                close(target.reader);
            // && stops at the first call that fails, so a refused write skips the rest and the
            // whole is false.
            EXPECT_EQ(sink.write("new ", 4) && sink.write("bytes", 5) && sink.commit(), succeeds);
            reportFailure(sink);
        }
        // drain reads until end of file, which comes only once every write end is closed; this one
        // was held by the test itself.
        if (target.writer >= 0)
            close(target.writer);
        if (succeeds) {
            EXPECT_TRUE(log.errors.empty()) << asUtf8(log.errors.front());
        } else {
            expectOneError(log, t.at(target.name), c.fragment);
        }
        if (target.reader >= 0 && !c.readerLeaves) {
            EXPECT_EQ(drain(target.reader), "new bytes");
            close(target.reader);
        }
        // The pipe, device node or link is still what it was, not replaced by a regular file.
        EXPECT_EQ(t.snapshot(), before);
    }
}

// "-o /dev/stdout >> log.txt": the name leads to a file the shell opened;
// that file is appended to, never replaced or cut.
TEST_F(fileAccessTest, standardOutputByNameSentToAFileIsAppendedTo)
{
    scratchFolder t;
    t.makeFile("log.txt", "old\n", 0600);
    const int shellOpened = open(t.at("log.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(shellOpened, 0);
    t.makeLink("stdout", "/proc/self/fd/" + std::to_string(shellOpened));
    const ino_t inode = t.infoOf("log.txt").st_ino;
    logCapture log;
    EXPECT_TRUE(t.save("stdout", "new\n"));
    close(shellOpened);
    EXPECT_TRUE(log.errors.empty()) << asUtf8(log.errors.front());
    EXPECT_EQ(t.contentOf("log.txt"), "old\nnew\n");
    // The same inode: log.txt was written through, not replaced by a new file.
    EXPECT_EQ(t.infoOf("log.txt").st_ino, inode);
    EXPECT_EQ(t.infoOf("log.txt").st_mode & 07777, 0600u);
    EXPECT_TRUE(S_ISLNK(t.infoOf("stdout").st_mode));
}

// ----------------------------------------------------------------------------
// stopped while writing
// ----------------------------------------------------------------------------

// What is in the folder, names only, as a sorted list.
std::vector<std::string> namesIn(const std::string& folder)
{
    // directory_iterator leaves out . and ..; the sort makes lists comparable whatever order the
    // folder gives.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A program stopped by a signal while it writes leaves the old file whole and
// no other name: an unnamed temporary file vanishes with the process (SIGKILL
// too), and a named one, where the file system has no unnamed ones, is
// removed by the stopping signal before the program ends as it would have.
TEST_F(fileAccessTest, aProgramStoppedWhileWritingLeavesTheOldFileAndNoOtherName)
{
    struct stopCase {
        bool namedTemporary;
        int signal;
    };
    // SIGKILL only with unnamed files: it cannot be caught, so nothing could remove a named
    // temporary file.
    const stopCase cases[] = {{false, SIGINT}, {false, SIGTERM}, {false, SIGHUP}, {false, SIGKILL},
                              {true, SIGINT},  {true, SIGTERM},  {true, SIGHUP}};
    for (const stopCase& c : cases) {
        SCOPED_TRACE(std::string(c.namedTemporary ? "named" : "unnamed") + " temporary file, signal " +
                     std::to_string(c.signal));
        scratchFolder t;
        t.makeFile("out.txt", "old", 0644);
        // The child writes and stops itself; the parent sees only the folder and how the child
        // ended.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As a program started from a terminal has it; a suite started as
            // a background job ignores SIGINT and SIGQUIT, and under nohup
            // SIGHUP.
            std::signal(c.signal, SIG_DFL);
            atomicFileSink::namedTemporaryFilesOnly = c.namedTemporary;
            atomicFileSink sink(nameOf(t.at("out.txt")));
            const std::string half(1 << 20, 'x');
            // Exit codes 2, 3 and 4 tell where the child got to; the parent's check prints the
            // code.
            if (!sink.isOpen() || !sink.write(half.data(), half.size()))
                _exit(2);
            // Unnamed, the file being written has no name yet.
            if (!c.namedTemporary && namesIn(t.at(".")).size() != 1)
                _exit(3);
            kill(getpid(), c.signal);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited with " << WEXITSTATUS(status);
        // The child must end by that very signal, as it would have without the sink.
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(namesIn(t.at(".")), std::vector<std::string>{"out.txt"});
        EXPECT_EQ(t.contentOf("out.txt"), "old");
    }
}

// Named temporary files, where the file system has no unnamed ones, still
// replace the file in one step and leave nothing behind.
TEST_F(fileAccessTest, namedTemporaryFilesReplaceTheFileAsUnnamedOnesDo)
{
    scratchFolder t;
    t.makeFile("out.txt", "old", 0640);
    // A static setting for every sink; put back before any check, so later tests use unnamed
    // files.
    atomicFileSink::namedTemporaryFilesOnly = true;
    logCapture log;
    const bool saved = t.save("out.txt", "new bytes");
    atomicFileSink::namedTemporaryFilesOnly = false;
    EXPECT_TRUE(saved);
    EXPECT_EQ(t.contentOf("out.txt"), "new bytes");
    EXPECT_EQ(t.infoOf("out.txt").st_mode & 07777, 0640u);
    EXPECT_EQ(namesIn(t.at(".")), std::vector<std::string>{"out.txt"});
}

// As an ordinary user, a file you may write in a folder you may not (root's
// 0755 folder): written in place, as `echo > file` would; a file you may not
// write stays refused.
TEST_F(fileAccessTest, aWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace)
{
    if (!canMakeFixtures())
        GTEST_SKIP() << "needs root to act as another user";
    const struct {
        mode_t mode;
        bool written;
    } cases[] = {{0666, true}, {0644, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        scratchFolder t;
        // With the folder 0755 and owned by root, another user may not create or rename names in
        // it.
        ASSERT_EQ(chmod(t.at(".").c_str(), 0755), 0);
        t.makeFile("out.txt", "old bytes that are longer", c.mode);
        ASSERT_EQ(chmod(t.at("out.txt").c_str(), c.mode), 0);
        const ino_t inode = t.infoOf("out.txt").st_ino;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Group first: once the user is no longer root, setgid would be refused; 3 marks that
            // the switch failed.
            if (setgid(otherGroup) != 0 || setuid(otherUser) != 0)
                _exit(3);
            wxLog::EnableLogging(false);
            _exit(t.save("out.txt", "new") ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // 0666 lets the other user write the file itself; 0644 does not, so the save fails and
        // exits with 1.
        EXPECT_EQ(WEXITSTATUS(status), c.written ? 0 : 1);
        // The old bytes are 25, the new 3: written in place, the file must be cut to exactly new,
        // with nothing of the old left after it.
        EXPECT_EQ(t.contentOf("out.txt"), c.written ? "new" : "old bytes that are longer");
        // Same inode: no replacement, which the folder would not have allowed.
        EXPECT_EQ(t.infoOf("out.txt").st_ino, inode);
        EXPECT_EQ(namesIn(t.at(".")), std::vector<std::string>{"out.txt"});
    }
}

} // namespace
