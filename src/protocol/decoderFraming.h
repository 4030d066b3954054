// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder socket's framing, both ends: the decoder's greeting once it is
// confined; a request is its header with, beside its first byte, the
// picture's open file (no path crosses) and the memfd to answer in; a reply
// is its header, the reason and, beside its first byte, that memfd holding
// the pixels. The loader's end waits with a deadline and never lets
// a vanished decoder raise SIGPIPE; the decoder's end blocks, as it has
// nothing else to do.
#pragma once

#include "protocol/decoderGreeting.h"
#include "protocol/decoderProtocol.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace decoderFraming {

using steadyClock = std::chrono::steady_clock;

// broken: words that are not the greeting where it was due; cancelled: the
// load was given up through its cancel signal while it waited.
// outOfCpuTime: the decoder's processor clock passed its limit.
enum class received { complete, closed, timedOut, broken, cancelled, outOfCpuTime };

// A decoder's processor time as the loader watches it while it waits: the
// process's clock (clock_getcpuclockid) and the reading at which its time is
// up, whatever limits the decoder set or lifted on itself.
struct processorWatch {
    clockid_t clock;
    std::chrono::nanoseconds limit;
};

// The loader's end. The waits end early once `cancelSignal` (an eventfd;
// -1 for none) can be read. The greeting comes first; complete only when it
// was one.
[[nodiscard]] received receiveGreeting(int socket, steadyClock::time_point deadline, decoderGreeting::greeting& hello,
                                       int cancelSignal = -1);
// Fills in the header's magic and a path length of 0; `picture` and
// `answerBuffer` (unless -1) go along.
[[nodiscard]] bool sendRequest(int socket, decoderProtocol::request& asked, int picture, int answerBuffer = -1);
// closed also for a reply that breaks the protocol (its magic, a reason
// longer than the limit, or more descriptors than the one memfd, which are
// closed). *pixels receives the memfd that came along, if any (closed by the
// caller; -1 when none came). With `cpu`, the wait also ends once the
// decoder's processor time is up.
[[nodiscard]] received receiveReply(int socket, steadyClock::time_point deadline, decoderProtocol::reply& answer,
                                    std::string& reason, int* pixels, int cancelSignal = -1,
                                    const processorWatch* cpu = nullptr);

// The decoder's end. The greeting says it is ready, confined by `layers`
// (decoderGreeting's).
[[nodiscard]] bool sendGreeting(int socket, std::uint32_t layers);
// False when the loader went or broke the protocol (a path, or no picture
// along). `picture` receives the passed file, `answerBuffer` (when given)
// the memfd to answer in or -1 (both closed by the caller).
[[nodiscard]] bool receiveRequest(int socket, decoderProtocol::request& asked, int& picture,
                                  int* answerBuffer = nullptr);
// Fills in the header's magic and reason length; the reason is cut at the
// limit. `pixels` is -1 for none.
[[nodiscard]] bool sendReply(int socket, decoderProtocol::reply& answer, const std::string& reason, int pixels);

} // namespace decoderFraming
