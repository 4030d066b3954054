// SPDX-License-Identifier: GPL-3.0-or-later
// tessarine-decode-grid: the decoder process that makes a conversion's grid
// straight from a JPEG or PNG, linking neither the toolkit nor its image
// handlers, so that it starts in a moment and holds little more than the
// grid. It takes a file only when it can promise the bytes the full decoder
// would give (the same header checks, a decode without any complaint) and
// declines everything else, which the loader then takes to tessarine-decode.
// The socket protocol and the confinement are tessarine-decode's.

#include "decoders/confinement/confinement.h"
#include "decoders/confinement/decoderLimits.h"
#include "decoders/stream/streamingDecode.h"
#include "formats/pictureHeader.h"
#include "formats/pictureOrientation.h"
#include "platform/descriptorIo.h"
#include "protocol/decoderChannel.h"

#if defined(TESSARINE_ESCAPE_REQUEST)
#include "decoders/confinement/escapeAttempts.h"
#endif

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open file read at offsets.
class descriptorSource : public byteSource {
public:
    explicit descriptorSource(int fd) : descriptor(fd)
    {
        struct stat info;
        length = fstat(fd, &info) == 0 ? std::uint64_t(info.st_size) : 0;
    }
    std::uint64_t size() const override { return length; }
    std::size_t readAt(std::uint64_t offset, void* into, std::size_t count) override
    {
        return std::size_t(readUpToAt(descriptor, into, count, offset));
    }

private:
    int descriptor;
    std::uint64_t length = 0;
};

// Only JPEG and PNG rows are streamed (gridOfFile): a format given a magic
// needs its rows streamed first.
constexpr bool streamsOnlyJpegAndPng()
{
    for (const pictureFormatFacts& row : pictureFormats)
        if (!row.magic.empty() && row.format != pictureFormat::jpeg && row.format != pictureFormat::png)
            return false;
    return true;
}
static_assert(streamsOnlyJpegAndPng(), "a magic for a format whose grid gridOfFile cannot stream");

// The kinds of file the full decoder's toolkit gives to its JPEG and PNG
// handlers: no other handler claims a file with these first bytes.
std::optional<pictureFormat> streamedFormatOf(byteSource& file)
{
    char start[longestMagic()] = {};
    const std::size_t got = file.readAt(0, start, sizeof start);
    for (const pictureFormatFacts& row : pictureFormats)
        if (!row.magic.empty() && got >= row.magic.size() &&
            std::memcmp(start, row.magic.data(), row.magic.size()) == 0)
            return row.format;
    return std::nullopt;
}

// The grid, or nothing when the full decoder is to have the file.
std::optional<streamedGrid> gridOfFile(int picture, std::uint64_t maxPixels, const gridRequest& wanted)
{
    descriptorSource file(picture);
    const std::optional<pictureFormat> format = streamedFormatOf(file);
    if (!format || checkPictureHeader(*format, file, maxPixels).verdict != headerVerdict::kind::fine)
        return std::nullopt;
    // The grid of a turned picture is left to the full decoder, which turns it.
    if (orientationOf(*format, file) != pictureOrientation::upright)
        return std::nullopt;
    streamedGrid made;
    try {
        const bool complete =
            *format == pictureFormat::jpeg ? jpegGridOf(file, wanted, made) : pngGridOf(file, wanted, made);
        if (complete)
            return made;
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}

int answerRequest(const decoderProtocol::request& asked, int picture, decoderProtocol::reply& answer,
                  [[maybe_unused]] std::string& reason)
{
#if defined(TESSARINE_ESCAPE_REQUEST)
    if (int pixels; answerEscapeRequest(picture, answer, reason, pixels))
        return pixels;
#endif
    answer.outcome = decoderProtocol::status::declined;
    // Another frame than the first is the full decoder's to find.
    if (asked.kind != decoderProtocol::requestKind::grid || asked.frame != 0)
        return -1;
    const std::optional<streamedGrid> grid =
        gridOfFile(picture, asked.maxPixels, decoderProtocol::gridRequestOf(asked));
    if (!grid)
        return -1;
    const int pixels = decoderChannel::pixelsInMemfd(grid->rgb.data(), grid->rgb.size(), nullptr, 0);
    if (pixels < 0)
        return -1;
    answer.outcome = decoderProtocol::status::decoded;
    answer.frames = 1;
    answer.width = grid->pictureWidth;
    answer.height = grid->pictureHeight;
    answer.scaledToGrid = 1;
    answer.gridColumns = grid->columns;
    answer.gridRows = grid->rows;
    return pixels;
}

} // namespace

int main()
{
    decoderLimits::confine();
    decoderChannel::serveRequests(answerRequest, enterDecoderConfinement(), decoderLimits::limitForPicture);
    return 0;
}
