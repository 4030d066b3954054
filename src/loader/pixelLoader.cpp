// SPDX-License-Identifier: GPL-3.0-or-later
#include "loader/pixelLoader.h"

#include "platform/descriptorIo.h"
#include "platform/textBytes.h"
#include "protocol/decoderChannel.h"
#include "protocol/decoderFraming.h"
#include "protocol/decoderProtocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A decoder lives through this many pictures' processor time at most: its
// hard limit, past which the kernel ends it whatever it does.
constexpr std::uint32_t picturesOfProcessorTime = 8;

// The loader stops a decoder this long after its share of processor time, so
// that one that heeds its soft limit ends on its own first.
constexpr int processorGraceSeconds = 2;

// A memfd that nobody, the decoder included, can change any more, exactly
// `bytes` long: sealed against writes (which also means no writable mapping
// of it is left) and against growing or shrinking.
bool frozenMemfd(int fd, std::uint64_t bytes)
{
    constexpr int frozen = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW;
    struct stat info;
    const int seals = fcntl(fd, F_GET_SEALS);
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && std::uint64_t(info.st_size) == bytes && seals >= 0 &&
           (seals & frozen) == frozen;
}

bool sameFile(int one, int other)
{
    struct stat first, second;
    return fstat(one, &first) == 0 && fstat(other, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The decoded pixels from the memfd the decoder was given to answer in, and
// gave back: RGB, then alpha if any.
bool pixelsFromMemfd(int fd, int handed, const decoderProtocol::reply& answer, std::uint64_t width,
                     std::uint64_t height, decodedPixels& picture)
{
    const std::uint64_t pixels = width * height;
    if (!sameFile(fd, handed) || !frozenMemfd(fd, pixels * (answer.hasAlpha ? 4 : 3)))
        return false;
    decodedPixels made;
    made.width = std::uint32_t(width);
    made.height = std::uint32_t(height);
    made.rgb.reset(static_cast<unsigned char*>(std::malloc(pixels * 3)));
    if (!made.rgb || !readAllAt(fd, made.rgb.get(), pixels * 3, 0))
        return false;
    if (answer.hasAlpha) {
        made.alpha.reset(static_cast<unsigned char*>(std::malloc(pixels)));
        if (!made.alpha || !readAllAt(fd, made.alpha.get(), pixels, pixels * 3))
            return false;
    }
    made.hasMask = answer.hasMask != 0;
    std::memcpy(made.mask, answer.mask, sizeof made.mask);
    picture = std::move(made);
    return true;
}

// What came back for a grid request must be the grid the converter would
// make, or no pixels when there is none to make or no memory for it.
bool gridAsAsked(const decoderProtocol::reply& answer, bool hasPixels, const gridRequest& wanted)
{
    const gridSize cells = gridSizeFor(wanted, long(answer.width), long(answer.height));
    if (!answer.scaledToGrid)
        return !hasPixels && (cells.empty() || answer.noMemoryForGrid);
    return hasPixels && long(answer.gridColumns) == cells.columns && long(answer.gridRows) == cells.rows;
}

// A wellformed picture's size, as far as the loader can hold it.
bool sizeUsable(const decoderProtocol::reply& answer, std::uint64_t maxPixels)
{
    return answer.width > 0 && answer.height > 0 && answer.width <= INT32_MAX && answer.height <= INT32_MAX &&
           answer.width * answer.height <= maxPixels;
}

// A decoder that must take every file and declines one broke the protocol.
loadStatus statusOf(decoderProtocol::status outcome)
{
    if (outcome == decoderProtocol::status::declined)
        return loaderCase::decoderStopped;
    return outcome;
}

// The decoder's first words: it runs, confined. Complete only when they were
// the greeting.
decoderFraming::received awaitGreeting(decoderProcess& decoder, decoderFraming::steadyClock::time_point deadline,
                                       int cancelSignal)
{
    decoderGreeting::greeting hello{};
    const decoderFraming::received got =
        decoderFraming::receiveGreeting(decoder.socket(), deadline, hello, cancelSignal);
    if (got == decoderFraming::received::complete)
        decoder.greetedNow();
    return got;
}

// The reading of the decoder's processor clock at which this picture's time
// is up, whatever the decoder did to its own limits; none without a limit.
std::optional<decoderFraming::processorWatch> processorWatchFor(const decoderProcess& decoder, std::uint32_t cpuSeconds)
{
    const std::optional<clockid_t> clock = decoder.processorClock();
    timespec used;
    if (cpuSeconds == 0 || !clock || clock_gettime(*clock, &used) != 0)
        return std::nullopt;
    const auto now = std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
    return decoderFraming::processorWatch{*clock, now + std::chrono::seconds(cpuSeconds + processorGraceSeconds)};
}

// A decoder that went before it was ready failed to start, whatever the
// picture: a missing library, a program that is no decoder.
pixelLoad notStarted(decoderProcess& decoder)
{
    pixelLoad failure;
    failure.status = loaderCase::noDecoder;
    const int how = decoder.stop();
    if (WIFSIGNALED(how))
        failure.reason = "it stopped at once, on signal " + std::to_string(WTERMSIG(how));
    else
        failure.reason = "it stopped at once, with exit status " + std::to_string(WEXITSTATUS(how));
    return failure;
}

// The memfd a decoder answers in, `bytes` long and sealed against growing:
// the decoder cuts it to the answer's length and seals the rest, and can
// hold no more memory in it than this. Unwritten, it takes none.
int answerBuffer(std::uint64_t bytes)
{
    const int fd = memfd_create("tessarine-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd >= 0 && ftruncate(fd, off_t(bytes)) == 0 && fcntl(fd, F_ADD_SEALS, F_SEAL_GROW) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// No answer can be larger than the decoder's address space, where it is
// made first; the AddressSanitizer build, which sets no limit, gets what the
// limit would be.
std::uint64_t answerBufferBytes(const loadLimits& limits)
{
    if (limits.memoryBytes > 0)
        return limits.memoryBytes;
    const std::uint64_t limit = decoderChannel::memoryLimitFor(limits.maxPixels);
    return limit > 0 ? limit : (std::uint64_t(1) << 30) + 12 * limits.maxPixels;
}

// The picture's file opened for reading: a regular file only, checked on what
// was opened, not on the name. -1 otherwise, with the failure in `result`.
int openRegularPicture(const std::string& name, pixelLoad& result)
{
    if (name.empty()) {
        result.status = decoderVerdict::cannotOpen;
        result.error = ENOENT;
        return -1;
    }
    // Non-blocking, so that a named pipe cannot hold the open.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.status = decoderVerdict::cannotOpen;
        result.error = errno;
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.status = decoderVerdict::notRegular;
        result.fileMode = info.st_mode;
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

loadCanceller::loadCanceller() : signal(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

loadCanceller::~loadCanceller()
{
    if (signal >= 0)
        close(signal);
}

void loadCanceller::cancel()
{
    const std::uint64_t one = 1;
    if (signal >= 0 && write(signal, &one, sizeof one) < 0) {
        // Already counted to the limit: cancelled all the same.
    }
}

pixelLoader::pixelLoader(const loadLimits& chosen)
    : limits(chosen), gridDecoder(gridDecoderProgramPath), fullDecoder(decoderProgramPath)
{
}

pixelLoad pixelLoader::load(const wxString& path, const gridRequest& wanted, const loadCanceller* canceller)
{
    cancelSignal = canceller ? canceller->descriptor() : -1;
    pixelLoad result;
    const ownedDescriptor picture(openRegularPicture(fileNameBytes(path), result));
    if (picture.get() < 0)
        return result;
    // A grid decoder that cannot be started only costs speed: the full
    // decoder makes every grid too. One that dies or hangs on a picture has
    // failed that picture.
    if (decoderProtocol::asksForGrid(wanted)) {
        std::optional<pixelLoad> streamed = loadWith(gridDecoder, picture.get(), wanted, true);
        if (streamed && streamed->status != loaderCase::noDecoder)
            return std::move(*streamed);
    }
    return loadWith(fullDecoder, picture.get(), wanted, false).value();
}

std::optional<pixelLoad> pixelLoader::loadWith(decoderProcess& decoder, int picture, const gridRequest& wanted,
                                               bool mayDecline)
{
    // A decoder's hard memory limit was set for the pixel limit it started
    // under, and its hard processor limit for its life; neither can be raised
    // from inside, so a decoder without the room for this picture is
    // replaced.
    const std::uint32_t cpuSeconds = std::uint32_t(std::max(limits.cpuSeconds, 0));
    const std::optional<double> timeLeft = decoder.running() ? decoder.processorTimeLeft() : std::nullopt;
    if (decoder.running() && (decoder.startedForPixels() != limits.maxPixels ||
                              (cpuSeconds > 0 && (!timeLeft || *timeLeft < cpuSeconds + processorGraceSeconds + 1))))
        decoder.stop();
    pixelLoad failure;
    const std::uint32_t lifetime = cpuSeconds * picturesOfProcessorTime + processorGraceSeconds + 1;
    if (!decoder.running() && !decoder.start(failure.reason, limits.maxPixels, cpuSeconds > 0 ? lifetime : 0)) {
        failure.status = loaderCase::noDecoder;
        return failure;
    }
    std::optional<pixelLoad> result = exchange(decoder, picture, wanted, mayDecline);
    if (result && (result->status == loaderCase::decoderStopped || result->status == loaderCase::timedOut ||
                   result->status == loaderCase::outOfCpuTime || result->status == loaderCase::cancelled ||
                   result->status == loaderCase::noDecoder))
        decoder.stop(); // the next picture gets a fresh decoder
    return result;
}

std::optional<pixelLoad> pixelLoader::exchange(decoderProcess& decoder, int picture, const gridRequest& wanted,
                                               bool mayDecline)
{
    pixelLoad result;
    result.limit = limits.maxPixels;
    decoderProtocol::request asked{};
    asked.maxPixels = limits.maxPixels;
    asked.cpuSeconds = std::uint32_t(std::max(limits.cpuSeconds, 0));
    asked.memoryBytes = limits.memoryBytes;
    asked.kind = decoderProtocol::requestKind::picture;
    const bool asGrid = decoderProtocol::asksForGrid(wanted);
    if (asGrid)
        decoderProtocol::putGrid(asked, wanted);
    const auto deadline = decoderFraming::steadyClock::now() + std::chrono::seconds(limits.wallLimit());
    decoderProtocol::reply answer{};
    ownedDescriptor pixels;
    const ownedDescriptor buffer(answerBuffer(answerBufferBytes(limits)));
    if (buffer.get() < 0) {
        result.status = loaderCase::noDecoder;
        result.reason = std::strerror(errno);
        return result;
    }
    const int channel = decoder.socket();
    decoderFraming::received got =
        decoder.ready() ? decoderFraming::received::complete : awaitGreeting(decoder, deadline, cancelSignal);
    if (got == decoderFraming::received::closed && !decoder.ready())
        return notStarted(decoder);
    if (got == decoderFraming::received::complete) {
        const std::optional<decoderFraming::processorWatch> watch = processorWatchFor(decoder, asked.cpuSeconds);
        got = decoderFraming::sendRequest(channel, asked, picture, buffer.get())
                  ? decoderFraming::receiveReply(channel, deadline, answer, result.reason, pixels.address(),
                                                 cancelSignal, watch ? &*watch : nullptr)
                  : decoderFraming::received::closed;
    }
    if (got == decoderFraming::received::cancelled) {
        result.status = loaderCase::cancelled;
        result.reason.clear();
        return result;
    }
    if (got == decoderFraming::received::outOfCpuTime) {
        result.status = loaderCase::outOfCpuTime;
        result.timeLimit = limits.cpuSeconds;
        result.reason.clear();
        return result;
    }
    if (got != decoderFraming::received::complete) {
        result.status = got == decoderFraming::received::timedOut ? loaderCase::timedOut : loaderCase::decoderStopped;
        result.timeLimit = limits.wallLimit();
        if (got == decoderFraming::received::closed) {
            // A decoder that died on its own says how; one that broke the
            // protocol is stopped here.
            const int how = decoder.stop();
            if (WIFSIGNALED(how) && WTERMSIG(how) != SIGKILL)
                result.error = WTERMSIG(how);
            if ((WIFSIGNALED(how) && WTERMSIG(how) == SIGXCPU) ||
                (WIFEXITED(how) && WEXITSTATUS(how) == decoderProtocol::outOfCpuTimeExit)) {
                result.status = loaderCase::outOfCpuTime;
                result.timeLimit = limits.cpuSeconds;
            }
        }
        result.reason.clear();
        return result;
    }
    // A decoder that must take every file and declines one broke the
    // protocol: statusOf says so.
    if (answer.outcome == decoderProtocol::status::declined && mayDecline)
        return std::nullopt;
    result.status = statusOf(answer.outcome);
    result.error = answer.error;
    result.fileMode = answer.fileMode;
    result.width = answer.width;
    result.height = answer.height;
    result.frames = answer.frames > 0 ? answer.frames : 1;
    if (result.status == decoderVerdict::tooManyScans || result.status == decoderVerdict::tooManyTiles) {
        result.parts = std::uint64_t(std::max(answer.error, 0));
        result.limit = answer.fileMode;
        result.error = 0;
        result.fileMode = 0;
    }
    if (result.status != loadStatus::loaded)
        return result;
    result.scaledToGrid = answer.scaledToGrid != 0;
    result.noMemoryForGrid = answer.noMemoryForGrid != 0;
    const bool hasPixels = pixels.get() >= 0;
    const bool wellFormed = sizeUsable(answer, limits.maxPixels) &&
                            (asGrid ? gridAsAsked(answer, hasPixels, wanted) : hasPixels && !result.scaledToGrid);
    if (!wellFormed ||
        (hasPixels &&
         !pixelsFromMemfd(pixels.get(), buffer.get(), answer, result.scaledToGrid ? answer.gridColumns : answer.width,
                          result.scaledToGrid ? answer.gridRows : answer.height, result.pixels))) {
        result.status = loaderCase::decoderStopped;
        result.pixels = decodedPixels();
        result.scaledToGrid = false;
        result.noMemoryForGrid = false;
    }
    return result;
}
