// SPDX-License-Identifier: GPL-3.0-or-later
// Names as the system takes them, and the one walk along a chain of symbolic
// links that both the output files and the identity of a name use.

#include "app/pathsOnDisk.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace {

// Where the kernel, too, gives up on a chain of links.
constexpr int maxLinks = 40;

// A relative link is relative to the folder that holds it, not to ours.
std::string besideLink(const std::string& link, const std::string& linkTarget)
{
    const std::size_t slash = link.find_last_of('/');
    if ((!linkTarget.empty() && linkTarget.front() == '/') || slash == std::string::npos)
        return linkTarget;
    return link.substr(0, slash + 1) + linkTarget;
}

bool readLink(const std::string& link, std::string& linkTarget, int& error)
{
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0 || std::size_t(length) == buffer.size()) {
        error = length < 0 ? errno : ENAMETOOLONG;
        return false;
    }
    linkTarget.assign(buffer.data(), std::size_t(length));
    return true;
}

} // namespace

std::string systemName(const wxString& path)
{
    const wxScopedCharBuffer name = path.fn_str();
    return name.data() ? std::string(name.data(), name.length()) : std::string();
}

std::string folderOf(const std::string& name)
{
    const std::size_t slash = name.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

linkChainEnd walkLinks(const std::string& name, const linkCheck& follow)
{
    linkChainEnd end;
    end.path = name;
    for (int links = 0;; ++links) {
        if (lstat(end.path.c_str(), &end.info) != 0) {
            end.error = errno;
            end.how = end.error == ENOENT ? chainEnd::missing : chainEnd::cannotLook;
            return end;
        }
        if (!S_ISLNK(end.info.st_mode)) {
            end.how = chainEnd::entry;
            return end;
        }
        if (links == maxLinks) {
            end.how = chainEnd::tooManyLinks;
            end.error = ELOOP;
            return end;
        }
        if (follow && !follow(end.path, end.info)) {
            end.how = chainEnd::stopped;
            return end;
        }
        std::string next;
        if (!readLink(end.path, next, end.error)) {
            end.how = chainEnd::cannotRead;
            return end;
        }
        end.path = besideLink(end.path, next);
    }
}
