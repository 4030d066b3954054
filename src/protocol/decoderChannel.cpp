#include "protocol/decoderChannel.h"

#include "platform/descriptorIo.h"
#include "protocol/decoderFraming.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace decoderChannel {

void confine()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

// AddressSanitizer reserves far more address space than it uses, so its
// builds rely on the header checks alone.
void limitMemory(std::uint64_t maxPixels)
{
#if !defined(__SANITIZE_ADDRESS__)
    // Room for the program itself, the decoder's own buffers (a TIFF is read
    // as 4 bytes a pixel) and the picture with its alpha.
    const std::uint64_t bytes = (std::uint64_t(1) << 30) + 12 * maxPixels;
    rlimit memory;
    if (getrlimit(RLIMIT_AS, &memory) != 0)
        return;
    // Only the soft limit moves: a later picture may need more room.
    memory.rlim_cur = memory.rlim_max == RLIM_INFINITY ? rlim_t(bytes) : std::min(rlim_t(bytes), memory.rlim_max);
    setrlimit(RLIMIT_AS, &memory);
#else
    (void)maxPixels;
#endif
}

int openPictureFile(const std::string& path, decoderProtocol::status& outcome, int& error, unsigned& mode)
{
    // Non-blocking, so that a named pipe cannot hold the open.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        outcome = decoderProtocol::status::cannotOpen;
        error = errno;
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        outcome = decoderProtocol::status::notRegular;
        mode = info.st_mode;
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int pixelsInMemfd(const std::uint8_t* rgb, std::size_t rgbBytes, const std::uint8_t* alpha, std::size_t alphaBytes)
{
    const int fd = memfd_create("tessarine-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    const bool written = writeAll(fd, rgb, rgbBytes) && (alphaBytes == 0 || writeAll(fd, alpha, alphaBytes)) &&
                         fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
    if (!written) {
        close(fd);
        return -1;
    }
    return fd;
}

void serveRequests(answerFunction answer)
{
    for (;;) {
        decoderProtocol::request asked;
        std::string path;
        if (!decoderFraming::receiveRequest(decoderProtocol::channelDescriptor, asked, path))
            return;
        limitMemory(asked.maxPixels);
        decoderProtocol::reply reply{};
        std::string reason;
        const int pixels = answer(asked, path, reply, reason);
        const bool sent = decoderFraming::sendReply(decoderProtocol::channelDescriptor, reply, reason, pixels);
        if (pixels >= 0)
            close(pixels);
        if (!sent)
            return;
    }
}

} // namespace decoderChannel
