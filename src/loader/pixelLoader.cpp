#include "loader/pixelLoader.h"

#include "core/text/utf8Text.h"
#include "platform/descriptorIo.h"
#include "platform/programFolder.h"
#include "platform/textBytes.h"
#include "protocol/decoderFraming.h"
#include "protocol/decoderProtocol.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The decoded pixels from the decoder's memfd: RGB, then alpha if any. The
// memfd must be sealed against writes and exactly as long as the picture.
bool pixelsFromMemfd(int fd, const decoderProtocol::reply& answer, std::uint64_t width, std::uint64_t height,
                     decodedPixels& picture)
{
    const std::uint64_t pixels = width * height;
    const std::uint64_t bytes = pixels * (answer.hasAlpha ? 4 : 3);
    struct stat info;
    const int seals = fcntl(fd, F_GET_SEALS);
    if (fstat(fd, &info) != 0 || std::uint64_t(info.st_size) != bytes || seals < 0 || !(seals & F_SEAL_WRITE))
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

loadStatus statusOf(decoderProtocol::status outcome)
{
    switch (outcome) {
    case decoderProtocol::status::decoded:
        return loadStatus::loaded;
    case decoderProtocol::status::cannotOpen:
        return loadStatus::cannotOpen;
    case decoderProtocol::status::notRegular:
        return loadStatus::notRegular;
    case decoderProtocol::status::unknownFormat:
        return loadStatus::unknownFormat;
    case decoderProtocol::status::empty:
        return loadStatus::empty;
    case decoderProtocol::status::tooLarge:
        return loadStatus::tooLarge;
    case decoderProtocol::status::damaged:
        return loadStatus::damaged;
    case decoderProtocol::status::undecodable:
        return loadStatus::undecodable;
    case decoderProtocol::status::declined: // only the grid decoder may decline
        break;
    }
    return loadStatus::decoderStopped;
}

wxString kindOfFile(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return _("a folder");
    case S_IFIFO:
        return _("a named pipe");
    case S_IFCHR:
    case S_IFBLK:
        return _("a device");
    case S_IFSOCK:
        return _("a socket");
    }
    return _("not a regular file");
}

// $variable, else `name` beside the running program, else in
// ../libexec/tessarine/ from it.
std::string helperProgramPath(const char* variable, const std::string& name)
{
    if (const char* chosen = std::getenv(variable); chosen && *chosen)
        return chosen;
    const std::string folder = runningProgramFolder();
    for (const std::string& candidate : {folder + "/" + name, folder + "/../libexec/tessarine/" + name})
        if (isExecutableFile(candidate))
            return candidate;
    return folder + "/" + name;
}

} // namespace

std::string decoderProgramPath()
{
    return helperProgramPath("TESSARINE_DECODER", "tessarine-decode");
}

std::string gridDecoderProgramPath()
{
    return helperProgramPath("TESSARINE_GRID_DECODER", "tessarine-decode-grid");
}

bool decoderProcess::start(std::string& reason)
{
    const std::string program = programPath();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The decoders' own chatter (and any report of a crash) is not for the
    // user; the loader words one message per failed picture.
    if (!std::getenv("TESSARINE_DECODER_STDERR"))
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], decoderProtocol::channelDescriptor);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const int spawned = posix_spawn(&process, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        process = -1;
        reason = program + ": " + std::strerror(spawned);
        return false;
    }
    channel = ends[0];
    return true;
}

int decoderProcess::stop()
{
    if (channel >= 0)
        close(channel);
    channel = -1;
    int how = 0;
    if (process > 0) {
        kill(process, SIGKILL);
        while (waitpid(process, &how, 0) < 0 && errno == EINTR) {
        }
    }
    process = -1;
    return how;
}

pixelLoader::pixelLoader(const loadLimits& chosen)
    : limits(chosen), gridDecoder(gridDecoderProgramPath), fullDecoder(decoderProgramPath)
{
}

pixelLoad pixelLoader::load(const wxString& path, const gridRequest& wanted)
{
    const std::string name = fileNameBytes(path);
    pixelLoad result;
    if (name.empty() || name.size() > decoderProtocol::maxPathBytes) {
        result.status = loadStatus::cannotOpen;
        result.error = name.empty() ? ENOENT : ENAMETOOLONG;
        return result;
    }
    // A grid decoder that cannot be started only costs speed: the full
    // decoder makes every grid too. One that dies or hangs on a picture has
    // failed that picture.
    if (decoderProtocol::asksForGrid(wanted)) {
        std::optional<pixelLoad> streamed = loadWith(gridDecoder, name, wanted, true);
        if (streamed && streamed->status != loadStatus::noDecoder)
            return std::move(*streamed);
    }
    return loadWith(fullDecoder, name, wanted, false).value();
}

std::optional<pixelLoad> pixelLoader::loadWith(decoderProcess& decoder, const std::string& pathBytes,
                                               const gridRequest& wanted, bool mayDecline)
{
    pixelLoad failure;
    if (!decoder.running() && !decoder.start(failure.reason)) {
        failure.status = loadStatus::noDecoder;
        return failure;
    }
    std::optional<pixelLoad> result = exchange(decoder, pathBytes, wanted, mayDecline);
    if (result && (result->status == loadStatus::decoderStopped || result->status == loadStatus::timedOut))
        decoder.stop(); // the next picture gets a fresh decoder
    return result;
}

std::optional<pixelLoad> pixelLoader::exchange(decoderProcess& decoder, const std::string& pathBytes,
                                               const gridRequest& wanted, bool mayDecline)
{
    pixelLoad result;
    result.limit = limits.maxPixels;
    decoderProtocol::request asked{};
    asked.maxPixels = limits.maxPixels;
    asked.kind = decoderProtocol::requestKind::picture;
    const bool asGrid = decoderProtocol::asksForGrid(wanted);
    if (asGrid)
        decoderProtocol::putGrid(asked, wanted);
    const auto deadline = decoderFraming::steadyClock::now() + std::chrono::seconds(limits.timeoutSeconds);
    decoderProtocol::reply answer{};
    ownedDescriptor pixels;
    const int channel = decoder.socket();
    decoderFraming::received got = decoderFraming::received::closed;
    if (decoderFraming::sendRequest(channel, asked, pathBytes))
        got = decoderFraming::receiveReply(channel, deadline, answer, result.reason, pixels.address());
    if (got != decoderFraming::received::complete) {
        result.status = got == decoderFraming::received::timedOut ? loadStatus::timedOut : loadStatus::decoderStopped;
        if (got == decoderFraming::received::closed) {
            // A decoder that died on its own says how; one that broke the
            // protocol is stopped here.
            const int how = decoder.stop();
            if (WIFSIGNALED(how) && WTERMSIG(how) != SIGKILL)
                result.error = WTERMSIG(how);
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
    if (result.status != loadStatus::loaded)
        return result;
    result.scaledToGrid = answer.scaledToGrid != 0;
    result.noMemoryForGrid = answer.noMemoryForGrid != 0;
    const bool hasPixels = pixels.get() >= 0;
    const bool wellFormed = sizeUsable(answer, limits.maxPixels) &&
                            (asGrid ? gridAsAsked(answer, hasPixels, wanted) : hasPixels && !result.scaledToGrid);
    if (!wellFormed ||
        (hasPixels && !pixelsFromMemfd(pixels.get(), answer, result.scaledToGrid ? answer.gridColumns : answer.width,
                                       result.scaledToGrid ? answer.gridRows : answer.height, result.pixels))) {
        result.status = loadStatus::decoderStopped;
        result.pixels = decodedPixels();
        result.scaledToGrid = false;
        result.noMemoryForGrid = false;
    }
    return result;
}

wxString describeLoadFailure(const pixelLoad& result, const wxString& name)
{
    // The decoder's words may quote the picture's own bytes.
    wxString reason = textOfUtf8(escapeControlCharacters(result.reason));
    reason.Trim().RemoveLast(reason.EndsWith(".") ? 1 : 0); // the sentence adds its own
    const wxString shownName = readableName(name);
    switch (result.status) {
    case loadStatus::loaded:
        break;
    case loadStatus::cannotOpen:
        return wxString::Format(_("'%s' cannot be opened: %s."), shownName, wxSysErrorMsgStr(result.error));
    case loadStatus::notRegular:
        return wxString::Format(_("'%s' is %s, not a picture file."), shownName, kindOfFile(result.fileMode));
    case loadStatus::unknownFormat:
        return wxString::Format(_("'%s' is not a picture in any format this program reads."), shownName);
    case loadStatus::empty:
        return wxString::Format(_("'%s' is empty: it holds no picture."), shownName);
    case loadStatus::tooLarge:
        return wxString::Format(_("'%s' is %llu x %llu pixels, more than the limit of %llu pixels (MaxPixels)."),
                                shownName, (unsigned long long)result.width, (unsigned long long)result.height,
                                (unsigned long long)result.limit);
    case loadStatus::damaged:
        return wxString::Format(_("'%s' is damaged: %s."), shownName, reason);
    case loadStatus::undecodable:
        return wxString::Format(_("'%s' cannot be read as a picture: %s."), shownName, reason);
    case loadStatus::decoderStopped:
        if (result.error > 0)
            return wxString::Format(_("'%s' cannot be read as a picture: it made the decoder fail (signal %d)."),
                                    shownName, result.error);
        return wxString::Format(_("'%s' cannot be read as a picture: it made the decoder fail."), shownName);
    case loadStatus::timedOut:
        return wxString::Format(_("'%s' cannot be read as a picture: decoding took longer than the limit."),
                                shownName);
    case loadStatus::noDecoder:
        return wxString::Format(_("'%s' cannot be read: the picture decoder could not be started (%s)."), shownName,
                                reason);
    }
    return wxString();
}
