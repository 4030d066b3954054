// The decoder socket's framing, both ends: the decoder's greeting once it is
// confined; a request is its header with, beside its first byte, the
// picture's open file (no path crosses); a reply is its header, the reason
// and, beside its first byte, the memfd of the pixels. The loader's end waits with a deadline and never lets
// a vanished decoder raise SIGPIPE; the decoder's end blocks, as it has
// nothing else to do.
#pragma once

#include "protocol/decoderGreeting.h"
#include "protocol/decoderProtocol.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace decoderFraming {

using steadyClock = std::chrono::steady_clock;

// broken: words that are not the greeting where it was due; cancelled: the
// load was given up through its cancel signal while it waited.
enum class received { complete, closed, timedOut, broken, cancelled };

// The loader's end. The waits end early once `cancelSignal` (an eventfd;
// -1 for none) can be read. The greeting comes first; complete only when it
// was one.
[[nodiscard]] received receiveGreeting(int socket, steadyClock::time_point deadline,
                                       decoderGreeting::greeting& hello, int cancelSignal = -1);
// Fills in the header's magic and a path length of 0; `picture` goes along.
[[nodiscard]] bool sendRequest(int socket, decoderProtocol::request& asked, int picture);
// closed also for a reply that breaks the protocol (its magic, or a reason
// longer than the limit). *pixels receives the memfd that came along, if any
// (closed by the caller; -1 when none came).
[[nodiscard]] received receiveReply(int socket, steadyClock::time_point deadline, decoderProtocol::reply& answer,
                                    std::string& reason, int* pixels, int cancelSignal = -1);

// The decoder's end. The greeting says it is ready, confined by `layers`
// (decoderGreeting's).
[[nodiscard]] bool sendGreeting(int socket, std::uint32_t layers);
// False when the loader went or broke the protocol (a path, or no picture
// along). `picture` receives the passed file (closed by the caller).
[[nodiscard]] bool receiveRequest(int socket, decoderProtocol::request& asked, int& picture);
// Fills in the header's magic and reason length; the reason is cut at the
// limit. `pixels` is -1 for none.
[[nodiscard]] bool sendReply(int socket, decoderProtocol::reply& answer, const std::string& reason, int pixels);

} // namespace decoderFraming
