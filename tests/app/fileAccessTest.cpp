// The file layer against real files in a scratch folder: small files are read
// whole or refused at once, and outputs are replaced in one step through their
// links, keep their mode, are written directly when they are devices or pipes,
// and are left exactly as they were whenever something is refused.

#include "app/fileAccess.h"

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/strconv.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Someone else, for links and files the program must treat as not ours.
constexpr uid_t otherUser = 4321;
constexpr gid_t otherGroup = 4322;

// What the code reports through the toolkit's log, instead of message boxes.
class logCapture : public wxLog {
public:
    logCapture() : previous(wxLog::SetActiveTarget(this)) {}
    ~logCapture() override { wxLog::SetActiveTarget(previous); }
    std::vector<wxString> errors;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Error)
            errors.push_back(message);
    }

private:
    wxLog* previous;
};

wxString nameOf(const std::string& path)
{
    return wxString(path.data(), *wxConvFileName, path.size());
}

std::string asUtf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// One failure, reported once, naming the file and saying what is wrong.
void expectOneError(const logCapture& log, const std::string& path, const std::string& fragment)
{
    ASSERT_EQ(log.errors.size(), 1u) << (log.errors.empty() ? std::string() : asUtf8(log.errors.back()));
    const std::string message = asUtf8(log.errors.front());
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(fragment), std::string::npos) << message;
}

// Opening a pipe the wrong way blocks for ever; the watchdog turns that hang
// into a failure that names the test instead of a silent stall.
void onHang(int)
{
    const char text[] = "fileAccessTest: a call blocked (a pipe opened without O_NONBLOCK?)\n";
    [[maybe_unused]] const ssize_t shown = ::write(STDERR_FILENO, text, sizeof text - 1);
    _exit(1);
}

// A fresh folder for one case, with the fixtures made in it.
class scratchFolder {
public:
    scratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "fileAccessTest-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    ~scratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    scratchFolder(const scratchFolder&) = delete;
    scratchFolder& operator=(const scratchFolder&) = delete;

    std::string at(const std::string& name) const { return folder + "/" + name; }

    void makeFile(const std::string& name, const std::string& bytes, mode_t mode = 0644) const
    {
        const int descriptor = open(at(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(descriptor, 0) << name;
        ASSERT_EQ(::write(descriptor, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ASSERT_EQ(fchmod(descriptor, mode), 0);
        close(descriptor);
    }
    void makeFolder(const std::string& name, mode_t mode = 0755) const
    {
        ASSERT_EQ(mkdir(at(name).c_str(), 0700), 0) << name;
        ASSERT_EQ(chmod(at(name).c_str(), mode), 0);
    }
    void makeLink(const std::string& name, const std::string& linkTarget, uid_t owner = geteuid()) const
    {
        ASSERT_EQ(symlink(linkTarget.c_str(), at(name).c_str()), 0) << name;
        ASSERT_EQ(lchown(at(name).c_str(), owner, owner), 0);
    }
    // A folder holding real.txt and out.txt, a link to it: what another user
    // could set up in /tmp before we save there. Returns the link's name.
    std::string linkInFolder(const std::string& sub, mode_t mode, uid_t folderOwner, uid_t linkOwner) const
    {
        makeFolder(sub, mode);
        EXPECT_EQ(chown(at(sub).c_str(), folderOwner, folderOwner), 0);
        makeFile(sub + "/real.txt", "old");
        makeLink(sub + "/out.txt", "real.txt", linkOwner);
        return sub + "/out.txt";
    }
    void makeFifo(const std::string& name) const { ASSERT_EQ(mkfifo(at(name).c_str(), 0644), 0); }
    void makeDevice(const std::string& name, unsigned minorNumber) const
    {
        ASSERT_EQ(mknod(at(name).c_str(), S_IFCHR | 0666, makedev(1, minorNumber)), 0);
    }
    void makeSocket(const std::string& name) const
    {
        const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        at(name).copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(listening); // the socket's name stays in the folder
    }
    // O_NONBLOCK, so that the reader is there before any writer comes.
    int openReader(const std::string& name) const { return open(at(name).c_str(), O_RDONLY | O_NONBLOCK); }

    std::string contentOf(const std::string& name) const
    {
        std::ifstream in(at(name), std::ios::binary);
        EXPECT_TRUE(in.is_open()) << name;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    struct stat infoOf(const std::string& name) const
    {
        struct stat info {};
        EXPECT_EQ(lstat(at(name).c_str(), &info), 0) << name;
        return info;
    }

    // Everything in the folder, down to inode numbers: a file replaced by an
    // identical copy, a mode changed or a temporary file left behind shows.
    std::string snapshot(bool withTemporaryFiles = true) const
    {
        std::vector<std::string> lines;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            const std::string name = entry.path().string();
            if (!withTemporaryFiles && isTemporary(entry))
                continue;
            struct stat info {};
            lstat(name.c_str(), &info);
            std::ostringstream line;
            line << name.substr(folder.size()) << " mode " << std::oct << info.st_mode << std::dec << " owner "
                 << info.st_uid << ':' << info.st_gid << " inode " << info.st_ino << " device " << info.st_rdev;
            if (S_ISREG(info.st_mode))
                line << " bytes '" << contentOf(name.substr(folder.size() + 1)) << "'";
            if (S_ISLNK(info.st_mode))
                line << " link " << fs::read_symlink(entry.path()).string();
            lines.push_back(line.str());
        }
        std::sort(lines.begin(), lines.end());
        std::string all;
        for (const std::string& line : lines)
            all += line + '\n';
        return all;
    }
    static bool isTemporary(const fs::directory_entry& entry)
    {
        return entry.path().filename().string().rfind(".tessarine-", 0) == 0;
    }
    std::vector<std::string> temporaryFiles() const
    {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            if (isTemporary(entry))
                found.push_back(entry.path().string());
        return found;
    }

    bool save(const std::string& name, const std::string& bytes) const
    {
        atomicFileSink sink(nameOf(at(name)));
        return sink.isOpen() && sink.write(bytes.data(), bytes.size()) && sink.commit();
    }

private:
    std::string folder;
};

class fileAccessTest : public testing::Test {
protected:
    void SetUp() override
    {
        savedMask = umask(022);
        std::signal(SIGALRM, onHang);
        alarm(60);
    }
    void TearDown() override
    {
        alarm(0);
        umask(savedMask);
    }

    // Files of other users and device nodes take root to make.
    static bool canMakeFixtures() { return geteuid() == 0; }

private:
    mode_t savedMask = 0;
};

std::string drain(int reader)
{
    std::string bytes;
    char chunk[4096];
    ssize_t got;
    while ((got = read(reader, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, std::size_t(got));
    return bytes;
}

// ----------------------------------------------------------------------------
// small files
// ----------------------------------------------------------------------------

struct readCase {
    const char* label;
    std::function<std::string(scratchFolder&)> setUp; // returns the path to read
    std::size_t limit;
    readStatus status;
    int error; // the system's error number expected with the status
    std::string bytes;
    const char* fragment; // what the message must say
};

TEST_F(fileAccessTest, smallFilesAreReadWholeOnlyWhenRegularAndSmall)
{
    const std::string fullSize(smallFileLimit, 'x');
    const readCase cases[] = {
        {"regular file", [](scratchFolder& t) { t.makeFile("ramps.txt", "#RP&$\n*+~-. \n"); return t.at("ramps.txt"); },
         smallFileLimit, readStatus::ok, 0, "#RP&$\n*+~-. \n", ""},
        {"empty file", [](scratchFolder& t) { t.makeFile("empty", ""); return t.at("empty"); }, smallFileLimit,
         readStatus::ok, 0, "", ""},
        {"file of exactly the limit",
         [&](scratchFolder& t) { t.makeFile("full", fullSize); return t.at("full"); }, smallFileLimit,
         readStatus::ok, 0, fullSize, ""},
        {"one byte over the limit",
         [&](scratchFolder& t) { t.makeFile("over", fullSize + "x"); return t.at("over"); }, smallFileLimit,
         readStatus::tooLarge, 0, "", "1 MiB"},
        {"file that gives no size and holds more than the limit", [](scratchFolder&) { return "/proc/self/maps"; },
         64, readStatus::tooLarge, 0, "", "64 bytes"},
        {"pipe without a writer", [](scratchFolder& t) { t.makeFifo("fifo"); return t.at("fifo"); }, smallFileLimit,
         readStatus::pipe, 0, "", "is a pipe"},
        {"endless device", [](scratchFolder&) { return "/dev/zero"; }, smallFileLimit, readStatus::device, 0, "",
         "is a device"},
        {"link to an endless device", [](scratchFolder& t) { t.makeLink("zero", "/dev/zero"); return t.at("zero"); },
         smallFileLimit, readStatus::device, 0, "", "is a device"},
        {"folder", [](scratchFolder& t) { t.makeFolder("sub"); return t.at("sub"); }, smallFileLimit,
         readStatus::folder, 0, "", "is a folder"},
        {"socket", [](scratchFolder& t) { t.makeSocket("socket"); return t.at("socket"); }, smallFileLimit,
         readStatus::socket, 0, "", "is a socket"},
        {"missing file", [](scratchFolder& t) { return t.at("config.ini"); }, smallFileLimit, readStatus::missing,
         ENOENT, "", "No such file or directory"},
        {"parent is a regular file",
         [](scratchFolder& t) { t.makeFile("plain", "x"); return t.at("plain/config.ini"); }, smallFileLimit,
         readStatus::cannotOpen, ENOTDIR, "", "Not a directory"},
    };
    for (const readCase& c : cases) {
        SCOPED_TRACE(c.label);
        scratchFolder t;
        const std::string path = c.setUp(t);
        std::string bytes = "left over from before";
        int error = -1;
        EXPECT_EQ(readSmallFile(nameOf(path), bytes, c.limit, &error), c.status);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(bytes == c.bytes) << "got " << bytes.size() << " bytes";

        logCapture log;
        EXPECT_EQ(readWholeFile(nameOf(path), bytes, c.limit), c.status == readStatus::ok);
        if (c.status == readStatus::ok)
            EXPECT_TRUE(log.errors.empty());
        else
            expectOneError(log, path, c.fragment);
    }
}

// ----------------------------------------------------------------------------
// output files that are replaced
// ----------------------------------------------------------------------------

constexpr uid_t ours = uid_t(-1);

struct replaceCase {
    const char* label;
    std::function<std::string(scratchFolder&)> setUp; // returns the name to save to
    std::string landsIn;                               // the file that must hold the new bytes
    mode_t mode;
    std::vector<std::string> linksKept;
    uid_t owner = ours;
    gid_t group = ours;
    mode_t mask = 022;
};

TEST_F(fileAccessTest, savingReplacesTheFileTheTargetLeadsTo)
{
    if (!canMakeFixtures())
        GTEST_SKIP() << "needs root";
    const std::string longest(255, 'n');
    const std::string nearlyLongest(254, 'n');
    const replaceCase cases[] = {
        {"new file", [](scratchFolder&) { return "out.txt"; }, "out.txt", 0644, {}},
        {"new file under a stricter umask", [](scratchFolder&) { return "out.txt"; }, "out.txt", 0640, {}, ours,
         ours, 027},
        {"existing private file stays private",
         [](scratchFolder& t) { t.makeFile("out.txt", "old", 0600); return "out.txt"; }, "out.txt", 0600, {}},
        {"existing file keeps its owner and group",
         [](scratchFolder& t) {
             t.makeFile("out.txt", "old", 0640);
             EXPECT_EQ(chown(t.at("out.txt").c_str(), otherUser, otherGroup), 0);
             return "out.txt";
         },
         "out.txt", 0640, {}, otherUser, otherGroup},
        {"chain of relative links",
         [](scratchFolder& t) {
             t.makeFolder("sub");
             t.makeFile("sub/real.txt", "old", 0600);
             t.makeLink("first", "second");
             t.makeLink("second", "sub/real.txt");
             return "first";
         },
         "sub/real.txt", 0600, {"first", "second"}},
        {"relative link inside a subfolder",
         [](scratchFolder& t) {
             t.makeFolder("sub");
             t.makeFile("real.txt", "decoy");
             t.makeFile("sub/real.txt", "old");
             t.makeLink("sub/out.txt", "real.txt");
             return "sub/out.txt";
         },
         "sub/real.txt", 0644, {"sub/out.txt"}},
        {"absolute link",
         [](scratchFolder& t) {
             t.makeFolder("sub");
             t.makeFile("sub/real.txt", "old", 0664);
             t.makeLink("out.txt", t.at("sub/real.txt"));
             return "out.txt";
         },
         "sub/real.txt", 0664, {"out.txt"}},
        {"dangling link creates its target",
         [](scratchFolder& t) {
             t.makeFolder("sub");
             t.makeLink("out.txt", "sub/new.txt");
             return "out.txt";
         },
         "sub/new.txt", 0644, {"out.txt"}},
        {"another user's link in an ordinary folder",
         [](scratchFolder& t) { return t.linkInFolder("plain", 0755, geteuid(), otherUser); }, "plain/real.txt",
         0644, {"plain/out.txt"}},
        {"another user's link in a folder anyone may write to, but not sticky",
         [](scratchFolder& t) { return t.linkInFolder("open", 0777, geteuid(), otherUser); }, "open/real.txt", 0644,
         {"open/out.txt"}},
        {"our own link in a shared sticky folder",
         [](scratchFolder& t) { return t.linkInFolder("shared", 01777, geteuid(), geteuid()); }, "shared/real.txt",
         0644, {"shared/out.txt"}},
        {"the folder owner's link in a shared sticky folder",
         [](scratchFolder& t) { return t.linkInFolder("shared", 01777, otherUser, otherUser); }, "shared/real.txt",
         0644, {"shared/out.txt"}},
        {"254-byte name", [&](scratchFolder&) { return nearlyLongest; }, nearlyLongest, 0644, {}},
        {"existing 255-byte name",
         [&](scratchFolder& t) { t.makeFile(longest, "old", 0600); return longest; }, longest, 0600, {}},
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
        EXPECT_EQ(landed.st_mode & 07777, c.mode) << std::oct << (landed.st_mode & 07777);
        EXPECT_EQ(landed.st_uid, c.owner == ours ? geteuid() : c.owner);
        EXPECT_EQ(landed.st_gid, c.group == ours ? getegid() : c.group);
        for (const std::string& link : c.linksKept)
            EXPECT_TRUE(S_ISLNK(t.infoOf(link).st_mode)) << link;
        EXPECT_TRUE(t.temporaryFiles().empty());
    }
}

// Replacing the name keeps the sink all or nothing; the other names of a
// hard-linked file keep what they had.
TEST_F(fileAccessTest, hardLinkedFileIsReplacedUnderTheNameWrittenOnly)
{
    scratchFolder t;
    t.makeFile("out.txt", "old", 0600);
    ASSERT_EQ(link(t.at("out.txt").c_str(), t.at("other.txt").c_str()), 0);
    logCapture log;
    EXPECT_TRUE(t.save("out.txt", "new bytes"));
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(t.contentOf("out.txt"), "new bytes");
    EXPECT_EQ(t.contentOf("other.txt"), "old");
    EXPECT_EQ(t.infoOf("out.txt").st_mode & 07777, 0600u);
    EXPECT_EQ(t.infoOf("other.txt").st_nlink, 1u);
}

// ----------------------------------------------------------------------------
// refused targets
// ----------------------------------------------------------------------------

struct refusalCase {
    const char* label;
    std::function<std::string(scratchFolder&)> setUp; // returns the name to save to
    const char* fragment;
};

TEST_F(fileAccessTest, refusedTargetsAreLeftExactlyAsTheyWere)
{
    if (!canMakeFixtures())
        GTEST_SKIP() << "needs root";
    const refusalCase cases[] = {
        {"read-only file", [](scratchFolder& t) { t.makeFile("out.txt", "old", 0444); return "out.txt"; },
         "is read-only"},
        {"read-only file behind a link",
         [](scratchFolder& t) {
             t.makeFile("real.txt", "old", 0444);
             t.makeLink("out.txt", "real.txt");
             return "out.txt";
         },
         "is read-only"},
        {"folder", [](scratchFolder& t) { t.makeFolder("out"); return "out"; }, "is a folder"},
        {"link to a folder",
         [](scratchFolder& t) {
             t.makeFolder("sub");
             t.makeLink("out", "sub");
             return "out";
         },
         "is a folder"},
        {"parent is a regular file", [](scratchFolder& t) { t.makeFile("plain", "x"); return "plain/out.txt"; },
         "Not a directory"},
        {"missing folder", [](scratchFolder&) { return "nowhere/out.txt"; }, "No such file or directory"},
        {"another user's link in a shared sticky folder",
         [](scratchFolder& t) { return t.linkInFolder("shared", 01777, geteuid(), otherUser); },
         "belongs to another user"},
        {"another user's link further down the chain",
         [](scratchFolder& t) {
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
        {"pipe that nothing reads from", [](scratchFolder& t) { t.makeFifo("fifo"); return "fifo"; },
         "nothing reads from"},
        {"socket", [](scratchFolder& t) { t.makeSocket("socket"); return "socket"; }, "is a socket"},
    };
    for (const refusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        scratchFolder t;
        const std::string name = c.setUp(t);
        const std::string before = t.snapshot();
        logCapture log;
        {
            atomicFileSink sink(nameOf(t.at(name)));
            EXPECT_FALSE(sink.isOpen());
            EXPECT_FALSE(sink.write("new", 3));
            EXPECT_FALSE(sink.commit());
        }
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
    const lateFailureCase cases[] = {
        {"abandoned without commit", [](scratchFolder&) {}, false, ""},
        {"target became a folder", [](scratchFolder& t) {
             ASSERT_EQ(unlink(t.at("out.txt").c_str()), 0);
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
            before = t.snapshot(false);
            if (c.commits) {
                EXPECT_FALSE(sink.commit());
            }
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
        small.rlim_cur = 10;
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = sink.write("more than ten bytes", 19);
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        EXPECT_FALSE(written);
        EXPECT_FALSE(sink.commit());
    }
    expectOneError(log, t.at("out.txt"), "File too large");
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
    const auto fifoWithReader = [](scratchFolder& t) {
        t.makeFifo("fifo");
        return directTarget{"fifo", t.openReader("fifo")};
    };
    const directCase cases[] = {
        {"device node", [](scratchFolder& t) { t.makeDevice("null", 3); return directTarget{"null"}; }, false, ""},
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
             t.makeLink("stdout", "/proc/self/fd/" + std::to_string(ends[1]));
             return directTarget{"stdout", ends[0], ends[1]};
         },
         false, ""},
        {"full device", [](scratchFolder& t) { t.makeDevice("full", 7); return directTarget{"full"}; }, false,
         "No space left on device"},
        {"pipe whose reader left", fifoWithReader, true, "Broken pipe"},
    };
    for (const directCase& c : cases) {
        SCOPED_TRACE(c.label);
        scratchFolder t;
        const directTarget target = c.setUp(t);
        const std::string before = t.snapshot();
        const bool succeeds = *c.fragment == '\0';
        logCapture log;
        {
            atomicFileSink sink(nameOf(t.at(target.name)));
            ASSERT_TRUE(sink.isOpen());
            if (c.readerLeaves)
                close(target.reader);
            EXPECT_EQ(sink.write("new ", 4) && sink.write("bytes", 5) && sink.commit(), succeeds);
        }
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
    const stopCase cases[] = {{false, SIGINT}, {false, SIGTERM}, {false, SIGHUP}, {false, SIGKILL},
                              {true, SIGINT},  {true, SIGTERM},  {true, SIGHUP}};
    for (const stopCase& c : cases) {
        SCOPED_TRACE(std::string(c.namedTemporary ? "named" : "unnamed") + " temporary file, signal " +
                     std::to_string(c.signal));
        scratchFolder t;
        t.makeFile("out.txt", "old", 0644);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            atomicFileSink::namedTemporaryFilesOnly = c.namedTemporary;
            atomicFileSink sink(nameOf(t.at("out.txt")));
            const std::string half(1 << 20, 'x');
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
        ASSERT_EQ(chmod(t.at(".").c_str(), 0755), 0);
        t.makeFile("out.txt", "old bytes that are longer", c.mode);
        ASSERT_EQ(chmod(t.at("out.txt").c_str(), c.mode), 0);
        const ino_t inode = t.infoOf("out.txt").st_ino;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgid(otherGroup) != 0 || setuid(otherUser) != 0)
                _exit(3);
            wxLog::EnableLogging(false);
            _exit(t.save("out.txt", "new") ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.written ? 0 : 1);
        EXPECT_EQ(t.contentOf("out.txt"), c.written ? "new" : "old bytes that are longer");
        EXPECT_EQ(t.infoOf("out.txt").st_ino, inode);
        EXPECT_EQ(namesIn(t.at(".")), std::vector<std::string>{"out.txt"});
    }
}

} // namespace
