// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/programFolder.h"

#include <sys/stat.h>
#include <unistd.h>

bool isExecutableFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string runningProgramFolder()
{
    char buffer[4096];
    // readlink adds no terminating zero, so the returned length builds the string.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    const std::string path(buffer, std::size_t(length));
    // Cuts at the last slash: /usr/bin/viewer gives /usr/bin.
    return path.substr(0, path.rfind('/'));
}
