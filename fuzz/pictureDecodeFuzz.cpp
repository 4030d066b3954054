// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the decoder process's whole path: the header checks,
// then the toolkit's own decoders on whatever the checks let through. Every
// crash here would be a picture that kills the decoder process (the programs
// survive it, but it is worth a header check of its own).

#include "decoders/full/pictureDecoding.h"
#include "image/pictureHandlers.h"

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer toolkit;
    addPictureHandlers();
    wxLog::EnableLogging(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A small limit keeps each run fast; size bombs are the header checks'
    // business and are covered by the tests. Any outcome is fine here: the
    // target looks for crashes, not for failures.
    (void)decodePictureBytes(data, size, std::uint64_t(1) << 20);
    // A grid takes a JPEG or PNG through the streaming decode of the grid
    // decoder, and scales every other picture.
    (void)decodePictureBytes(data, size, std::uint64_t(1) << 20, gridRequest{37, 23});
    return 0;
}
