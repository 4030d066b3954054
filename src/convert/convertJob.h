// SPDX-License-Identifier: GPL-3.0-or-later
// One picture of a tessarine-convert run: what the command asks for, where
// the picture's art goes, and converting it.
#pragma once

#include "app/appSettings.h"
#include "app/conversionPipeline.h"
#include "core/fine/fineArt.h"
#include "core/rule/autoLevels.h"
#include "core/rule/conversionTypes.h"
#include "loader/pixelLoader.h"
#include "platform/terminalSize.h"

#include <wx/log.h>
#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <string>

// "-" as a picture is standard input, as the output "-" is standard output.
inline const wxString standardStream = "-";
inline const wxString standardInputName = "standard input"; // in messages and headers
inline const wxString standardInputFile = "stdin";          // its output's name in a folder

// The dialog's rule, or the fine style (core/fine).
enum class artStyle { dialog, fine };

struct commandRequest {
    outputFormat format = outputFormat::text;
    std::optional<artStyle> style; // none: fine on a terminal, else dialog
    fineSettings fine;             // its ramp: only ramps given as options
    colourDepth colours = colourDepth::trueColour;
    std::optional<long> width;
    std::optional<long> height;
    cutoffSet cutoffs;
    std::optional<givenCutoffs> autoLevels; // set: each picture's own cutoffs, around those given
    rampText light;
    rampText dark;
    wxString output = standardStream; // a file, a folder, or "-" for standard output
    std::uint64_t maxPixels = defaultMaxPixels;
    long jobs = 1;                              // pictures converted at once
    std::optional<backgroundColour> background; // transparent pixels laid over it; none: their stored colours
    std::optional<long> frame;       // of an animation, from 1; none: the first, with a word when there are more
    std::uint64_t decoderMemory = 0; // each decoder's share of the memory available; 0: not known
    cellSize cells;                  // a png's cells
    bool darkPage = false;           // the art is for a dark page: a png is drawn in light ink on black
    std::string fontFile;            // a png's font
};

// Where the art of each picture goes and how it is sized there.
struct destination {
    wxString output;
    std::optional<terminalArea> terminal; // when it is shown on a terminal
    bool header = false;                  // one of several on standard output
    bool firstHeader = false;
};

// One picture to convert and where its art goes. The loader reads `readFrom`:
// the picture itself, or a copy of standard input made before the batch was
// shared out; unless standard input is still to be copied when its turn comes.
struct pictureJob {
    wxString input;
    wxString readFrom;
    bool copyStandardInput = false;
    destination to;
};

// One picture's share of a batch's output while pictures are converted at
// once: held until the pictures before it are out, then written as a run of
// one picture at a time would have written it.
struct heldPicture {
    bool header = false;  // its art comes under a header, whose form depends on the pictures before it
    std::string art;      // for standard output
    std::string messages; // for standard error, worded as the log words them
    bool converted = false;
};

// The name a picture goes by in messages and headers.
wxString shownNameOf(const wxString& input);

// Before each picture's art when several go to standard output.
void writeHeader(const wxString& input, bool first);

// Converts one picture, writing to standard output as it goes, or, given
// `held`, keeping what is meant for it there. Failures are reported through
// the log, naming the picture.
[[nodiscard]] bool convertOne(pixelLoader& loader, const pictureJob& picture, const commandRequest& request,
                              heldPicture* held = nullptr);

// A message as a plain line for standard error, without a time stamp;
// nothing for the debugging levels.
std::string logLine(wxLogLevel level, const wxString& message);
