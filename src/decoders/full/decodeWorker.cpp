// SPDX-License-Identifier: GPL-3.0-or-later
// tessarine-decode: the decoder process behind the picture loader, for every
// format the toolkit reads. It reads requests (the picture's open file, a pixel
// limit and maybe a conversion's grid) from the socket on descriptor 3, once
// confined (decoders/confinement), and answers each with
// the outcome and, for a decoded picture, a sealed memfd holding its pixels,
// or only the grid's when a grid was asked for. It lives until the loader
// closes the socket; a picture that kills it costs only this process.

#include "decoders/confinement/confinement.h"
#include "decoders/confinement/decoderLimits.h"
#include "decoders/full/pictureDecoding.h"
#include "image/pictureHandlers.h"
#include "protocol/decoderChannel.h"

#if defined(TESSARINE_ESCAPE_REQUEST)
#include "decoders/confinement/escapeAttempts.h"

#include <cstring>
#include <unistd.h>
#endif

#include <wx/image.h>
#include <wx/init.h>

#include <string>

namespace {

#if defined(TESSARINE_ESCAPE_REQUEST)
// The test build started under the name "slow" waits a second before each
// answer: a picture that takes its time, for the tests of a front end that
// must keep answering meanwhile.
bool answersSlowly = false;
#endif

// The picture's pixels for the loader, -1 when they cannot be passed on.
int pixelsOf(const wxImage& picture)
{
    const std::size_t pixels = std::size_t(picture.GetWidth()) * std::size_t(picture.GetHeight());
    return decoderChannel::pixelsInMemfd(picture.GetData(), pixels * 3, picture.GetAlpha(),
                                         picture.HasAlpha() ? pixels : 0);
}

void describePicture(const decodeOutcome& outcome, decoderProtocol::reply& answer)
{
    const wxImage& picture = outcome.picture;
    if (answer.scaledToGrid) {
        answer.gridColumns = std::uint32_t(picture.GetWidth());
        answer.gridRows = std::uint32_t(picture.GetHeight());
    }
    answer.hasAlpha = picture.HasAlpha();
    answer.hasMask = picture.HasMask();
    if (picture.HasMask()) {
        answer.mask[0] = picture.GetMaskRed();
        answer.mask[1] = picture.GetMaskGreen();
        answer.mask[2] = picture.GetMaskBlue();
    }
}

int answerRequest(const decoderProtocol::request& asked, int picture, decoderProtocol::reply& answer,
                  std::string& reason)
{
#if defined(TESSARINE_ESCAPE_REQUEST)
    if (int pixels; answerEscapeRequest(picture, answer, reason, pixels))
        return pixels;
    if (answersSlowly)
        sleep(1);
#endif
    const decodeOutcome outcome =
        decodePictureDescriptor(picture, asked.maxPixels, decoderProtocol::gridRequestOf(asked));
    answer = outcome.answer;
    reason = outcome.reason;
    if (answer.outcome != decoderProtocol::status::decoded)
        return -1;
    // Asked for a grid, the whole picture is of no use to the loader: without
    // its grid (none to make, or no memory for it) the answer carries no pixels.
    if (asked.kind == decoderProtocol::requestKind::grid && !answer.scaledToGrid)
        return -1;
    describePicture(outcome, answer);
    const int pixels = pixelsOf(outcome.picture);
    if (pixels < 0) {
        answer.outcome = decoderProtocol::status::undecodable;
        reason = "not enough memory to pass the picture on";
    }
    return pixels;
}

} // namespace

int main(int argc, char** argv)
{
    decoderLimits::confine();
#if defined(TESSARINE_ESCAPE_REQUEST)
    const char* name = std::strrchr(argv[0], '/');
    answersSlowly = std::strcmp(name ? name + 1 : argv[0], "slow") == 0;
#endif
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk())
        return 1;
    addPictureHandlers();
    decoderChannel::serveRequests(answerRequest, enterDecoderConfinement(), decoderLimits::limitForPicture);
    return 0;
}
