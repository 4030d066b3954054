// SPDX-License-Identifier: GPL-3.0-or-later
#include "ownProcesses.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

// state is the one-letter state from /proc/<pid>/stat, 'Z' for a zombie.
struct processState {
    pid_t parent = 0;
    char state = 0;
};

// The state and parent of one process; none once it is gone.
std::optional<processState> stateOf(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* stat = std::fopen(path, "r");
    if (!stat)
        return std::nullopt;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    const char* close = read ? std::strrchr(line, ')') : nullptr; // the name may hold ')'
    processState process;
    long parent = 0;
    // After the name's closing parenthesis come the state letter and the parent's process number,
    // in that order; a line without both counts as a process that is gone.
    if (!close || std::sscanf(close + 1, " %c %ld", &process.state, &parent) != 2)
        return std::nullopt;
    process.parent = pid_t(parent);
    return process;
}

std::map<pid_t, processState> processTable()
{
    std::map<pid_t, processState> table;
    DIR* proc = opendir("/proc");
    if (!proc)
        return table;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only names made entirely of digits are processes: "." and ".." parse to 0, "self" leaves
        // end on a letter.
        if (pid <= 0 || *end != '\0')
            continue;
        // A process that ends between readdir and reading its stat is left out, not an error.
        if (const std::optional<processState> process = stateOf(pid_t(pid)))
            table[pid_t(pid)] = *process;
    }
    closedir(proc);
    return table;
}

std::vector<pid_t> livingDescendantsOf(pid_t root)
{
    const std::map<pid_t, processState> table = processTable();
    std::vector<pid_t> found;
    std::vector<pid_t> parents{root};
    // Breadth first over one snapshot, so children come before grandchildren; parents grows while
    // it is walked, hence the index. Zombies still go into parents, so their children are searched
    // too, but not into found.
    for (std::size_t next = 0; next < parents.size(); ++next)
        for (const auto& [pid, process] : table)
            if (process.parent == parents[next]) {
                parents.push_back(pid);
                if (process.state != 'Z')
                    found.push_back(pid);
            }
    return found;
}

std::string resolved(const std::string& path)
{
    char real[4096];
    const ssize_t length = readlink(path.c_str(), real, sizeof real - 1);
    // readlink does not terminate the text, so only length bytes are taken; on failure the path
    // itself comes back, which never equals a resolved target.
    return length > 0 ? std::string(real, std::size_t(length)) : path;
}

bool isRunning(pid_t process)
{
    const std::optional<processState> state = stateOf(process);
    return state && state->state != 'Z';
}

} // namespace

std::vector<pid_t> livingChildrenOf(pid_t parent)
{
    std::vector<pid_t> found;
    // One snapshot of /proc; a child started after it is not listed.
    for (const auto& [pid, process] : processTable())
        if (process.parent == parent && process.state != 'Z')
            found.push_back(pid);
    return found;
}

std::string processName(pid_t process)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/comm", int(process));
    FILE* comm = std::fopen(path, "r");
    if (!comm)
        return {};
    char name[64] = {};
    const bool read = std::fgets(name, sizeof name, comm) != nullptr;
    std::fclose(comm);
    // The kernel ends the name with a newline, dropped here; a failed read gives an empty name.
    std::string text = read ? name : "";
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::vector<pid_t> ownDescendants() { return livingDescendantsOf(getpid()); }

std::vector<pid_t> ownDescendantsRunning(const std::string& program)
{
    char real[4096];
    // Resolving the program's links and relative parts lets it compare equal to /proc/<pid>/exe,
    // which the kernel gives fully resolved.
    const std::string target = realpath(program.c_str(), real) ? std::string(real) : program;
    std::vector<pid_t> found;
    for (const pid_t pid : ownDescendants())
        if (resolved("/proc/" + std::to_string(pid) + "/exe") == target)
            found.push_back(pid);
    return found;
}

void endProcessTree(pid_t process, int graceMs)
{
    std::vector<pid_t> tree = livingDescendantsOf(process);
    // The tree is listed once, before any signal, so a process started after that is never
    // signalled.
    tree.insert(tree.begin(), process);
    for (const pid_t pid : tree)
        kill(pid, SIGTERM);
    // One deadline for the whole tree: all waits together last at most graceMs, and each process
    // still running once it has passed gets SIGKILL without further waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    for (const pid_t pid : tree) {
        while (isRunning(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // isRunning counts a zombie as ended, so a zombie waiting to be reaped gets no SIGKILL.
        if (isRunning(pid))
            kill(pid, SIGKILL);
    }
}

int openDescriptorCount()
{
    int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    // -1 when the folder cannot be read, so a count compared with it never matches a real one.
    if (!fds)
        return -1;
    while (readdir(fds))
        ++count;
    closedir(fds);
    return count;
}
