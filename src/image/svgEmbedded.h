// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures an SVG carries inside it as data: URIs, looked at before
// librsvg draws the document: each is held to the rules a picture on its own
// meets (the pixel limit, the JPEG scan cap, the header checks), and only the
// formats the drawing can decode inside the decoder's confinement (PNG and
// JPEG) are drawn. An SVG embedded in an SVG's <use> or XInclude is looked
// into the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct embeddedVerdict {
    enum class kind { fine, notDrawn, tooLarge, tooManyScans, damaged };
    kind verdict = kind::fine;
    std::string mediaType;               // for notDrawn: the type the URI gives, or what its bytes are
    std::uint64_t width = 0, height = 0; // for tooLarge
    std::uint64_t limit = 0;             // for tooLarge: the pixels left; for tooManyScans: the cap
    std::uint64_t scans = 0;             // for tooManyScans
    std::string reason;                  // for damaged: in English, from the header check
};

// The first embedded picture of `document` that may not be drawn, or fine.
// All embedded pictures together may hold at most `maxPixels`. A document
// that cannot be parsed is fine here: librsvg says what is wrong with it.
embeddedVerdict checkEmbeddedPictures(const std::vector<unsigned char>& document, std::uint64_t maxPixels);
