// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/conversionPipeline.h"

#include "core/fine/fineArt.h"
#include "core/fine/styledAnsi.h"
#include "core/fine/styledHtml.h"
#include "core/fine/styledText.h"
#include "core/rule/htmlPage.h"
#include "core/size/outputSize.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

// Each call makes a fresh atomicFileSink and drops any earlier one. A sink that failed to open is
// still kept, so describeFailure can word the reason even though null is returned.
byteSink* fileTarget::open()
{
    sink = std::make_unique<atomicFileSink>(path);
    return sink->isOpen() ? sink.get() : nullptr;
}

bool fileTarget::commit()
{
    // Returns false when open() was never called.
    return sink && sink->commit();
}

wxString fileTarget::describeFailure() const
{
    return sink ? describeWriteFailure(sink->failure()) : wxString();
}

wxString fileTarget::describeInPlaceWrite() const
{
    return sink ? sink->describeInPlaceWrite() : wxString();
}

bool standardOutputTarget::write(const char* data, std::size_t size)
{
    // Each chunk is flushed at once, so a failure is seen at the write that caused it rather than
    // later.
    if (std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0)
        return true;
    // Only the first failure's errno is kept. Later writes keep failing without overwriting the
    // cause.
    if (!failed)
        failure = errno;
    failed = true;
    return false;
}

bool standardOutputTarget::commit()
{
    // Standard output has nothing to finish. Commit only reports whether any write failed.
    return !failed;
}

wxString standardOutputTarget::describeFailure() const
{
    if (!failed)
        return wxString();
    return wxString::Format(_("Writing '%s' to standard output failed (%s)."), shownName, wxSysErrorMsgStr(failure));
}

namespace {

// The fine style's settings for the request's format: two colours a cell
// where the format shows colours.
fineSettings fineSettingsFor(const conversionRequest& request)
{
    fineSettings settings = *request.fine;
    // Only ansi and html can show colours, so text keeps single-colour cells.
    settings.twoColours = request.format == outputFormat::ansi || request.format == outputFormat::html;
    return settings;
}

// Text and terminal colours are written a band of about a million cells at
// a time: large art is never held whole. Their lines end in LF.
bool writeFineArtInBands(const pixelGrid& grid, const conversionRequest& request, byteSink& out)
{
    const fineSettings settings = fineSettingsFor(request);
    // This gives about a million cells per band. For example, 200 columns gives 1,000,000 / 200 =
    // 5000 rows. A column count of 0 or less is treated as 1, and a line wider than a million
    // cells still gets one row.
    const int bandRows = int(std::max(1L, 1'000'000 / std::max(1L, request.columns)));
    fineArtMaker maker(grid, int(request.columns), int(request.rows), settings);
    while (!maker.finished()) {
        const styledArt band = maker.nextRows(bandRows);
        // This is reached only for text or ansi, so twoColours selects ansi output. Text lines end
        // in LF here, while writeStyled uses CR LF.
        if (!(settings.twoColours ? writeStyledAnsi(band, request.colours, out) : writeStyledText(band, "\n", out)))
            return false;
    }
    return true;
}

// The request is non-const because the text writer may write the cutoff bounds back into it. Html
// and ansi have their own writers, and text falls through to the plain writer.
bool writeGrid(const pixelGrid& grid, conversionRequest& request, byteSink& out)
{
    switch (request.format) {
    case outputFormat::html:
        return writeHtmlPage(grid, request.columns, request.rows, request.cutoffs, out);
    case outputFormat::ansi:
        return writeAnsiArt(grid, request.columns, request.rows, request.cutoffs, request.light, request.dark,
                            request.colours, out);
    case outputFormat::png: // drawn as styled art before it would come here
    case outputFormat::text:
        break;
    }
    return writeTextArt(grid, request.columns, request.rows, request.cutoffs, request.light, request.dark, out);
}

// badSize maps to pictureTooLarge. pictureStatus::outputFailed falls through to outputFailed.
conversionStatus statusOfPicture(pictureStatus drawn)
{
    switch (drawn) {
    case pictureStatus::drawn:
        return conversionStatus::converted;
    case pictureStatus::noFont:
        return conversionStatus::noFont;
    case pictureStatus::unreadableFont:
        return conversionStatus::unreadableFont;
    case pictureStatus::badSize:
        return conversionStatus::pictureTooLarge;
    case pictureStatus::outOfMemory:
        return conversionStatus::outOfMemory;
    case pictureStatus::outputFailed:
        break;
    }
    return conversionStatus::outputFailed;
}

// Opens the target, writes into it and commits it.
template <typename writer>
conversionStatus writeOutput(outputTarget& target, writer write)
{
    byteSink* out = target.open();
    if (!out)
        return conversionStatus::outputFailed;
    // If the writer fails, commit is never called, and the target keeps its failure for
    // describeFailure.
    if (!write(*out) || !target.commit())
        return conversionStatus::outputFailed;
    return conversionStatus::converted;
}

bool writeStyled(const styledArt& art, const conversionRequest& request, byteSink& out)
{
    switch (request.format) {
    case outputFormat::html:
        return writeStyledHtml(art, request.page, out);
    case outputFormat::ansi:
        return writeStyledAnsi(art, request.colours, out);
    case outputFormat::text:
    case outputFormat::png:
        break;
    }
    // Text and png fall through to plain text with CR LF line ends.
    return writeStyledText(art, "\r\n", out);
}

conversionStatus drawPicture(const styledArt& art, const conversionRequest& request, outputTarget& target)
{
    // Both sides are checked in long before the target is opened, so an oversized picture writes
    // nothing. For example, 300 columns in 8-pixel-wide cells gives 2400 pixels, which is compared
    // with maxPictureSide.
    if (long(art.columns) * request.cells.width > maxPictureSide ||
        long(art.rows) * request.cells.height > maxPictureSide)
        return conversionStatus::pictureTooLarge;
    // An empty font path means no font was found. This is checked before opening, so nothing is
    // written.
    if (request.fontFile.empty())
        return conversionStatus::noFont;
    byteSink* out = target.open();
    if (!out)
        return conversionStatus::outputFailed;
    const conversionStatus drawn =
        statusOfPicture(writeArtPicture(art, request.page, request.cells, request.fontFile, *out));
    // A failed drawing returns its own status without committing the target.
    if (drawn != conversionStatus::converted)
        return drawn;
    return target.commit() ? conversionStatus::converted : conversionStatus::outputFailed;
}

// The picture shows the very characters the text would hold, so the text is
// made first and drawn.
conversionStatus convertToPicture(const pixelGrid& working, conversionRequest& request, outputTarget& target)
{
    stringSink text;
    // A write into an in-memory string sink can only fail for lack of memory, so failure is
    // reported as outOfMemory.
    if (!writeTextArt(working, request.columns, request.rows, request.cutoffs, request.light, request.dark, text))
        return conversionStatus::outOfMemory;
    const styledArt art = styledArtOfText(text.bytes);
    // Releases the text's bytes before drawing, so the text and the picture are not both held in
    // memory.
    text.bytes = std::string();
    return drawPicture(art, request, target);
}

// The fine style's art, whose pixels may be of any size (several a cell).
conversionStatus convertFineArt(const pixelGrid& working, conversionRequest& request, outputTarget& target)
{
    // Text and ansi are streamed in bands. Html and png build the whole art first and go through
    // convertStyledArt.
    if (request.format == outputFormat::text || request.format == outputFormat::ansi)
        return writeOutput(target, [&](byteSink& out) { return writeFineArtInBands(working, request, out); });
    return convertStyledArt(makeFineArt(working, int(request.columns), int(request.rows), fineSettingsFor(request)),
                            request, target);
}

} // namespace

conversionStatus convertGrid(const pixelGrid& working, conversionRequest& request, outputTarget& target)
{
    // The grid size is checked before any style or format is chosen, so an oversized grid writes
    // nothing.
    if (!gridSizeFits(request.columns, request.rows))
        return conversionStatus::gridTooLarge;
    // The fine style is checked before png, so a fine png goes through makeFineArt and then
    // drawPicture.
    if (request.fine)
        return convertFineArt(working, request, target);
    // In the rule style, png is made by writing text first and then drawing it.
    if (request.format == outputFormat::png)
        return convertToPicture(working, request, target);
    return writeOutput(target, [&](byteSink& out) { return writeGrid(working, request, out); });
}

conversionStatus convertStyledArt(const styledArt& art, const conversionRequest& request, outputTarget& target)
{
    // Png draws the art. Every other format is written as bytes through writeOutput.
    if (request.format == outputFormat::png)
        return drawPicture(art, request, target);
    return writeOutput(target, [&](byteSink& out) { return writeStyled(art, request, out); });
}
