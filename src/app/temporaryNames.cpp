// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/temporaryNames.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

// More than the pictures a batch converts at once; beyond that a name is
// left unguarded rather than waited for.
constexpr int guardedNames = 64;

enum slotState : int { freeSlot, fillingSlot, namedSlot };

struct nameSlot {
    std::atomic<int> state{freeSlot};
    char path[temporaryNameGuard::longestName + 1];
};

nameSlot slots[guardedNames];

const int stoppingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previousActions[std::size(stoppingSignals)];

// Only async-signal-safe calls: unlink, sigaction, raise.
void removeNamesAndStop(int signal)
{
    for (nameSlot& slot : slots)
        if (slot.state.load() == namedSlot)
            unlink(slot.path);
    for (std::size_t i = 0; i < std::size(stoppingSignals); ++i)
        if (stoppingSignals[i] == signal)
            sigaction(signal, &previousActions[i], nullptr);
    // Delivered once this handler returns, to whatever was there before: by
    // default the end of the program with the signal's usual status.
    raise(signal);
}

// Installed on first use only, and not over a signal the caller chose to
// ignore (nohup's SIGHUP).
void installHandlers()
{
    for (std::size_t i = 0; i < std::size(stoppingSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = removeNamesAndStop;
        sigemptyset(&action.sa_mask);
        for (const int other : stoppingSignals)
            sigaddset(&action.sa_mask, other);
        if (sigaction(stoppingSignals[i], nullptr, &previousActions[i]) == 0 &&
            previousActions[i].sa_handler != SIG_IGN)
            sigaction(stoppingSignals[i], &action, nullptr);
    }
}

} // namespace

temporaryNameGuard::temporaryNameGuard(const std::string& path) : slot(-1)
{
    static std::once_flag installed;
    std::call_once(installed, installHandlers);
    if (path.size() > longestName)
        return;
    for (int i = 0; i < guardedNames && slot < 0; ++i) {
        int expected = freeSlot;
        if (slots[i].state.compare_exchange_strong(expected, fillingSlot)) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].state.store(namedSlot);
            slot = i;
        }
    }
}

temporaryNameGuard::~temporaryNameGuard()
{
    forget();
}

void temporaryNameGuard::forget()
{
    if (slot >= 0)
        slots[slot].state.store(freeSlot);
    slot = -1;
}
