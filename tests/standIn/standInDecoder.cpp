// A program the loader tests start in a decoder's place, confined only by
// what the loader sets when it starts a decoder. What it does is chosen by
// the name it is started under (a symbolic link): stop before it is ready,
// fail on a picture in one of the ways a decoder can, or, under its own
// name, carry out the escape requests as the decoders' test builds do, with
// nothing but the loader's confinement in the way.

#include "decoders/confinement/decoderLimits.h"
#include "decoders/confinement/escapeAttempts.h"
#include "protocol/decoderChannel.h"

#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::string behaviour;

int answerRequest(const decoderProtocol::request&, int picture, decoderProtocol::reply& answer, std::string& reason)
{
    // A real fault: the first process of its own PID namespace ignores a
    // signal it merely raises.
    if (behaviour == "diesOnPicture")
        *static_cast<volatile int*>(nullptr) = 0;
    if (behaviour == "hangs")
        for (;;)
            pause();
    // Its processor time cut to a second, the way a decoder that has used up
    // its limit ends.
    if (behaviour == "spins") {
        rlimit second{1, RLIM_INFINITY};
        getrlimit(RLIMIT_CPU, &second);
        second.rlim_cur = 1;
        setrlimit(RLIMIT_CPU, &second);
        for (volatile unsigned long turn = 0;; turn = turn + 1) {
        }
    }
    if (behaviour == "garbage") {
        const char garbage[] = "garbage that is no reply at all, longer than one";
        [[maybe_unused]] const ssize_t written = write(decoderProtocol::channelDescriptor, garbage, sizeof garbage);
        _exit(0);
    }
    int pixels = -1;
    if (!answerEscapeRequest(picture, answer, reason, pixels)) {
        answer.outcome = decoderProtocol::status::undecodable;
        reason = "not an escape request";
    }
    return pixels;
}

} // namespace

int main(int, char** argv)
{
    const char* name = std::strrchr(argv[0], '/');
    behaviour = name ? name + 1 : argv[0];
    if (behaviour == "exitsAtOnce") // as when a library is missing
        return 127;
    decoderChannel::serveRequests(answerRequest, 0, decoderLimits::limitForPicture);
    return 0;
}
