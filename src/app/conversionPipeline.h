// SPDX-License-Identifier: GPL-3.0-or-later
// The one way a picture becomes text art, shared by the dialog and the
// command-line converter: check the grid, run the chosen writer over the
// picture's working copy into an output, and commit the output. Each front
// end words the returned status in its own message. The dialog scales its
// picture with convertPicture (imageOps); the converter's decoder hands over
// the working copy itself.
#pragma once

#include "app/atomicFileSink.h"
#include "app/fileAccess.h"
#include "core/fine/fineArt.h"
#include "core/rule/ansiArt.h"
#include "core/rule/byteSink.h"
#include "core/rule/textArt.h"
#include "drawing/artPicture.h"

#include <wx/string.h>

#include <memory>

enum class outputFormat { text, html, ansi, png };

// The most characters a ramp may have: what the dialog's ramp fields hold.
// Both programs refuse longer ramps rather than cut them.
constexpr std::size_t maxRampCharacters = 65534;

struct conversionRequest {
    long columns = 0; // cells per line: twice the width in characters
    long rows = 0;
    cutoffSet cutoffs; // the text writer may write the cutoff bounds back
    rampText light;
    rampText dark;
    outputFormat format = outputFormat::text;
    colourDepth colours = colourDepth::trueColour; // for ansi
    // The fine style instead of the dialog's rule, for text and ansi; its
    // pixels may then be of any size (several a cell: see gridRequest).
    std::optional<fineSettings> fine;
    // For png: the text art drawn in the page's ink on its paper, each
    // character a cell of this size, in this font file.
    cellSize cells;
    pageColours page;
    std::string fontFile;
};

// Where a conversion's bytes go. A failure of open(), a write or commit() is
// kept, not logged: describeFailure() words it, naming the destination.
class outputTarget {
public:
    virtual ~outputTarget() = default;
    [[nodiscard]] virtual byteSink* open() = 0;
    [[nodiscard]] virtual bool commit() = 0;
    [[nodiscard]] virtual wxString describeFailure() const = 0;
};

// A file replaced all or nothing.
class fileTarget : public outputTarget {
public:
    explicit fileTarget(const wxString& destination) : path(destination) {}
    byteSink* open() override;
    [[nodiscard]] bool commit() override;
    [[nodiscard]] wxString describeFailure() const override;
    // For a verbose note: the folder took no new file (see atomicFileSink).
    [[nodiscard]] wxString describeInPlaceWrite() const;

private:
    wxString path;
    std::unique_ptr<atomicFileSink> sink;
};

// Standard output; a failed write is worded naming `shownName`.
class standardOutputTarget : public outputTarget, private byteSink {
public:
    explicit standardOutputTarget(const wxString& name) : shownName(name) {}
    byteSink* open() override { return this; }
    [[nodiscard]] bool commit() override;
    [[nodiscard]] wxString describeFailure() const override;

private:
    [[nodiscard]] bool write(const char* data, std::size_t size) override;
    wxString shownName;
    int failure = 0; // the first failed write's error number
    bool failed = false;
};

enum class conversionStatus {
    converted,
    gridTooLarge,    // more cells than the converters accept; nothing written
    outOfMemory,     // the scaled picture could not be made; nothing written
    outputFailed,    // the output could not be opened, written or committed: see its describeFailure()
    noFont,          // a picture was asked for, and no font was found to draw it; nothing written
    unreadableFont,  // the font file could not be read as a font; nothing written
    pictureTooLarge, // the picture's side would be beyond maxPictureSide; nothing written
};

// Converts the working copy, request.columns x request.rows cells (a null
// grid reads as black), into `target`; in the fine style, the cells' area of
// the pixels, whatever their size.
[[nodiscard]] conversionStatus convertGrid(const pixelGrid& working, conversionRequest& request, outputTarget& target);

// Writes art already made of styled cells into `target` in request.format:
// its plain text (lines ended by CR LF, as the dialog's), its terminal
// colours at request.colours, an HTML page of its characters on
// request.page, or a picture of it (request.cells, request.fontFile). The
// request's grid size, cutoffs and ramps take no part.
[[nodiscard]] conversionStatus convertStyledArt(const styledArt& art, const conversionRequest& request,
                                                outputTarget& target);
