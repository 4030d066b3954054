// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoders/stream/streamingDecode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <png.h>

namespace {

constexpr std::size_t inputChunk = 65536;

// The file's bytes in order.
class sequentialReader {
public:
    explicit sequentialReader(byteSource& file) : source(file) {}
    std::size_t read(void* into, std::size_t count)
    {
        const std::size_t got = source.readAt(offset, into, count);
        offset += got;
        return got;
    }

private:
    byteSource& source;
    std::uint64_t offset = 0;
};

struct jpegStreamSource {
    jpeg_source_mgr manager;
    sequentialReader* reader;
    bool ranOut;
    JOCTET buffer[inputChunk];
};

struct failureExit {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

extern "C" {

void startSource(j_decompress_ptr) {}

// At the end of the data an end marker is made up, as the toolkit does; the
// file is then truncated, which the toolkit's way handles.
boolean fillSource(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<jpegStreamSource*>(info->src);
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = source->reader->read(source->buffer, inputChunk);
    if (source->manager.bytes_in_buffer == 0) {
        source->ranOut = true;
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        source->manager.bytes_in_buffer = 2;
    }
    return TRUE;
}

void skipSource(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<jpegStreamSource*>(info->src);
    while (count > long(source->manager.bytes_in_buffer)) {
        count -= long(source->manager.bytes_in_buffer);
        fillSource(info);
    }
    if (count > 0) {
        source->manager.next_input_byte += count;
        source->manager.bytes_in_buffer -= std::size_t(count);
    }
}

void endSource(j_decompress_ptr) {}

void leaveOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<failureExit*>(info->err)->back, 1);
}

void keepQuiet(j_common_ptr) {}

// The header check refuses a progressive JPEG of more than maxJpegScans
// scans; libjpeg's progress hook, called as the scans are read, counts them
// again, so that a file the two walks see differently still stops.
void stopAfterTooManyScans(j_common_ptr common)
{
    if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > int(maxJpegScans))
        leaveOnError(common);
}

} // extern "C"

// The toolkit's conversion of libjpeg's CMYK, kept to its integer steps.
void cmykToRgb(const JSAMPLE* cmyk, std::uint8_t* rgb, std::uint32_t width)
{
    for (std::uint32_t i = 0; i < width; ++i, cmyk += 4, rgb += 3) {
        const int k = 255 - cmyk[3];
        const int k2 = cmyk[3];
        for (int channel = 0; channel < 3; ++channel) {
            const int c = k + k2 * (255 - cmyk[channel]) / 255;
            rgb[channel] = std::uint8_t(c > 255 ? 0 : 255 - c);
        }
    }
}

// Only kinds the parity test covers are taken; arithmetic coding and
// anything stranger go the toolkit's way.
bool handled(const jpeg_decompress_struct& info)
{
    if (info.arith_code || info.image_width == 0 || info.image_height == 0)
        return false;
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        return info.num_components == 1;
    case JCS_YCbCr:
    case JCS_RGB:
        return info.num_components == 3;
    case JCS_CMYK:
    case JCS_YCCK:
        return info.num_components == 4;
    default:
        return false;
    }
}

// Whether jpeg_skip_scanlines lands on the rows reading would give. With
// colours stored at half height, libjpeg-turbo's skip is exact only for its
// smooth upsamplers, which look at neighbouring rows: it upsamples 2 x 2 and
// 1 x 2 that way when the stored colour rows are more than 2 samples wide,
// and otherwise repeats samples, where a skip from an odd row by an even
// count gives another next row (4:2:0 pictures up to 4 pixels wide).
bool skipsExactly(const jpeg_decompress_struct& info)
{
    for (int i = 0; i < info.num_components; ++i) {
        const jpeg_component_info& component = info.comp_info[i];
        if (component.v_samp_factor == info.max_v_samp_factor)
            continue;
        const bool halfHeight = component.v_samp_factor * 2 == info.max_v_samp_factor;
        const bool fullOrHalfWidth =
            component.h_samp_factor == info.max_h_samp_factor || component.h_samp_factor * 2 == info.max_h_samp_factor;
        if (!halfHeight || !fullOrHalfWidth || component.downsampled_width <= 2)
            return false;
    }
    return true;
}

// Decodes the rows the scaler needs into it; false to give up. Runs between
// setjmp and longjmp, so it owns nothing that needs destroying.
bool decodeRows(jpeg_decompress_struct& info, gridScaler& scaler, std::uint8_t* rgbRow)
{
    const bool maySkip = skipsExactly(info);
    const bool cmyk = info.out_color_space == JCS_CMYK;
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * (cmyk ? 4 : 3), 1);
    while (info.output_scanline < info.output_height) {
        // The last row is always read: a skip to the end takes the end as
        // reached without reading the data left, so a file broken or cut
        // there, which the toolkit refuses, would stream.
        const JDIMENSION next = maySkip ? std::min(scaler.nextNeededRow(info.output_scanline), info.output_height - 1)
                                        : info.output_scanline;
        if (next > info.output_scanline) {
            if (jpeg_skip_scanlines(&info, next - info.output_scanline) == 0)
                return false; // no progress would loop for ever
            continue;
        }
        const JDIMENSION at = info.output_scanline;
        if (jpeg_read_scanlines(&info, row, 1) != 1)
            return false;
        if (cmyk)
            cmykToRgb(row[0], rgbRow, info.output_width);
        scaler.addRow(at, cmyk ? rgbRow : row[0]);
    }
    return true;
}

// Samples for a style that averages each cell's area itself need not come
// from the whole picture: libjpeg scaled down by 1/2, 1/4 or 1/8 in its
// inverse DCT gives each pixel the mean of its block, at a fraction of the
// work, while keeping at least the samples asked for.
void decodeScaledFor(jpeg_decompress_struct& info, const gridSize& samples)
{
    for (const unsigned denominator : {8u, 4u, 2u}) {
        const long width = long((info.image_width + denominator - 1) / denominator);
        const long height = long((info.image_height + denominator - 1) / denominator);
        if (width >= samples.columns && height >= samples.rows) {
            info.scale_num = 1;
            info.scale_denom = denominator;
            return;
        }
    }
}

bool decodeGrid(jpeg_decompress_struct& info, jpegStreamSource& source, const gridRequest& wanted, streamedGrid& made,
                std::unique_ptr<gridScaler>& scaler, std::vector<std::uint8_t>& rgbRow)
{
    jpeg_read_header(&info, TRUE);
    if (!handled(info))
        return false;
    const gridSize cells = gridSizeFor(wanted, long(info.image_width), long(info.image_height));
    if (cells.empty())
        return false;
    // The toolkit's choice: CMYK and YCCK come out as CMYK, everything else
    // as RGB.
    const bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = inks ? JCS_CMYK : JCS_RGB;
    const bool sampled = wanted.samplesAcross > 1 || wanted.samplesDown > 1;
    if (sampled)
        decodeScaledFor(info, cells);
    jpeg_start_decompress(&info);
    const long warnedBeforeRows = info.err->num_warnings;
    if ((!sampled && (info.output_width != info.image_width || info.output_height != info.image_height)) ||
        info.output_components != (info.out_color_space == JCS_CMYK ? 4 : 3))
        return false;
    made.pictureWidth = info.image_width;
    made.pictureHeight = info.image_height;
    made.columns = std::uint32_t(cells.columns);
    made.rows = std::uint32_t(cells.rows);
    scaler = std::make_unique<gridScaler>(info.output_width, info.output_height, made.columns, made.rows);
    if (info.out_color_space == JCS_CMYK)
        rgbRow.resize(std::size_t(info.output_width) * 3);
    if (!decodeRows(info, *scaler, rgbRow.data()))
        return false;
    // The toolkit ignores libjpeg's warnings, so a warned file gives its rows
    // all the same; what a warning may change is whether skipping and reading
    // still agree. A file of several scans is read whole by
    // jpeg_start_decompress, before any row, so the rows of its coefficients
    // are the same however they are then taken; after the last row, a warning
    // touches no pixel. Only a warning while the rows of a single scan come
    // out leaves the file to the full decoder, and so a file warned about
    // late is decoded once.
    const long warnedAmongRows = info.err->num_warnings - (jpeg_has_multiple_scans(&info) ? warnedBeforeRows : 0);
    jpeg_finish_decompress(&info);
    return warnedAmongRows == 0 && !source.ranOut;
}

struct pngReading {
    sequentialReader* reader;
    bool warned;
    std::jmp_buf back;
};

extern "C" {

// A short read is an error here, where the toolkit would go on with whatever
// its buffer held; its own way then decides about the file.
void readPng(png_structp png, png_bytep into, png_size_t length)
{
    auto* reading = static_cast<pngReading*>(png_get_io_ptr(png));
    if (reading->reader->read(into, length) != length)
        png_error(png, "cut short");
}

void leavePng(png_structp png, png_const_charp)
{
    std::longjmp(static_cast<pngReading*>(png_get_error_ptr(png))->back, 1);
}

void notePngWarning(png_structp png, png_const_charp)
{
    static_cast<pngReading*>(png_get_error_ptr(png))->warned = true;
}

} // extern "C"

// Adam7 needs the whole picture before any row is final, so interlaced files
// go the toolkit's way.
bool decodePngGrid(png_structp png, png_infop info, const gridRequest& wanted, streamedGrid& made,
                   std::unique_ptr<gridScaler>& scaler, std::vector<std::uint8_t>& row)
{
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colours = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colours, &interlace, nullptr, nullptr);
    if (interlace != PNG_INTERLACE_NONE)
        return false;
    const gridSize cells = gridSizeFor(wanted, long(width), long(height));
    if (cells.empty())
        return false;
    // The toolkit's transformations: 8-bit RGB, with alpha when the file has
    // an alpha channel or a transparent colour.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_strip_16(png);
    png_set_packing(png);
    const bool withAlpha = (colours & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * (withAlpha ? 4 : 3))
        return false;
    made.pictureWidth = width;
    made.pictureHeight = height;
    made.columns = std::uint32_t(cells.columns);
    made.rows = std::uint32_t(cells.rows);
    scaler = std::make_unique<gridScaler>(width, height, made.columns, made.rows);
    row.resize(png_get_rowbytes(png, info));
    const bool laidOver = withAlpha && wanted.background;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        if (laidOver)
            layOver(row.data(), width, *wanted.background);
        scaler->addRow(y, row.data(), withAlpha && !laidOver);
    }
    png_read_end(png, info);
    return true;
}

} // namespace

bool pngGridOf(byteSource& file, const gridRequest& wanted, streamedGrid& made)
{
    sequentialReader reader(file);
    auto reading = std::make_unique<pngReading>();
    reading->reader = &reader;
    reading->warned = false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reading.get(), leavePng, notePngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    std::unique_ptr<gridScaler> scaler;
    std::vector<std::uint8_t> row;
    volatile bool complete = false; // read after a longjmp
    if (info && setjmp(reading->back) == 0) {
        png_set_read_fn(png, reading.get(), readPng);
        complete = decodePngGrid(png, info, wanted, made, scaler, row);
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!complete || reading->warned || !scaler)
        return false;
    made.rgb = scaler->takeGrid();
    return true;
}

bool jpegGridOf(byteSource& file, const gridRequest& wanted, streamedGrid& made)
{
    sequentialReader reader(file);
    jpeg_decompress_struct info{};
    failureExit failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = leaveOnError;
    failure.manager.output_message = keepQuiet;
    std::unique_ptr<jpegStreamSource> source = std::make_unique<jpegStreamSource>();
    jpeg_progress_mgr scanCount{};
    scanCount.progress_monitor = stopAfterTooManyScans;
    std::unique_ptr<gridScaler> scaler;
    std::vector<std::uint8_t> rgbRow;
    volatile bool complete = false; // read after a longjmp
    if (setjmp(failure.back) == 0) {
        jpeg_create_decompress(&info);
        source->manager.init_source = startSource;
        source->manager.fill_input_buffer = fillSource;
        source->manager.skip_input_data = skipSource;
        source->manager.resync_to_restart = jpeg_resync_to_restart;
        source->manager.term_source = endSource;
        source->manager.bytes_in_buffer = 0;
        source->manager.next_input_byte = nullptr;
        source->reader = &reader;
        source->ranOut = false;
        info.src = &source->manager;
        info.progress = &scanCount;
        complete = decodeGrid(info, *source, wanted, made, scaler, rgbRow);
    }
    jpeg_destroy_decompress(&info);
    if (!complete || !scaler)
        return false;
    made.rgb = scaler->takeGrid();
    return true;
}
