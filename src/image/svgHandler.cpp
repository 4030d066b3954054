// SPDX-License-Identifier: GPL-3.0-or-later
// SVG through librsvg. The document is read from memory with no base file,
// so librsvg resolves no reference to another file or to the network (it
// refuses every href and url() but data: ones without a base); only fonts are
// read, for text. The drawing's premultiplied pixels are turned into plain
// RGBA and go the way of every other picture's.
#include "image/svgHandler.h"

#include "formats/svgSize.h"
#include "image/bitmapTypes.h"
#include "image/pictureHandlers.h"
#include "image/svgEmbedded.h"
#include "image/rgbaPicture.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct gObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};
struct surfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct cairoDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

bool svgFailed(const char* what, GError* error)
{
    wxLogError(_("the SVG %s (librsvg: %s)"), what, error && error->message ? error->message : "");
    if (error)
        g_error_free(error);
    return false;
}

// The document parsed from the bytes alone: no base file, so nothing it
// names elsewhere is ever looked up.
std::unique_ptr<RsvgHandle, gObjectDeleter> parsedDocument(const std::vector<unsigned char>& bytes)
{
    const std::unique_ptr<GInputStream, gObjectDeleter> stream(
        g_memory_input_stream_new_from_data(bytes.data(), gssize(bytes.size()), nullptr));
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, gObjectDeleter> document(
        rsvg_handle_new_from_stream_sync(stream.get(), nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error));
    if (!document)
        svgFailed("document is damaged", error);
    else
        rsvg_handle_set_dpi(document.get(), svgDotsPerInch);
    return document;
}

// The document's own size in CSS pixels: width and height, else its viewBox.
bool ownSize(RsvgHandle* document, double& width, double& height)
{
    if (rsvg_handle_get_intrinsic_size_in_pixels(document, &width, &height))
        return true;
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(document, nullptr, nullptr, nullptr, nullptr, &hasViewBox, &viewBox);
    if (!hasViewBox) {
        wxLogError(_("the SVG picture gives no size (width and height, or a viewBox)"));
        return false;
    }
    width = viewBox.width;
    height = viewBox.height;
    return true;
}

// Cairo's pixels, premultiplied and in the machine's word order, as RGBA.
void unpremultiply(const unsigned char* argb, int width, int height, int stride, std::vector<unsigned char>& rgba)
{
    rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    unsigned char* out = rgba.data();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(argb + std::size_t(y) * std::size_t(stride));
        for (int x = 0; x < width; ++x, out += 4) {
            const std::uint32_t pixel = row[x];
            const unsigned alpha = pixel >> 24;
            const unsigned channels[3] = {pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF};
            for (int c = 0; c < 3; ++c)
                out[c] = alpha == 0 ? 0 : (unsigned char)((channels[c] * 255 + alpha / 2) / alpha);
            out[3] = (unsigned char)alpha;
        }
    }
}

// False, with the reason logged, when a picture the document embeds may
// not be drawn.
bool embeddedPicturesAllowed(const std::vector<unsigned char>& bytes, std::uint64_t maxPixels)
{
    const embeddedVerdict found = checkEmbeddedPictures(bytes, maxPixels);
    switch (found.verdict) {
    case embeddedVerdict::kind::fine:
        return true;
    case embeddedVerdict::kind::notDrawn:
        wxLogError(_("the SVG picture embeds a picture of type %s; only PNG and JPEG pictures inside an SVG are "
                     "drawn"),
                   found.mediaType.empty() ? std::string("unknown") : found.mediaType);
        break;
    case embeddedVerdict::kind::tooLarge:
        wxLogError(_("the SVG picture embeds a picture of %llu x %llu pixels, more than the %llu pixels left of the "
                     "limit (MaxPixels)"),
                   (unsigned long long)found.width, (unsigned long long)found.height, (unsigned long long)found.limit);
        break;
    case embeddedVerdict::kind::tooManyScans:
        wxLogError(_("the SVG picture embeds a progressive JPEG of %llu scans, more than the limit of %llu"),
                   (unsigned long long)found.scans, (unsigned long long)found.limit);
        break;
    case embeddedVerdict::kind::damaged:
        wxLogError(_("the SVG picture embeds a damaged picture (%s)"), found.reason);
        break;
    }
    return false;
}

bool drawDocument(wxImage& image, const std::vector<unsigned char>& bytes, std::uint64_t maxPixels)
{
    if (!embeddedPicturesAllowed(bytes, maxPixels))
        return false;
    const auto document = parsedDocument(bytes);
    if (!document)
        return false;
    double width = 0, height = 0;
    if (!ownSize(document.get(), width, height))
        return false;
    const svgPixels drawn = svgDrawingSize(width, height, maxPixels);
    if (!drawn.problem.empty()) {
        wxLogError(_("the SVG picture: %s"), drawn.problem);
        return false;
    }
    const int columns = int(drawn.width), rows = int(drawn.height);
    const std::unique_ptr<cairo_surface_t, surfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, columns, rows));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        wxLogError(_("not enough memory to draw the SVG picture"));
        return false;
    }
    {
        const std::unique_ptr<cairo_t, cairoDeleter> context(cairo_create(surface.get()));
        cairo_scale(context.get(), drawn.scale, drawn.scale);
        const RsvgRectangle viewport{0, 0, width, height};
        GError* error = nullptr;
        if (!rsvg_handle_render_document(document.get(), context.get(), &viewport, &error))
            return svgFailed("picture cannot be drawn", error);
    }
    cairo_surface_flush(surface.get());
    std::vector<unsigned char> rgba;
    unpremultiply(cairo_image_surface_get_data(surface.get()), columns, rows,
                  cairo_image_surface_get_stride(surface.get()), rgba);
    return fillFromRgba(image, rgba.data(), columns, rows, std::size_t(columns) * 4, "SVG");
}

} // namespace

svgHandler::svgHandler()
{
    SetName("SVG file");
    SetExtension("svg");
    SetType(svgBitmapType);
    SetMimeType("image/svg+xml");
    // The font configuration and the font lists, read now, before the
    // decoder process is confined: drawing text then opens only the fonts it
    // uses.
    FcInit();
}

// An svg root element, behind at most an XML declaration, comments and a
// doctype.
bool svgHandler::DoCanRead(wxInputStream& stream)
{
    std::string start(svgSniffBytes, '\0');
    stream.Read(start.data(), start.size());
    start.resize(stream.LastRead());
    return svgRootAt(start) != std::string::npos;
}

bool svgHandler::LoadFile(wxImage* image, wxInputStream& stream, bool, int index)
{
    return loadSinglePicture(image, stream, index, "SVG", drawDocument);
}
