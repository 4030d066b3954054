#include "protocol/decoderChannel.h"

#include "platform/descriptorIo.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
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

namespace {

bool readRequest(decoderProtocol::request& asked, std::string& path)
{
    if (!readAll(channel, &asked, sizeof asked) || asked.magic != decoderProtocol::magic ||
        asked.pathBytes > decoderProtocol::maxPathBytes)
        return false;
    path.assign(asked.pathBytes, '\0');
    return readAll(channel, path.data(), path.size()) && path.find('\0') == std::string::npos;
}

} // namespace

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

namespace {

// The reply, the reason and, unless `pixels` is -1, the memfd.
bool sendReply(decoderProtocol::reply& answer, const std::string& reason, int pixels)
{
    answer.magic = decoderProtocol::magic;
    answer.reasonBytes = std::uint32_t(std::min<std::size_t>(reason.size(), decoderProtocol::maxReasonBytes));
    iovec part{&answer, sizeof answer};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (pixels >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &pixels, sizeof pixels);
    }
    ssize_t sent;
    do
        sent = sendmsg(channel, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent <= 0)
        return false;
    // The descriptor went with the first byte; the rest of the header follows.
    return writeAll(channel, reinterpret_cast<const char*>(&answer) + sent, sizeof answer - std::size_t(sent)) &&
           writeAll(channel, reason.data(), answer.reasonBytes);
}

} // namespace

void serveRequests(answerFunction answer)
{
    for (;;) {
        decoderProtocol::request asked;
        std::string path;
        if (!readRequest(asked, path))
            return;
        limitMemory(asked.maxPixels);
        decoderProtocol::reply reply{};
        std::string reason;
        const int pixels = answer(asked, path, reply, reason);
        const bool sent = sendReply(reply, reason, pixels);
        if (pixels >= 0)
            close(pixels);
        if (!sent)
            return;
    }
}

} // namespace decoderChannel
