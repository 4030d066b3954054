// SPDX-License-Identifier: GPL-3.0-or-later
// Names of half-written files that a stop must not leave behind. Where the
// file system makes unnamed temporary files, none exists until its content
// is complete; elsewhere (and for the moment between naming a finished file
// and renaming it into place) the name is registered here, and SIGINT,
// SIGTERM or SIGHUP removes every registered name before the program ends
// as that signal would have ended it (SIGQUIT too).
#pragma once

#include <cstddef>
#include <string>

// Registers `path` until the guard goes (or forget() is called). Safe to use
// from several threads at once. When all places are taken the name simply
// stays unguarded.
class temporaryNameGuard {
public:
    // Longer names are not guarded.
    static constexpr std::size_t longestName = 4095;

    explicit temporaryNameGuard(const std::string& path);
    ~temporaryNameGuard();
    temporaryNameGuard(const temporaryNameGuard&) = delete;
    temporaryNameGuard& operator=(const temporaryNameGuard&) = delete;
    void forget();

private:
    int slot;
};
