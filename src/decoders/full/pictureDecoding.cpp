// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoders/full/pictureDecoding.h"

#include "decoders/stream/streamingDecode.h"
#include "formats/pictureHeader.h"
#include "formats/pictureOrientation.h"
#include "image/bitmapTypes.h"
#include "image/pictureHandlers.h"
#include "image/storedTiffColours.h"
#include "image/uprightPicture.h"
#include "image/workingCopy.h"
#include "platform/textBytes.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <new>
#include <unistd.h>

namespace {

// Collects what the decoders complain about during one load. An error, or a
// failed assertion inside the toolkit, makes the picture fail: the toolkit
// hands back a picture after some of them (a truncated GIF, a TIFF strip it
// could not read).
class complaintLog : public wxLog {
public:
    std::string firstError;
    bool failed = false;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        if (level > wxLOG_Error)
            return;
        if (!failed)
            firstError = utf8Of(message);
        failed = true;
    }
};

complaintLog* activeComplaints = nullptr;

void recordAssertion(const wxString&, int, const wxString&, const wxString& condition, const wxString& message)
{
    if (activeComplaints && !activeComplaints->failed) {
        activeComplaints->failed = true;
        activeComplaints->firstError =
            "the decoder found it inconsistent (" + utf8Of(message.empty() ? condition : message) + ")";
    }
}

class streamSource : public byteSource {
public:
    explicit streamSource(wxInputStream& input) : stream(input), length(std::uint64_t(input.GetLength())) {}
    std::uint64_t size() const override { return length; }
    std::size_t readAt(std::uint64_t offset, void* into, std::size_t count) override
    {
        if (offset >= length || stream.SeekI(wxFileOffset(offset)) == wxInvalidOffset)
            return 0;
        stream.Read(into, count);
        const std::size_t got = stream.LastRead();
        stream.Reset();
        return got;
    }

private:
    wxInputStream& stream;
    std::uint64_t length;
};

pictureFormat formatOf(wxBitmapType type)
{
    for (const pictureFormatFacts& row : pictureFormats)
        if (row.format != pictureFormat::other && bitmapTypeOf(row.format) == type)
            return row.format;
    return pictureFormat::other;
}

// The handler that LoadFile with wxBITMAP_TYPE_ANY tries first.
wxImageHandler* handlerFor(wxInputStream& stream)
{
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        if (handler->CanRead(stream))
            return handler;
    }
    return nullptr;
}

// The grid decoded straight from a JPEG or PNG, when that path can promise
// the toolkit's bytes.
bool streamedGridOf(wxBitmapType type, wxInputStream& stream, const gridRequest& wanted, pictureOrientation turn,
                    decodeOutcome& result)
{
    // The streamed grid is the stored picture's; a turned one goes the toolkit's way.
    if (!decoderProtocol::asksForGrid(wanted) || (type != wxBITMAP_TYPE_JPEG && type != wxBITMAP_TYPE_PNG) ||
        turn != pictureOrientation::upright || wanted.frame != 0)
        return false;
    streamedGrid made;
    streamSource file(stream);
    const bool complete = type == wxBITMAP_TYPE_JPEG ? jpegGridOf(file, wanted, made) : pngGridOf(file, wanted, made);
    stream.SeekI(0);
    if (!complete)
        return false;
    wxImage grid(int(made.columns), int(made.rows), false);
    if (!grid.IsOk())
        return false;
    std::copy(made.rgb.begin(), made.rgb.end(), grid.GetData());
    result.picture = grid;
    result.answer.scaledToGrid = true;
    result.answer.width = made.pictureWidth;
    result.answer.height = made.pictureHeight;
    result.answer.outcome = decoderProtocol::status::decoded;
    return true;
}

// The decoded picture brought to the grid in this process, so that only the
// grid travels on.
void scaleToGrid(const gridRequest& wanted, decodeOutcome& result)
{
    const gridSize cells = gridSizeFor(wanted, long(result.answer.width), long(result.answer.height));
    if (cells.empty())
        return;
    wxImage grid = makeWorkingCopy(result.picture, cells.columns, cells.rows);
    if (!grid.IsOk()) {
        result.answer.noMemoryForGrid = true; // the converter says so
        return;
    }
    result.picture = grid;
    result.answer.scaledToGrid = true;
}

// The decoded picture as it is to be shown; false when there is no memory
// for the turned copy.
bool turnUpright(pictureFormat format, pictureOrientation turn, decodeOutcome& result)
{
    if (format == pictureFormat::tiff)
        turn = orientationLeftAfterTiffDecoder(turn);
    if (turn == pictureOrientation::upright)
        return true;
    result.picture = uprightPicture(result.picture, turn);
    if (result.picture.IsOk())
        return true;
    result.answer.outcome = decoderProtocol::status::undecodable;
    result.reason = "not enough memory to turn it upright";
    return false;
}

// The frames of an animation the converter can choose from.
bool hasFrames(wxBitmapType type)
{
    return factsOf(formatOf(type)).animates;
}

// The frame asked for, after counting the frames of an animation; false
// when it cannot be had (a frame past the last says so).
bool loadFrame(wxImageHandler& handler, wxInputStream& stream, std::uint32_t frame, std::uint64_t maxPixels,
               decodeOutcome& result)
{
    const wxBitmapType type = handler.GetType();
    if (hasFrames(type)) {
        const int counted = handler.GetImageCount(stream);
        stream.SeekI(0);
        result.answer.frames = counted > 0 ? std::uint32_t(counted) : 1;
    }
    if (frame >= result.answer.frames) {
        if (result.answer.frames == 1)
            wxLogError("it is a single picture, no animation with a frame %u", frame + 1);
        else
            wxLogError("it has %u frames, no frame %u", result.answer.frames, frame + 1);
        return false;
    }
    setPixelLimit(result.picture, maxPixels);
    return result.picture.LoadFile(stream, type, result.answer.frames > 1 ? int(frame) : -1);
}

decodeOutcome decodeStream(wxInputStream& stream, std::uint64_t maxPixels, const gridRequest& wanted)
{
    decodeOutcome result;
    wxImageHandler* handler = handlerFor(stream);
    if (!handler) {
        // An empty file is most often one whose writing failed: worth saying.
        result.answer.outcome =
            stream.GetLength() == 0 ? decoderProtocol::status::empty : decoderProtocol::status::unknownFormat;
        return result;
    }
    streamSource source(stream);
    const pictureFormat format = formatOf(handler->GetType());
    const headerVerdict header = checkPictureHeader(format, source, maxPixels);
    const pictureOrientation turn = orientationOf(format, source);
    stream.SeekI(0);
    // Sizes are the upright picture's, as every load shows it.
    const bool sideways = swapsSides(turn);
    result.answer.width = sideways ? header.height : header.width;
    result.answer.height = sideways ? header.width : header.height;
    if (header.verdict == headerVerdict::kind::tooLarge) {
        result.answer.outcome = decoderProtocol::status::tooLarge;
        return result;
    }
    if (header.verdict == headerVerdict::kind::tooManyScans) {
        result.answer.outcome = decoderProtocol::status::tooManyScans;
        result.answer.error = int(std::min<std::uint64_t>(header.scans, INT32_MAX));
        result.answer.fileMode = unsigned(maxJpegScans);
        return result;
    }
    if (header.verdict == headerVerdict::kind::tooManyTiles) {
        result.answer.outcome = decoderProtocol::status::tooManyTiles;
        result.answer.error = int(std::min<std::uint64_t>(header.tiles, INT32_MAX));
        result.answer.fileMode = unsigned(std::min<std::uint64_t>(header.maxTiles, UINT32_MAX));
        return result;
    }
    if (header.verdict == headerVerdict::kind::malformed) {
        result.answer.outcome = decoderProtocol::status::damaged;
        result.reason = header.reason;
        return result;
    }

    if (streamedGridOf(handler->GetType(), stream, wanted, turn, result))
        return result;

    complaintLog complaints;
    wxLog* const previousLog = wxLog::SetActiveTarget(&complaints);
    const wxAssertHandler_t previousAssert = wxSetAssertHandler(recordAssertion);
    activeComplaints = &complaints;
    bool decoded = false;
    try {
        // Only the handler whose header was checked: with wxBITMAP_TYPE_ANY the
        // toolkit goes on to the next handler that claims the file when this
        // one fails, unchecked, and one of them then hands back no picture
        // as a success (a PCX of an old version crashed the load that way).
        decoded = loadFrame(*handler, stream, wanted.frame, maxPixels, result);
        if (decoded && format == pictureFormat::tiff)
            decoded = restoreStoredTiffColours(stream, result.picture);
    } catch (const std::bad_alloc&) {
        complaints.failed = true;
        complaints.firstError = "not enough memory to decode it";
    }
    activeComplaints = nullptr;
    wxSetAssertHandler(previousAssert);
    wxLog::SetActiveTarget(previousLog);

    if (!decoded || complaints.failed || !result.picture.IsOk()) {
        result.picture = wxImage();
        result.answer.outcome = decoderProtocol::status::undecodable;
        result.reason = complaints.firstError.empty() ? "the decoder refused it" : complaints.firstError;
        return result;
    }
    if (!turnUpright(format, turn, result))
        return result;
    result.answer.width = std::uint64_t(result.picture.GetWidth());
    result.answer.height = std::uint64_t(result.picture.GetHeight());
    if (result.answer.width * result.answer.height > maxPixels) { // a format whose header did not tell
        result.picture = wxImage();
        result.answer.outcome = decoderProtocol::status::tooLarge;
        return result;
    }
    result.answer.outcome = decoderProtocol::status::decoded;
    if (decoderProtocol::asksForGrid(wanted)) {
        if (wanted.background)
            layOverBackground(*wanted.background, result.picture);
        scaleToGrid(wanted, result);
    }
    return result;
}

} // namespace

decodeOutcome decodePictureDescriptor(int picture, std::uint64_t maxPixels, const gridRequest& wanted)
{
    // The grid decoder may have had the same open file first.
    lseek(picture, 0, SEEK_SET);
    wxFile file(picture);
    wxFileInputStream stream(file);
    decodeOutcome result = decodeStream(stream, maxPixels, wanted);
    file.Detach(); // the caller's descriptor
    return result;
}

decodeOutcome decodePictureBytes(const void* data, std::size_t size, std::uint64_t maxPixels, const gridRequest& wanted)
{
    wxMemoryInputStream stream(data, size);
    return decodeStream(stream, maxPixels, wanted);
}
