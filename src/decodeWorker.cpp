// tessarine-decode: the decoder process behind the picture loader. It reads
// requests (a path, a pixel limit and maybe a conversion's grid) from the
// socket on descriptor 3 and answers each with the outcome and, for a decoded
// picture, a sealed memfd holding its pixels or only those of the grid. It
// lives until the loader closes the socket; a picture that kills it costs
// only this process.

#include "decoderProtocol.h"
#include "descriptorIo.h"
#include "pictureDecoding.h"
#include "pictureHandlers.h"

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int channel = 3;

// Limits for one picture. The address-space limit keeps a decoder that
// allocates beyond what the header said from taking the machine's memory;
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

void confine()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

// The pixels in a memfd sealed against any change, so that what the loader
// reads is what was decoded.
int pixelsInMemfd(const wxImage& picture)
{
    const int fd = memfd_create("tessarine-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    const std::size_t pixels = std::size_t(picture.GetWidth()) * std::size_t(picture.GetHeight());
    const bool written = writeAll(fd, picture.GetData(), pixels * 3) &&
                         (!picture.HasAlpha() || writeAll(fd, picture.GetAlpha(), pixels)) &&
                         fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
    if (!written) {
        close(fd);
        return -1;
    }
    return fd;
}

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

bool serveOne()
{
    decoderProtocol::request asked;
    if (!readAll(channel, &asked, sizeof asked) || asked.magic != decoderProtocol::magic ||
        asked.pathBytes > decoderProtocol::maxPathBytes)
        return false;
    std::string path(asked.pathBytes, '\0');
    if (!readAll(channel, path.data(), path.size()) || path.find('\0') != std::string::npos)
        return false;

    limitMemory(asked.maxPixels);
    gridRequest wanted;
    if (asked.kind == decoderProtocol::requestKind::grid) {
        wanted.columns = long(asked.gridColumns);
        wanted.rows = long(asked.gridRows);
    }
    decodeOutcome outcome = decodePictureFile(path, asked.maxPixels, wanted);
    decoderProtocol::reply answer{};
    answer.outcome = outcome.outcome;
    answer.error = outcome.error;
    answer.fileMode = outcome.fileMode;
    answer.width = outcome.width;
    answer.height = outcome.height;
    int pixels = -1;
    if (outcome.outcome == decoderProtocol::status::decoded) {
        const wxImage& picture = outcome.picture;
        answer.scaledToGrid = outcome.scaledToGrid;
        if (outcome.scaledToGrid) {
            answer.gridColumns = std::uint32_t(picture.GetWidth());
            answer.gridRows = std::uint32_t(picture.GetHeight());
        }
        answer.hasAlpha = picture.HasAlpha();
        answer.hasMask = picture.HasMask();
        if (picture.HasMask()) {
            answer.mask[0] = picture.GetMaskRed();
            answer.mask[1] = picture.GetMaskGreen();
            answer.mask[2] = picture.GetMaskBlue();
        }
        pixels = pixelsInMemfd(picture);
        if (pixels < 0) {
            answer.outcome = decoderProtocol::status::undecodable;
            outcome.reason = "not enough memory to pass the picture on";
        }
    }
    outcome.picture = wxImage(); // freed before the next picture
    const bool sent = sendReply(answer, outcome.reason, pixels);
    if (pixels >= 0)
        close(pixels);
    return sent;
}

} // namespace

int main(int argc, char** argv)
{
    confine();
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk())
        return 1;
    addPictureHandlers();
    while (serveOne()) {
    }
    return 0;
}
