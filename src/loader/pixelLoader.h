// Loading untrusted pictures. Decoding happens in separate decoder processes
// under memory and time limits: a picture that crashes, hangs or exhausts a
// decoder fails on its own and takes nothing else down. A grid of a JPEG or
// PNG comes from the small grid decoder; everything else, and whatever it
// declines, from the full decoder. Each decoder process serves a whole batch
// and is started again after it dies. This side needs only the toolkit's base:
// the pixels come back as plain bytes.
#pragma once

#include "core/rule/conversionTypes.h"
#include "core/size/gridScale.h"
#include "protocol/decoderProtocol.h"

#include <wx/string.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <ctime>
#include <sys/types.h>

// 16384 x 16384: room for any camera or scanner picture, far below what would
// exhaust an ordinary machine.
constexpr std::uint64_t defaultMaxPixels = std::uint64_t(16384) * 16384;

struct loadLimits {
    std::uint64_t maxPixels = defaultMaxPixels;
    // Processor time per picture: a hostile picture can make a decoder work
    // for ever, while the largest legitimate ones take 10 to 20 s. Processor
    // time, not wall time, so that a busy machine fails no picture.
    int cpuSeconds = 60;
    // The wall-clock backstop, for a decoder that waits instead of working;
    // 0: five times the processor time.
    int wallSeconds = 0;
    // Each decoder's address space; 0: what `maxPixels` needs
    // (decoderChannel::memoryLimitFor). A run of several decoders gives each its share.
    std::uint64_t memoryBytes = 0;

    int wallLimit() const { return wallSeconds > 0 ? wallSeconds : 5 * cpuSeconds; }
};

// Lets another thread stop a load under way: its decoder is stopped and the
// load ends as cancelled. One per load; a cancel before the load starts
// cancels it at once.
class loadCanceller {
public:
    loadCanceller();
    ~loadCanceller();
    loadCanceller(const loadCanceller&) = delete;
    loadCanceller& operator=(const loadCanceller&) = delete;

    void cancel();
    // Readable once cancelled; -1 when none could be made, and then the load
    // cannot be cancelled.
    int descriptor() const { return signal; }

private:
    int signal = -1;
};

// What the decoder said of a picture, as it crossed the socket: `decoded`,
// or why not.
using decoderVerdict = decoderProtocol::status;

// What only the loader sees: the decoder that never answered.
enum class loaderCase : std::uint8_t {
    decoderStopped, // the decoder process died (`error`: signal) or broke the protocol
    outOfCpuTime,   // the decoder used more processor time than `timeLimit`
    timedOut,       // the decoder took longer than the wall-clock `timeLimit`
    noDecoder,      // the decoder process could not be started; `reason`
    cancelled,      // stopped through its loadCanceller
};

// How a load ended: the decoder's verdict (see decoderProtocol::status for
// which fields each fills in), or one of the loader's own cases. A decoder's
// `declined` never reaches a load's caller.
class loadStatus {
public:
    static constexpr decoderVerdict loaded = decoderVerdict::decoded;

    constexpr loadStatus(decoderVerdict said) : verdict(said) {}
    constexpr loadStatus(loaderCase seen) : ownCase(seen), fromLoader(true) {}

    // The decoder's verdict; none when the loader's own case ended the load.
    constexpr std::optional<decoderVerdict> decoderSaid() const
    {
        return fromLoader ? std::nullopt : std::optional<decoderVerdict>(verdict);
    }
    constexpr std::optional<loaderCase> loaderSaw() const
    {
        return fromLoader ? std::optional<loaderCase>(ownCase) : std::nullopt;
    }

    friend constexpr bool operator==(loadStatus a, loadStatus b)
    {
        return a.fromLoader == b.fromLoader && (a.fromLoader ? a.ownCase == b.ownCase : a.verdict == b.verdict);
    }
    friend constexpr bool operator!=(loadStatus a, loadStatus b) { return !(a == b); }

private:
    decoderVerdict verdict = decoderVerdict::decoded;
    loaderCase ownCase = loaderCase::decoderStopped;
    bool fromLoader = false;
};

struct freeBytes {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};
// Allocated with malloc, so that the toolkit's image can take the bytes over.
using pixelBytes = std::unique_ptr<unsigned char, freeBytes>;

// Decoded pixels: width x height RGB, and alpha when the picture has it.
struct decodedPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    pixelBytes rgb;
    pixelBytes alpha;
    bool hasMask = false;
    unsigned char mask[3] = {};
};

// A view of the pixels' RGB bytes; a null view when there are none.
inline pixelGrid pixelGridOf(const decodedPixels& pixels)
{
    return pixels.rgb ? pixelGrid{int(pixels.width), int(pixels.height), pixels.rgb.get()} : pixelGrid();
}

struct pixelLoad {
    loadStatus status = loaderCase::noDecoder;
    // When loaded: the whole picture, or with a grid asked for, the grid
    // (scaledToGrid), or no pixels at all when there was no grid to make or
    // no memory to make it (noMemoryForGrid).
    decodedPixels pixels;
    bool scaledToGrid = false; // width and height stay the whole picture's
    bool noMemoryForGrid = false;
    int error = 0;
    unsigned fileMode = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t limit = 0;
    std::uint32_t frames = 1; // of an animation
    int timeLimit = 0; // seconds
    std::uint64_t parts = 0; // the scans or tiles of tooManyScans and tooManyTiles
    std::string reason; // UTF-8
};

// One decoder program's process, started when first needed.
class decoderProcess {
public:
    explicit decoderProcess(std::string (*findProgram)()) : programPath(findProgram) {}
    ~decoderProcess() { stop(); }
    decoderProcess(const decoderProcess&) = delete;
    decoderProcess& operator=(const decoderProcess&) = delete;

    bool running() const { return channel >= 0; }
    int socket() const { return channel; }
    // False with the reason when the program cannot be started. Its memory
    // limit is the one for pictures of up to `maxPixels`; its processor time,
    // over its whole life, `cpuSeconds` (0: none).
    [[nodiscard]] bool start(std::string& reason, std::uint64_t maxPixels, std::uint32_t cpuSeconds = 0);
    // The process's wait status, 0 when none ran.
    int stop();
    std::uint64_t startedForPixels() const { return startedFor; }
    // The processor time it may still use before its hard limit, in
    // seconds; none when it has no limit.
    std::optional<double> processorTimeLeft() const;
    // Its processor clock, for the loader to watch while it waits.
    std::optional<clockid_t> processorClock() const;
    // Once the decoder said it is confined and ready.
    void greetedNow() { greeted = true; }
    bool ready() const { return greeted; }

private:
    std::string (*programPath)();
    pid_t process = -1;
    int channel = -1;
    std::uint64_t startedFor = 0;
    std::uint32_t cpuLifetime = 0;
    bool greeted = false;
};

class pixelLoader {
public:
    explicit pixelLoader(const loadLimits& limits = loadLimits());
    pixelLoader(const pixelLoader&) = delete;
    pixelLoader& operator=(const pixelLoader&) = delete;

    // With a grid asked for, only the grid comes back (see pixelLoad).
    // A load may be stopped from another thread through `canceller`.
    [[nodiscard]] pixelLoad load(const wxString& path, const gridRequest& wanted = gridRequest(),
                                 const loadCanceller* canceller = nullptr);
    void setLimits(const loadLimits& chosen) { limits = chosen; }

private:
    // Nothing when the decoder declined the file, which only one that
    // `mayDecline` may do.
    std::optional<pixelLoad> loadWith(decoderProcess& decoder, int picture, const gridRequest& wanted,
                                      bool mayDecline);
    std::optional<pixelLoad> exchange(decoderProcess& decoder, int picture, const gridRequest& wanted,
                                      bool mayDecline);

    int cancelSignal = -1; // of the load under way

    loadLimits limits;
    decoderProcess gridDecoder;
    decoderProcess fullDecoder;
};

// How many decoders a run may keep at work at once, and the address space of
// each, so that together they fit the memory the machine has available.
struct decoderBudget {
    long jobs = 1;
    std::uint64_t memoryBytes = 0; // per decoder; 0 when the memory available is not known
};

// `jobs` decoders for pictures of up to `maxPixels`, with `available` bytes
// free (MemAvailable): fewer when they would not fit, never none.
decoderBudget budgetFor(long jobs, std::uint64_t maxPixels, std::optional<std::uint64_t> available);

// One readable sentence for a failed load, naming the file.
wxString describeLoadFailure(const pixelLoad& result, const wxString& name);

// The layers of confinement the decoders run under on this machine, for
// people: "decoders confined by: seccomp, landlock, namespaces".
wxString describeDecoderConfinement();

// Where the decoder programs are: $TESSARINE_DECODER (or, for the grid
// decoder, $TESSARINE_GRID_DECODER), else beside the running program, else in
// ../libexec/tessarine/ from it.
std::string decoderProgramPath();
std::string gridDecoderProgramPath();
