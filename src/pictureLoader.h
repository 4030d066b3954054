// Loading untrusted pictures. Decoding happens in a separate decoder process
// under memory and time limits: a picture that crashes, hangs or exhausts a
// decoder fails on its own and takes nothing else down. One decoder process
// serves a whole batch and is started again after it dies.
#pragma once

#include "core/gridScale.h"

#include <wx/image.h>
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <sys/types.h>

// 16384 x 16384: room for any camera or scanner picture, far below what would
// exhaust an ordinary machine.
constexpr std::uint64_t defaultMaxPixels = std::uint64_t(16384) * 16384;

struct loadLimits {
    std::uint64_t maxPixels = defaultMaxPixels;
    int timeoutSeconds = 60; // per picture, wall time
};

enum class loadStatus {
    loaded,
    cannotOpen,     // `error`: errno
    notRegular,     // `fileMode`: a folder, a pipe, a device...
    unknownFormat,  // no decoder takes it
    tooLarge,       // `width` x `height` over the limit
    damaged,        // a header known to break decoders; `reason`
    undecodable,    // the decoder refused it or found it truncated; `reason`
    decoderStopped, // the decoder process died (`error`: signal) or broke the protocol
    timedOut,       // the decoder took longer than the limit
    noDecoder,      // the decoder process could not be started; `reason`
};

struct loadResult {
    loadStatus status = loadStatus::noDecoder;
    wxImage picture; // valid only when loaded
    bool scaledToGrid = false; // the picture is the grid asked for; width and height stay the whole picture's
    int error = 0;
    unsigned fileMode = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t limit = 0;
    std::string reason; // UTF-8
};

class pictureLoader {
public:
    explicit pictureLoader(const loadLimits& limits = loadLimits());
    ~pictureLoader();
    pictureLoader(const pictureLoader&) = delete;
    pictureLoader& operator=(const pictureLoader&) = delete;

    // With a grid asked for, the picture comes back already scaled to it
    // whenever the decoder can make it (scaledToGrid), else whole.
    loadResult load(const wxString& path, const gridRequest& wanted = gridRequest());
    void setLimits(const loadLimits& chosen) { limits = chosen; }

private:
    bool startDecoder(loadResult& failure);
    int stopDecoder(); // the decoder's wait status, 0 when none ran
    loadResult exchange(const std::string& pathBytes, const gridRequest& wanted);

    loadLimits limits;
    pid_t decoder = -1;
    int channel = -1;
};

// One readable sentence for a failed load, naming the file.
wxString describeLoadFailure(const loadResult& result, const wxString& name);

// Where the decoder program is: $TESSARINE_DECODER, else beside the running
// program, else in ../libexec/tessarine/ from it.
std::string decoderProgramPath();
