// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/convertJob.h"

#include "app/conversionMessages.h"
#include "app/temporaryPictureCopy.h"
#include "core/size/outputSize.h"
#include "loader/loadFailure.h"
#include "platform/textBytes.h"

#include <wx/intl.h>

#include <cstdio>
#include <memory>
#include <new>
#include <unistd.h>

namespace {

// The grid of the picture in `file`, or nothing when it could not be had
// (already reported).
std::optional<pixelLoad> loadFile(pixelLoader& loader, const wxString& input, const wxString& file,
                                  const gridRequest& grid)
{
    pixelLoad loaded = loader.load(file, grid);
    if (loaded.status != loadStatus::loaded) {
        wxLogError("%s", describeLoadFailure(loaded, shownNameOf(input)));
        return std::nullopt;
    }
    return loaded;
}

// A picture from standard input copied when its turn comes lives in a
// temporary copy just while it loads.
std::optional<pixelLoad> loadInput(pixelLoader& loader, const pictureJob& job, const gridRequest& grid)
{
    if (!job.copyStandardInput)
        return loadFile(loader, job.input, job.readFrom, grid);
    temporaryPictureCopy copy;
    if (!copy.copyFrom(STDIN_FILENO)) {
        wxLogError("%s", copy.describeFailure());
        return std::nullopt;
    }
    return loadFile(loader, job.input, copy.path(), grid);
}

// The decoder sizes the art from the picture's size as chooseArtSize does
// here, so that only the grid leaves it.
sizeRequest sizeAskedFor(const commandRequest& request, const destination& to)
{
    return sizeRequest{request.width, request.height, to.terminal};
}

// The command's cutoffs, or with --auto-levels the picture's own, shown as
// the options that give the same art.
cutoffSet cutoffsFor(const commandRequest& request, const pixelLoad& loaded, const wxString& input)
{
    if (!request.autoLevels || loaded.noMemoryForGrid)
        return request.cutoffs;
    const std::optional<cutoffSet> levels =
        levelsFromHistogram(histogramOf(pixelGridOf(loaded.pixels)), *request.autoLevels);
    if (!levels) // the options were checked to leave room for any picture
        return request.cutoffs;
    // TRANSLATORS: the options are typed as they are; only the quotes around the name may change.
    wxLogMessage(_("'%s': --lower=%d --median=%d --upper=%d"), readableName(shownNameOf(input)), levels->lower,
                 levels->median, levels->upper);
    return *levels;
}

// The dialog style's art has no colours of its own: a picture of it takes
// the page's.
pageColours pageOf(bool dark)
{
    const cellColour black{0, 0, 0}, white{255, 255, 255};
    return dark ? pageColours{white, black} : pageColours{black, white};
}

// Art for standard output, kept in memory until its picture's turn.
class heldArtTarget : public outputTarget, private byteSink {
public:
    heldArtTarget(std::string& into, const wxString& name) : art(into), shownName(name) {}
    byteSink* open() override { return this; }
    bool commit() override { return !failed; }
    wxString describeFailure() const override
    {
        if (!failed)
            return wxString();
        return wxString::Format(_("'%s': not enough memory to hold its art until the pictures before it are "
                                  "written."),
                                shownName);
    }

private:
    bool write(const char* data, std::size_t size) override
    {
        try {
            art.append(data, size);
            return true;
        } catch (const std::bad_alloc&) {
            art = std::string();
            failed = true;
            return false;
        }
    }
    std::string& art;
    wxString shownName;
    bool failed = false;
};

// Standard output now, into a held picture, or a file.
std::unique_ptr<outputTarget> targetFor(const wxString& input, const destination& to, heldPicture* held)
{
    const wxString shownName = readableName(shownNameOf(input));
    if (to.output != standardStream)
        return std::make_unique<fileTarget>(to.output);
    if (held)
        return std::make_unique<heldArtTarget>(held->art, shownName);
    return std::make_unique<standardOutputTarget>(shownName);
}

} // namespace

wxString shownNameOf(const wxString& input)
{
    return input == standardStream ? standardInputName : input;
}

// Before each picture's art when several go to standard output, as head(1)
// separates files; control characters of the name are shown, not obeyed.
void writeHeader(const wxString& input, bool first)
{
    const std::string name = utf8Of(readableName(shownNameOf(input)));
    std::printf("%s==> %s <==\n", first ? "" : "\n", name.c_str());
}

// Converts one picture, writing to standard output as it goes, or, given
// `held`, keeping what is meant for it there.
bool convertOne(pixelLoader& loader, const pictureJob& picture, const commandRequest& request, heldPicture* held)
{
    const wxString& input = picture.input;
    const destination& to = picture.to;
    const sizeRequest sizes = sizeAskedFor(request, to);
    gridRequest grid(sizes);
    grid.background = request.background;
    grid.frame = request.frame ? std::uint32_t(*request.frame - 1) : 0;
    const bool fine = request.style == artStyle::fine;
    if (fine) {
        grid.samplesAcross = inkSubAcross;
        grid.samplesDown = inkSubDown;
    }
    const std::optional<pixelLoad> loaded = loadInput(loader, picture, grid);
    if (!loaded)
        return false;
    if (loaded->frames > 1 && !request.frame)
        wxLogMessage("'%s' has %u frames; the first was converted (--frame=N for another).",
                     readableName(shownNameOf(input)), loaded->frames);
    // Sized by the whole picture, whose size comes back with its grid.
    const artSize size = chooseArtSize(sizes, int(loaded->width), int(loaded->height));
    conversionRequest job;
    job.rows = size.rows;
    job.columns = 2 * size.width;
    job.cutoffs = fine ? request.cutoffs : cutoffsFor(request, *loaded, input);
    if (fine)
        job.fine = request.fine;
    job.light = request.light;
    job.dark = request.dark;
    job.format = request.format;
    job.colours = request.colours;
    job.cells = request.cells;
    job.page = pageOf(request.darkPage);
    job.fontFile = request.fontFile;
    const std::unique_ptr<outputTarget> target = targetFor(input, to, held);
    if (to.header && held)
        held->header = true;
    else if (to.header)
        writeHeader(input, to.firstHeader);
    // No pixels for a grid the converters refuse or one without cells, which
    // the pipeline then tells apart; none for want of memory in the decoder.
    const conversionStatus status = loaded->noMemoryForGrid ? conversionStatus::outOfMemory
                                                            : convertGrid(pixelGridOf(loaded->pixels), job, *target);
    if (const wxString failure = describeConversionFailure(status, job, *target, readableName(shownNameOf(input)));
        !failure.empty())
        wxLogError("%s", failure);
    return status == conversionStatus::converted;
}

// A message as a plain line for standard error, without a time stamp;
// nothing for the debugging levels.
std::string logLine(wxLogLevel level, const wxString& message)
{
    if (level > wxLOG_Message)
        return std::string();
    return "tessarine-convert: " + std::string(utf8Of(message).c_str()) + "\n";
}
