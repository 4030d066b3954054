// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target comparing the two ways a JPEG's or PNG's grid is made: the
// streaming grid decoder, which decodes only the rows the grid reads, and
// the toolkit's decode of the whole picture followed by the working copy's
// scaling. Whenever the toolkit decodes the picture, the streaming decoder
// must either decline it or give the same bytes; anything else stops the
// fuzzer with the case printed. The input is one byte for the grid's
// columns, one for its rows (1 to 200 each), one choosing a background to
// lay transparent pixels over (odd: one, its colour from the byte; even:
// none), then the file.
#include "decoders/stream/streamingDecode.h"
#include "formats/pictureHeader.h"
#include "image/workingCopy.h"

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

constexpr std::size_t headerBytes = 3;
constexpr long largestGridSide = 200;
constexpr std::uint64_t pixelLimit = std::uint64_t(1) << 20;

struct parityCase {
    gridRequest wanted;
    wxBitmapType type = wxBITMAP_TYPE_INVALID;
    std::string_view file;
};

std::optional<backgroundColour> backgroundFor(std::uint8_t choice)
{
    if (choice % 2 == 0)
        return std::nullopt;
    return backgroundColour{choice, std::uint8_t(255 - choice), std::uint8_t(choice ^ 0x5A)};
}

wxBitmapType typeOf(std::string_view file)
{
    static constexpr unsigned char pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() >= 2 && std::uint8_t(file[0]) == 0xFF && std::uint8_t(file[1]) == 0xD8)
        return wxBITMAP_TYPE_JPEG;
    if (file.size() >= sizeof pngSignature && std::memcmp(file.data(), pngSignature, sizeof pngSignature) == 0)
        return wxBITMAP_TYPE_PNG;
    return wxBITMAP_TYPE_INVALID;
}

// Whether the full decoder lets the file on to either way: the header
// checks come first there. Small pictures keep each run fast, and the
// sampling's arithmetic is the same.
bool passesHeaderChecks(const parityCase& given)
{
    memorySource header(given.file);
    const pictureFormat format = given.type == wxBITMAP_TYPE_JPEG ? pictureFormat::jpeg : pictureFormat::png;
    return checkPictureHeader(format, header, pixelLimit).verdict == headerVerdict::kind::fine;
}

// The toolkit's way, as the full decoder takes it: the whole picture, laid
// over the background, then scaled. False when the toolkit does not decode
// the picture.
bool toolkitGridOf(const parityCase& given, long& pictureWidth, long& pictureHeight, wxImage& grid)
{
    wxMemoryInputStream stream(given.file.data(), given.file.size());
    wxImage whole;
    if (!whole.LoadFile(stream, given.type) || !whole.IsOk())
        return false;
    pictureWidth = whole.GetWidth();
    pictureHeight = whole.GetHeight();
    if (given.wanted.background)
        layOverBackground(*given.wanted.background, whole);
    grid = makeWorkingCopy(whole, given.wanted.columns, given.wanted.rows);
    return grid.IsOk();
}

[[noreturn]] void stopOn(const parityCase& given, const char* what, std::size_t at = 0)
{
    std::fprintf(stderr, "grid parity: %s\n  %s of %zu bytes, grid %ld x %ld, ", what,
                 given.type == wxBITMAP_TYPE_JPEG ? "JPEG" : "PNG", given.file.size(), given.wanted.columns,
                 given.wanted.rows);
    if (given.wanted.background)
        std::fprintf(stderr, "laid over %u,%u,%u", given.wanted.background->red, given.wanted.background->green,
                     given.wanted.background->blue);
    else
        std::fprintf(stderr, "no background");
    std::fprintf(stderr, ", first differing byte %zu (cell %zu, %zu)\n", at, at / 3 % std::size_t(given.wanted.columns),
                 at / 3 / std::size_t(given.wanted.columns));
    __builtin_trap();
}

void compare(const parityCase& given, const streamedGrid& made, long pictureWidth, long pictureHeight,
             const wxImage& grid)
{
    if (made.pictureWidth != std::uint64_t(pictureWidth) || made.pictureHeight != std::uint64_t(pictureHeight))
        stopOn(given, "the picture's size differs");
    if (made.columns != std::uint64_t(grid.GetWidth()) || made.rows != std::uint64_t(grid.GetHeight()))
        stopOn(given, "the grid's size differs");
    const unsigned char* expected = grid.GetData();
    for (std::size_t i = 0; i < made.rgb.size(); ++i)
        if (made.rgb[i] != expected[i])
            stopOn(given, "the pixels differ", i);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer toolkit;
    wxInitAllImageHandlers();
    wxLog::EnableLogging(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size <= headerBytes)
        return 0;
    parityCase given;
    given.wanted.columns = 1 + data[0] % largestGridSide;
    given.wanted.rows = 1 + data[1] % largestGridSide;
    given.wanted.background = backgroundFor(data[2]);
    given.file = std::string_view(reinterpret_cast<const char*>(data + headerBytes), size - headerBytes);
    given.type = typeOf(given.file);
    if (given.type == wxBITMAP_TYPE_INVALID || !passesHeaderChecks(given))
        return 0;

    long pictureWidth = 0;
    long pictureHeight = 0;
    wxImage grid;
    const bool toolkitDecodes = toolkitGridOf(given, pictureWidth, pictureHeight, grid);
    memorySource file(given.file);
    streamedGrid made;
    const bool streamed =
        given.type == wxBITMAP_TYPE_JPEG ? jpegGridOf(file, given.wanted, made) : pngGridOf(file, given.wanted, made);
    if (!streamed)
        return 0; // declined: the full decoder's way follows
    if (!toolkitDecodes)
        stopOn(given, "the streaming decoder takes a picture the toolkit refuses");
    compare(given, made, pictureWidth, pictureHeight, grid);
    return 0;
}
