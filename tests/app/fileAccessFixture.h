// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer's tests share these: a scratch folder with the fixtures
// made in it, the toolkit's log captured, and a watchdog for calls that block.
#pragma once

#include "app/atomicFileSink.h"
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

inline wxString nameOf(const std::string& path) { return wxString(path.data(), *wxConvFileName, path.size()); }

inline std::string asUtf8(const wxString& text) { return std::string(text.utf8_str()); }

// One failure, reported once, naming the file and saying what is wrong.
inline void expectOneError(const logCapture& log, const std::string& path, const std::string& fragment)
{
    ASSERT_EQ(log.errors.size(), 1u) << (log.errors.empty() ? std::string() : asUtf8(log.errors.back()));
    const std::string message = asUtf8(log.errors.front());
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(fragment), std::string::npos) << message;
}

// What a front end does with a sink's failure: log it in its words.
inline void reportFailure(const atomicFileSink& sink)
{
    if (sink.failure())
        wxLogError("%s", describeWriteFailure(sink.failure()));
}

// Opening a pipe the wrong way blocks for ever; the watchdog turns that hang
// into a failure that names the test instead of a silent stall.
inline void onHang(int)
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

    // Saves as the front ends do: a failure logged in the sink's words.
    bool save(const std::string& name, const std::string& bytes) const
    {
        atomicFileSink sink(nameOf(at(name)));
        const bool saved = sink.isOpen() && sink.write(bytes.data(), bytes.size()) && sink.commit();
        reportFailure(sink);
        return saved;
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

inline std::string drain(int reader)
{
    std::string bytes;
    char chunk[4096];
    ssize_t got;
    while ((got = read(reader, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, std::size_t(got));
    return bytes;
}
