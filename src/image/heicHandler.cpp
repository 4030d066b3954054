// SPDX-License-Identifier: GPL-3.0-or-later
// HEIC through libheif, which applies the file's crop, rotation and mirror
// as it decodes. Only the primary image is read: a HEIC file's other images
// are thumbnails, depth maps and the like, not frames.
#include "image/heicHandler.h"

#include "image/bitmapTypes.h"
#include "image/pictureHandlers.h"
#include "image/rgbaPicture.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <libheif/heif.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace {

struct heifContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct heifHandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct heifImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct heifOptionsDeleter {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

bool heifFailed(const char* what, const heif_error& error)
{
    wxString detail = wxString::FromUTF8(error.message ? error.message : "");
    detail.Trim(); // libheif ends some messages with a line break
    wxLogError(_("the HEIC %s (libheif: %s)"), what, detail);
    return false;
}

// libheif refuses a side at or above its limit before it allocates; a picture
// of one row may be as wide as the pixel limit.
int heifSideLimit(std::uint64_t maxPixels)
{
    return int(std::min<std::uint64_t>(maxPixels, INT_MAX - 1) + 1);
}

bool decodePrimary(wxImage& image, const std::vector<unsigned char>& bytes, std::uint64_t maxPixels)
{
    const std::unique_ptr<heif_context, heifContextDeleter> context(heif_context_alloc());
    if (!context) {
        wxLogError(_("not enough memory to decode the HEIC picture"));
        return false;
    }
    heif_context_set_maximum_image_size_limit(context.get(), heifSideLimit(maxPixels));
    // Tiles in this thread: the decoder process takes one picture at a time,
    // and its memory limit is reckoned for one.
    heif_context_set_max_decoding_threads(context.get(), 0);
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr);
    if (error.code != heif_error_Ok)
        return heifFailed("file structure is damaged", error);
    heif_image_handle* primary = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &primary);
    const std::unique_ptr<heif_image_handle, heifHandleDeleter> handle(primary);
    if (error.code != heif_error_Ok)
        return heifFailed("file has no picture to show", error);
    if (!pictureWithinLimit(heif_image_handle_get_width(primary), heif_image_handle_get_height(primary), maxPixels,
                            "HEIC"))
        return false;
    const std::unique_ptr<heif_decoding_options, heifOptionsDeleter> options(heif_decoding_options_alloc());
    if (options)
        options->convert_hdr_to_8bit = 1;
    heif_image* decodedImage = nullptr;
    error = heif_decode_image(primary, &decodedImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get());
    const std::unique_ptr<heif_image, heifImageDeleter> decoded(decodedImage);
    if (error.code != heif_error_Ok)
        return heifFailed("image data is damaged", error);
    int stride = 0;
    const std::uint8_t* rgba = heif_image_get_plane_readonly(decodedImage, heif_channel_interleaved, &stride);
    if (!rgba || stride <= 0) {
        wxLogError(_("the HEIC image data is damaged (no pixels)"));
        return false;
    }
    return fillFromRgba(image, rgba, heif_image_get_width(decodedImage, heif_channel_interleaved),
                        heif_image_get_height(decodedImage, heif_channel_interleaved), std::size_t(stride), "HEIC");
}

} // namespace

heicHandler::heicHandler()
{
    SetName("HEIC file");
    SetExtension("heic");
    SetAltExtensions(wxArrayString(1, "heif"));
    SetType(heicBitmapType);
    SetMimeType("image/heic");
    // Before the decoder process is confined: libheif sets up its codecs here.
    (void)heif_init(nullptr); // failing, libheif sets itself up on first use
}

heicHandler::~heicHandler()
{
    heif_deinit();
}

// A file type box first, naming HEIC as its major brand or among its
// compatible brands.
bool heicHandler::DoCanRead(wxInputStream& stream)
{
    return heifFamilyInStream(stream) == pictureFormat::heic;
}

bool heicHandler::LoadFile(wxImage* image, wxInputStream& stream, bool, int index)
{
    return loadSinglePicture(image, stream, index, "HEIC", decodePrimary);
}
