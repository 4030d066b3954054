// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/webpHandler.h"

#include "image/bitmapTypes.h"
#include "image/pictureHandlers.h"
#include "image/rgbaPicture.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// libwebp's own reasons, in words.
const char* statusText(VP8StatusCode status)
{
    // Status codes not listed here, such as an invalid parameter or a suspended decode, are
    // reported as damaged data.
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return "not enough memory to decode the WebP picture";
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "the WebP data is cut short";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "the WebP picture uses a feature this decoder lacks";
    default:
        return "the WebP data is damaged";
    }
}

// Decodes into an RGBA buffer owned by this function; a failed allocation is caught and reported
// here rather than thrown on.
bool decodeStill(wxImage& image, const std::vector<unsigned char>& bytes, int width, int height)
{
    const int rowBytes = 4 * width;
    std::vector<unsigned char> rgba;
    try {
        rgba.resize(std::size_t(rowBytes) * std::size_t(height));
    } catch (const std::bad_alloc&) {
        wxLogError(_("not enough memory to decode the WebP picture"));
        return false;
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        wxLogError(_("the WebP decoder does not match its header"));
        return false;
    }
    config.output.colorspace = MODE_RGBA;
    // External memory makes libwebp write straight into rgba; rows are packed, 4 * width bytes
    // each, e.g. 400 for a 100-pixel-wide picture.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = rgba.data();
    config.output.u.RGBA.stride = rowBytes;
    config.output.u.RGBA.size = rgba.size();
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    // Called on every outcome of WebPDecode; the rgba bytes stay owned by the vector.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        wxLogError("%s", statusText(status));
        return false;
    }
    return fillFromRgba(image, rgba.data(), width, height, std::size_t(rowBytes), "WebP");
}

struct animationDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The frame `index` composited on the canvas, which starts transparent,
// over the frames before it.
bool decodeFrame(wxImage& image, const std::vector<unsigned char>& bytes, int index)
{
    // Each call decodes from the first frame up to index, since every canvas builds on the ones
    // before it: frame 3 costs decoding frames 1 to 3.
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        wxLogError(_("the WebP decoder does not match its header"));
        return false;
    }
    options.color_mode = MODE_RGBA;
    // No worker threads: decoding stays on the calling thread.
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPAnimDecoder, animationDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) {
        wxLogError(_("the WebP animation's frames are damaged"));
        return false;
    }
    // index counts from 0 while the message counts from 1, so index 4 of a 3-frame animation
    // reports no frame 5.
    if (index < 0 || std::uint32_t(index) >= info.frame_count) {
        wxLogError(_("the WebP animation has no frame %d"), index + 1);
        return false;
    }
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    for (int frame = 0; frame <= index; ++frame)
        if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas) {
            wxLogError("the WebP animation's frame %d is damaged", frame + 1);
            return false;
        }
    // canvas belongs to the decoder and is read here, before the decoder is deleted at the end of
    // this function.
    return fillFromRgba(image, canvas, int(info.canvas_width), int(info.canvas_height),
                        std::size_t(info.canvas_width) * 4, "WebP");
}

} // namespace

webpHandler::webpHandler()
{
    SetName("WebP file");
    SetExtension("webp");
    SetType(webpBitmapType);
    SetMimeType("image/webp");
}

bool webpHandler::DoCanRead(wxInputStream& stream)
{
    // Needs 12 bytes: RIFF at offset 0 and WEBP at offset 8; the four bytes between them are not
    // looked at.
    unsigned char head[12];
    return stream.ReadAll(head, sizeof head) && std::memcmp(head, "RIFF", 4) == 0 &&
           std::memcmp(head + 8, "WEBP", 4) == 0;
}

int webpHandler::DoGetImageCount(wxInputStream& stream)
{
    // Reads the whole stream and lets the demuxer count the frames; data that cannot be read or
    // demuxed counts as 0.
    std::vector<unsigned char> bytes;
    if (!readPictureBytes(stream, bytes, "WebP"))
        return 0;
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxer* const demuxer = WebPDemux(&data);
    if (!demuxer)
        return 0;
    const int frames = int(WebPDemuxGetI(demuxer, WEBP_FF_FRAME_COUNT));
    WebPDemuxDelete(demuxer);
    return frames;
}

bool webpHandler::LoadFile(wxImage* image, wxInputStream& stream, bool, int index)
{
    std::vector<unsigned char> bytes;
    if (!readPictureBytes(stream, bytes, "WebP"))
        return false;
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    if (status != VP8_STATUS_OK) {
        wxLogError("%s", statusText(status));
        return false;
    }
    // The size is the canvas for an extended file: both decoders allocate it.
    if (!pictureFits(features.width, features.height, "WebP"))
        return false;
    wxImage decoded;
    // A still picture has only one frame, which both index -1 (the default) and 0 load.
    if (!features.has_animation && index > 0) {
        wxLogError("the WebP picture has no frame %d", index + 1);
        return false;
    }
    // For an animation, an index of -1 picks the first frame.
    const bool done = features.has_animation ? decodeFrame(decoded, bytes, index < 0 ? 0 : index)
                                             : decodeStill(decoded, bytes, features.width, features.height);
    // The caller's image is replaced only on success and left untouched after a failure.
    if (done)
        *image = decoded;
    return done;
}
