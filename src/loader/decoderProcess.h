// SPDX-License-Identifier: GPL-3.0-or-later
// One decoder program's process: started confined when first needed, and
// stopped; and where the decoder programs are.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <sys/types.h>

// One decoder program's process, started when first needed.
class decoderProcess {
public:
    explicit decoderProcess(std::string (*findProgram)()) : programPath(findProgram) {}
    ~decoderProcess() { stop(); }
    decoderProcess(const decoderProcess&) = delete;
    decoderProcess& operator=(const decoderProcess&) = delete;

    bool running() const { return channel >= 0; }
    int socket() const { return channel; }
    // False with the reason when the program cannot be started. Its memory
    // limit is the one for pictures of up to `maxPixels`; its processor time,
    // over its whole life, `cpuSeconds` (0: none).
    [[nodiscard]] bool start(std::string& reason, std::uint64_t maxPixels, std::uint32_t cpuSeconds = 0);
    // The process's wait status, 0 when none ran.
    int stop();
    std::uint64_t startedForPixels() const { return startedFor; }
    // The processor time it may still use before its hard limit, in
    // seconds; none when it has no limit.
    std::optional<double> processorTimeLeft() const;
    // Its processor clock, for the loader to watch while it waits.
    std::optional<clockid_t> processorClock() const;
    // Once the decoder said it is confined and ready.
    void greetedNow() { greeted = true; }
    bool ready() const { return greeted; }

private:
    std::string (*programPath)();
    pid_t process = -1;
    int channel = -1;
    std::uint64_t startedFor = 0;
    std::uint32_t cpuLifetime = 0;
    bool greeted = false;
};

// Where the decoder programs are: $TESSARINE_DECODER (or, for the grid
// decoder, $TESSARINE_GRID_DECODER), else beside the running program, else in
// ../libexec/tessarine/ from it.
std::string decoderProgramPath();
std::string gridDecoderProgramPath();
