// The decoder socket's framing, both ends: a request is its header and the
// path; a reply is its header, the reason and, beside its first byte, the
// memfd of the pixels. The loader's end waits with a deadline and never lets
// a vanished decoder raise SIGPIPE; the decoder's end blocks, as it has
// nothing else to do.
#pragma once

#include "protocol/decoderProtocol.h"

#include <chrono>
#include <string>

namespace decoderFraming {

using steadyClock = std::chrono::steady_clock;

enum class received { complete, closed, timedOut };

// The loader's end. sendRequest fills in the header's magic and path length.
[[nodiscard]] bool sendRequest(int socket, decoderProtocol::request& asked, const std::string& path);
// closed also for a reply that breaks the protocol (its magic, or a reason
// longer than the limit). *pixels receives the memfd that came along, if any
// (closed by the caller; -1 when none came).
[[nodiscard]] received receiveReply(int socket, steadyClock::time_point deadline, decoderProtocol::reply& answer,
                                    std::string& reason, int* pixels);

// The decoder's end. False when the loader went or broke the protocol.
[[nodiscard]] bool receiveRequest(int socket, decoderProtocol::request& asked, std::string& path);
// Fills in the header's magic and reason length; the reason is cut at the
// limit. `pixels` is -1 for none.
[[nodiscard]] bool sendReply(int socket, decoderProtocol::reply& answer, const std::string& reason, int pixels);

} // namespace decoderFraming
