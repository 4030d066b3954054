// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/svgEmbedded.h"

#include "formats/pictureHeader.h"
#include "formats/svgSize.h"

#include <glib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace {

// An SVG inside an SVG inside ...: deeper than any editor writes.
constexpr int deepestEmbedding = 8;

// Lets unique_ptr free a parsed libxml2 document with xmlFreeDoc, so every return from
// documentVerdict releases the tree.
struct xmlDocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// Frees strings that libxml2 allocates, such as the attribute value built by xmlNodeListGetString,
// with xmlFree.
struct xmlTextDeleter {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

struct dataUri {
    std::string mediaType; // lower case, without its parameters
    std::string bytes;
};

// Compares only the first start.size() characters, folding each byte through tolower; a text
// shorter than start never matches, so "data" does not start with "data:".
bool startsWithIgnoringCase(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
               return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
           });
}

// Either case of a hexadecimal digit gives its value; any other character gives -1, which
// percentDecoded takes as no escape.
int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    const int lower = std::tolower((unsigned char)digit);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// Replaces each %XY with the byte 16*X+Y and keeps every other character, including a '%' without
// two hex digits after it; e.g. "a%2Cb" gives a, the byte 44, b, while "50%" stays "50%".
std::string percentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low >= 0) {
            decoded += char(high * 16 + low);
            // Together with the loop's ++i this steps over the '%' and both digits.
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// `value` as a data: URI (RFC 2397), with leading white space as an
// attribute may have it; nothing when it is no data: URI.
std::optional<dataUri> dataUriOf(std::string_view value)
{
    while (!value.empty() && std::isspace((unsigned char)value.front()))
        value.remove_prefix(1);
    if (!startsWithIgnoringCase(value, "data:"))
        return std::nullopt;
    // Drops the five characters of "data:"; the header runs to the first comma and the payload is
    // everything after it, later commas included.
    value.remove_prefix(5);
    const std::size_t comma = value.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const std::string_view header = value.substr(0, comma);
    dataUri uri;
    // The type stops at the first ';', so a header "image/PNG;base64" gives "image/png"; an empty
    // header gives an empty type.
    uri.mediaType = std::string(header.substr(0, header.find(';')));
    std::transform(uri.mediaType.begin(), uri.mediaType.end(), uri.mediaType.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Percent escapes are undone first, for base64 and plain payloads alike.
    const std::string payload = percentDecoded(value.substr(comma + 1));
    // Base64 only when the header ends in ";base64" in any case; a ";base64" earlier in the header
    // leaves the payload as text.
    if (header.size() >= 7 && startsWithIgnoringCase(header.substr(header.size() - 7), ";base64")) {
        gsize length = 0;
        const std::unique_ptr<guchar, decltype(&g_free)> decoded(g_base64_decode(payload.c_str(), &length), g_free);
        uri.bytes.assign(reinterpret_cast<const char*>(decoded.get()), length);
    } else {
        uri.bytes = payload;
    }
    return uri;
}

// Elements whose href librsvg hands to the picture loader; an SVG there is
// drawn by no one.
bool drawsPicture(const xmlNode* element)
{
    const char* const name = reinterpret_cast<const char*>(element->name);
    return std::strcmp(name, "image") == 0 || std::strcmp(name, "feImage") == 0;
}

// Walks one SVG document and, recursively, the SVG documents its data: URIs carry, stopping at the
// first URI that may not be drawn; pixelsLeft is shared by the whole walk, so every PNG or JPEG
// found at any depth takes from one budget.
class embeddedScan {
public:
    explicit embeddedScan(std::uint64_t maxPixels) : pixelsLeft(maxPixels) {}

    // A document libxml2 cannot parse yields the default verdict, fine; the size is capped at
    // INT32_MAX because xmlReadMemory takes an int.
    embeddedVerdict documentVerdict(std::string_view document, int depth)
    {
        const std::unique_ptr<xmlDoc, xmlDocumentDeleter> parsed(
            xmlReadMemory(document.data(), int(std::min<std::size_t>(document.size(), INT32_MAX)), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
        if (!parsed)
            return embeddedVerdict();
        return elementsVerdict(parsed.get(), xmlDocGetRootElement(parsed.get()), depth);
    }

private:
    // Depth first from first along its siblings: an element's attributes are checked before its
    // children, so the verdict returned is the first non-fine one in document order.
    embeddedVerdict elementsVerdict(xmlDoc* document, xmlNode* first, int depth)
    {
        for (xmlNode* node = first; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            // Every attribute whose value, after leading white space, starts with data: is
            // checked, whatever the attribute's name.
            for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                // Entities and character references resolved, as librsvg reads the value.
                const std::unique_ptr<xmlChar, xmlTextDeleter> value(
                    xmlNodeListGetString(document, attribute->children, 1));
                const std::optional<dataUri> uri =
                    value ? dataUriOf(reinterpret_cast<const char*>(value.get())) : std::nullopt;
                if (!uri)
                    continue;
                // Whether the element is image or feImage decides what an embedded SVG gets: there
                // it is refused, elsewhere walked.
                const embeddedVerdict found = uriVerdict(*uri, drawsPicture(node), depth);
                if (found.verdict != embeddedVerdict::kind::fine)
                    return found;
            }
            const embeddedVerdict inside = elementsVerdict(document, node->children, depth);
            if (inside.verdict != embeddedVerdict::kind::fine)
                return inside;
        }
        return embeddedVerdict();
    }

    // The payload's leading signature bytes decide, not the media type it claims: PNG or JPEG
    // bytes go to the header check whatever type the URI states.
    embeddedVerdict uriVerdict(const dataUri& uri, bool asPicture, int depth)
    {
        const std::string_view bytes = uri.bytes;
        const bool png = bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
        const bool jpeg = bytes.substr(0, 3) == std::string_view("\xFF\xD8\xFF", 3);
        if (png || jpeg)
            return pictureVerdict(png ? pictureFormat::png : pictureFormat::jpeg, bytes);
        const bool svg = svgRootAt(bytes.substr(0, svgSniffBytes)) != std::string_view::npos;
        if (svg && !asPicture) {
            // The outer document is depth 0 and each embedded one is one deeper, so documents up
            // to depth 8 are walked and an SVG found inside a depth-8 document is refused as
            // damaged.
            if (depth >= deepestEmbedding) {
                embeddedVerdict tooDeep;
                tooDeep.verdict = embeddedVerdict::kind::damaged;
                tooDeep.reason = "SVG documents are embedded in each other too deeply";
                return tooDeep;
            }
            return documentVerdict(bytes, depth + 1);
        }
        // A style sheet or text is no picture; anything else that is (or
        // says it is) one is not drawn.
        if (!svg && !startsWithIgnoringCase(uri.mediaType, "image/"))
            return embeddedVerdict();
        // Reached by an SVG inside image or feImage, or by other bytes typed image/...; mediaType
        // names SVG by its bytes, otherwise gives the claimed type, e.g. image/gif.
        embeddedVerdict notDrawn;
        notDrawn.verdict = embeddedVerdict::kind::notDrawn;
        notDrawn.mediaType = svg ? "image/svg+xml" : uri.mediaType;
        return notDrawn;
    }

    // The header check gets only what earlier pictures left: a first picture reporting 9,000,000
    // pixels leaves 1,000,000 of a 10,000,000 budget for the rest.
    embeddedVerdict pictureVerdict(pictureFormat format, std::string_view bytes)
    {
        memorySource source(bytes);
        const headerVerdict header = checkPictureHeader(format, source, pixelsLeft);
        embeddedVerdict found;
        switch (header.verdict) {
        case headerVerdict::kind::fine:
        case headerVerdict::kind::unknownSize: // left to the decoder, as on its own
            // std::min keeps the unsigned budget from wrapping below zero when more pixels are
            // reported than are left.
            pixelsLeft -= std::min(pixelsLeft, header.pixels);
            return found;
        case headerVerdict::kind::tooLarge:
            found.verdict = embeddedVerdict::kind::tooLarge;
            found.width = header.width;
            found.height = header.height;
            found.limit = pixelsLeft;
            return found;
        case headerVerdict::kind::tooManyScans:
            found.verdict = embeddedVerdict::kind::tooManyScans;
            found.scans = header.scans;
            found.limit = maxJpegScans;
            return found;
        // Both kinds come out as damaged, carrying the header check's own reason text.
        case headerVerdict::kind::malformed:
        case headerVerdict::kind::tooManyTiles:
            break;
        }
        found.verdict = embeddedVerdict::kind::damaged;
        found.reason = header.reason;
        return found;
    }

    std::uint64_t pixelsLeft;
};

} // namespace

// Each call builds a fresh scan, so every document starts with the full budget; the outer document
// is depth 0.
embeddedVerdict checkEmbeddedPictures(const std::vector<unsigned char>& document, std::uint64_t maxPixels)
{
    embeddedScan scan(maxPixels);
    return scan.documentVerdict(std::string_view(reinterpret_cast<const char*>(document.data()), document.size()), 0);
}
