// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/decoderChannel.h"

#include "platform/descriptorIo.h"
#include "protocol/decoderFraming.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace decoderChannel {

std::uint64_t memoryLimitFor(std::uint64_t maxPixels)
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves far more address space than it uses, so its
    // builds rely on the header checks alone.
    (void)maxPixels;
    return 0;
#else
    // Room for the program itself, the decoder's own buffers (a TIFF is read
    // as 4 bytes a pixel) and the picture with its alpha.
    return (std::uint64_t(1) << 30) + 12 * maxPixels;
#endif
}

namespace {

extern "C" void exitOutOfCpuTime(int)
{
    _exit(decoderProtocol::outOfCpuTimeExit);
}

// See decoderProtocol::outOfCpuTimeExit. Installed before the first picture,
// so that no limit is ever set without it.
void endWhenOutOfCpuTime()
{
    struct sigaction onSignal {};
    onSignal.sa_handler = exitOutOfCpuTime;
    sigemptyset(&onSignal.sa_mask);
    sigaction(SIGXCPU, &onSignal, nullptr);
}

// The loader passes only regular files; a descriptor of anything else is
// refused here too, on what was passed.
bool isRegularFile(int fd, decoderProtocol::reply& answer)
{
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        return true;
    answer.outcome = decoderProtocol::status::notRegular;
    answer.fileMode = info.st_mode;
    return false;
}

// The request's answer buffer; see answerBuffer().
int currentAnswerBuffer = -1;

} // namespace

int answerBuffer()
{
    return currentAnswerBuffer;
}

int pixelsInMemfd(const std::uint8_t* rgb, std::size_t rgbBytes, const std::uint8_t* alpha, std::size_t alphaBytes)
{
    const int fd = currentAnswerBuffer;
    // The buffer was made as large as the loader allows and cannot grow: a
    // write past its end fails, and so does the answer.
    const bool written = fd >= 0 && ftruncate(fd, off_t(rgbBytes + alphaBytes)) == 0 && lseek(fd, 0, SEEK_SET) == 0 &&
                         writeAll(fd, rgb, rgbBytes) && (alphaBytes == 0 || writeAll(fd, alpha, alphaBytes)) &&
                         fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
    if (!written)
        return -1;
    currentAnswerBuffer = -1;
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void serveRequests(answerFunction answer, std::uint32_t confinedBy, limitFunction limitFor)
{
    endWhenOutOfCpuTime();
    if (!decoderFraming::sendGreeting(decoderProtocol::channelDescriptor, confinedBy))
        return;
    for (;;) {
        decoderProtocol::request asked;
        ownedDescriptor picture;
        ownedDescriptor buffer;
        if (!decoderFraming::receiveRequest(decoderProtocol::channelDescriptor, asked, *picture.address(),
                                            buffer.address()))
            return;
        limitFor(asked);
        decoderProtocol::reply reply{};
        std::string reason;
        currentAnswerBuffer = buffer.get();
        const int pixels = isRegularFile(picture.get(), reply) ? answer(asked, picture.get(), reply, reason) : -1;
        currentAnswerBuffer = -1;
        const bool sent = decoderFraming::sendReply(decoderProtocol::channelDescriptor, reply, reason, pixels);
        if (pixels >= 0)
            close(pixels);
        if (!sent)
            return;
    }
}

} // namespace decoderChannel
