// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing/artPicture.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

// Named rather than anonymous: the writer's parts hold some of these.
namespace artPictureDetail {

// --- light -----------------------------------------------------------------

// Coverage is mixed in linear light, as light from a screen adds up; the
// likeness benchmark measures brightness the same way.
struct lightTables {
    // Indexed by an sRGB byte, this gives its light from 0 to 1; 128, for example, gives about
    // 0.216.
    std::array<float, 256> linearOf{};
    static constexpr int encodedSteps = 4096;
    // The way back is indexed by linear light in 4096 steps rather than 256, since the sRGB curve
    // is steep near black and 256 steps would merge many dark bytes into one.
    std::array<std::uint8_t, encodedSteps> encodedOf{};

    lightTables()
    {
        for (int value = 0; value < 256; ++value) {
            const double srgb = value / 255.0;
            linearOf[std::size_t(value)] =
                float(srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4));
        }
        for (int step = 0; step < encodedSteps; ++step) {
            const double linear = step / double(encodedSteps - 1);
            const double srgb = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            encodedOf[std::size_t(step)] = std::uint8_t(std::lround(std::clamp(srgb, 0.0, 1.0) * 255));
        }
    }

    // Clamps, then rounds to the nearest step: linear 0.5 becomes step 2048 and then byte 188, so
    // half light is well above byte 128.
    std::uint8_t encode(float linear) const
    {
        return encodedOf[std::size_t(std::lround(std::clamp(linear, 0.0f, 1.0f) * (encodedSteps - 1)))];
    }
};

// The tables are built on the first call and shared by every later one.
const lightTables& light()
{
    static const lightTables tables;
    return tables;
}

// --- glyph shapes ----------------------------------------------------------

using coverageMask = std::vector<std::uint8_t>; // cell width x height, 0 (paper) to 255 (ink)

// Fills rows top to bottom - 1 and columns left to right - 1; the bounds must lie within the cell.
void fillRectangle(coverageMask& mask, cellSize cells, int left, int top, int right, int bottom, std::uint8_t value)
{
    for (int y = top; y < bottom; ++y)
        std::fill_n(mask.begin() + std::ptrdiff_t(y) * cells.width + left, right - left, value);
}

// Block elements (U+2580 to U+259F) as terminals draw them: exact parts of
// the cell rather than the font's outlines, so that they tile.
bool drawBlockElement(char32_t glyph, cellSize cells, coverageMask& mask)
{
    if (glyph < 0x2580 || glyph > 0x259F)
        return false;
    const int w = cells.width, h = cells.height, code = int(glyph);
    if (code == 0x2580) {
        fillRectangle(mask, cells, 0, 0, w, h / 2, 255);
    } else if (code <= 0x2588) {
        // Lower eighths up to the full block fill code minus U+2580 eighths of the height from the
        // bottom; with h = 16, U+2584 fills rows 8 to 15.
        fillRectangle(mask, cells, 0, h - h * (code - 0x2580) / 8, w, h, 255);
    } else if (code <= 0x258F) {
        // Left blocks from seven eighths down to one eighth; with w = 8, U+258C fills columns 0 to
        // 3.
        fillRectangle(mask, cells, 0, 0, w * (0x2590 - code) / 8, h, 255);
    } else if (code == 0x2590) {
        fillRectangle(mask, cells, w / 2, 0, w, h, 255);
    } else if (code <= 0x2593) { // the shades, as their share of ink
        // U+2591 to U+2593 give 64, 128 and 192 of ink over the whole cell.
        fillRectangle(mask, cells, 0, 0, w, h, std::uint8_t(64 * (code - 0x2590)));
    } else if (code == 0x2594) {
        fillRectangle(mask, cells, 0, 0, w, h / 8, 255);
    } else if (code == 0x2595) {
        fillRectangle(mask, cells, w - w / 8, 0, w, h, 255);
    } else {
        // Quadrants, one bit each: upper left 8, upper right 4, lower left 2, lower right 1.
        static constexpr std::array<int, 10> quadrants = {2, 1, 8, 11, 9, 14, 13, 4, 6, 7};
        // The table is indexed from U+2596, which gets 2, the lower left quadrant alone.
        const int bits = quadrants[std::size_t(code - 0x2596)];
        // With an odd side, the right and lower quadrants take the extra pixel: w = 7 gives 3
        // columns on the left and 4 on the right.
        const int midX = w / 2, midY = h / 2;
        if (bits & 8)
            fillRectangle(mask, cells, 0, 0, midX, midY, 255);
        if (bits & 4)
            fillRectangle(mask, cells, midX, 0, w, midY, 255);
        if (bits & 2)
            fillRectangle(mask, cells, 0, midY, midX, h, 255);
        if (bits & 1)
            fillRectangle(mask, cells, midX, midY, w, h, 255);
    }
    return true;
}

struct freeTypeLibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct freeTypeFaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using freeTypeLibrary = std::unique_ptr<std::remove_pointer_t<FT_Library>, freeTypeLibraryDeleter>;
using freeTypeFace = std::unique_ptr<std::remove_pointer_t<FT_Face>, freeTypeFaceDeleter>;

// The coverage of each glyph in a cell, drawn once and kept while the kept
// ones take less than a budget.
class glyphShapes {
public:
    explicit glyphShapes(cellSize size) : cells(size) {}

    // Must succeed before of draws any outline. The library and the face are kept even when a
    // later step fails, and their owners free them.
    bool open(const std::string& fontFile)
    {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return false;
        freeType.reset(library);
        FT_Face opened = nullptr;
        if (FT_New_Face(freeType.get(), fontFile.c_str(), 0, &opened) != 0)
            return false;
        face.reset(opened);
        if (!FT_IS_SCALABLE(face.get()))
            return false;
        // The font's line, ascender to descender, fills the cell's height.
        const int line = face->ascender - face->descender > 0 ? face->ascender - face->descender : face->units_per_EM;
        // With 1000 units per em, an ascender of 800 and a descender of -200, a 16-pixel cell
        // gives 16 pixels per em; at 72 dpi a point is a pixel, and 26.6 fixed point takes it
        // times 64.
        const double emPixels = double(cells.height) * face->units_per_EM / line;
        if (FT_Set_Char_Size(face.get(), 0, FT_F26Dot6(std::lround(emPixels * 64)), 72, 72) != 0)
            return false;
        // The baseline lies the scaled ascender below the cell's top: 800 units at 16 pixels per
        // em is 12.8, rounded to 13.
        baseline = int(std::lround(double(face->ascender) * emPixels / face->units_per_EM));
        return true;
    }

    // May throw std::bad_alloc.
    const coverageMask& of(char32_t glyph)
    {
        if (const auto kept = shapes.find(glyph); kept != shapes.end())
            return kept->second;
        const std::size_t area = std::size_t(cells.width) * std::size_t(cells.height);
        // The cache is emptied whole, not trimmed, when one more mask would pass 32 MiB: an 8 x 16
        // cell takes 128 bytes, so 262144 masks fit before a clear. A mask returned earlier is
        // then gone, so callers use each one before the next call.
        if ((shapes.size() + 1) * area > keptBytes)
            shapes.clear();
        coverageMask& mask = shapes[glyph];
        mask.assign(area, 0);
        // A space stays blank without asking the font, and block elements are drawn exactly, never
        // from the outline.
        if (glyph != U' ' && !drawBlockElement(glyph, cells, mask))
            drawOutline(glyph, mask);
        return mask;
    }

private:
    static constexpr std::size_t keptBytes = std::size_t(32) << 20;

    // The outline is shifted to centre the glyph in the cell's width: a cell 8 wide is 512 in 26.6
    // units, and an advance of 614 moves it by -51, about 0.8 pixel to the left. Any failure
    // leaves the zeroed mask as it is.
    void drawOutline(char32_t glyph, coverageMask& mask) const
    {
        if (FT_Load_Char(face.get(), FT_ULong(glyph), FT_LOAD_TARGET_LIGHT) != 0)
            return; // a glyph the font cannot draw stays blank
        const FT_GlyphSlot slot = face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
            return;
        // Centred to the fraction of a pixel before it is drawn: a thin
        // stroke rounded a pixel aside would show.
        FT_Outline_Translate(&slot->outline, (FT_Pos(cells.width) * 64 - slot->advance.x) / 2, 0);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return;
        const FT_Bitmap& bitmap = slot->bitmap;
        // Only 8-bit grey bitmaps are copied; any other mode leaves the mask blank.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            return;
        const int left = slot->bitmap_left;
        // bitmap_top counts up from the baseline, so the bitmap's first row lies that far above
        // it. Rows and columns outside the cell are cut off, so a wide glyph never spills into its
        // neighbour.
        const int top = baseline - slot->bitmap_top;
        for (int row = 0; row < int(bitmap.rows); ++row) {
            const int y = top + row;
            if (y < 0 || y >= cells.height)
                continue;
            const unsigned char* source = bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch;
            for (int column = 0; column < int(bitmap.width); ++column) {
                const int x = left + column;
                if (x >= 0 && x < cells.width)
                    mask[std::size_t(y) * std::size_t(cells.width) + std::size_t(x)] = source[column];
            }
        }
    }

    cellSize cells;
    freeTypeLibrary freeType;
    // Declared after freeType, the face is destroyed first, so it is never done after its library.
    freeTypeFace face;
    int baseline = 0;
    std::unordered_map<char32_t, coverageMask> shapes;
};

// --- drawing a band of cells -----------------------------------------------

struct linearColour {
    float red, green, blue;
};

// Each channel is one table look-up, indexed directly by the colour's byte.
linearColour linearOf(const cellColour& colour)
{
    const lightTables& tables = light();
    return {tables.linearOf[colour.red], tables.linearOf[colour.green], tables.linearOf[colour.blue]};
}

// One line of cells at a time into `band`: cells.height rows of the
// picture's width in RGB.
class bandPainter {
public:
    // The painter keeps references to the art and to the glyph cache, so it must not outlive
    // either.
    bandPainter(const styledArt& drawn, const pageColours& page, cellSize size, glyphShapes& glyphs)
        : art(drawn), pageInk(linearOf(page.ink)), pagePaper(linearOf(page.paper)), cells(size), shapes(glyphs)
    {
    }

    // False for want of memory.
    bool paint(int row, std::uint8_t* band) noexcept
    {
        // Only std::bad_alloc, from a new mask in the glyph cache, is caught; a band left half
        // painted is not written.
        try {
            // Each cell's corner lies cells.width x 3 bytes after the previous one in the band's
            // first pixel row.
            for (int column = 0; column < art.columns; ++column)
                paintCell(art.at(column, row), band + std::size_t(column) * std::size_t(cells.width) * 3);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

private:
    void paintCell(const styledCell& cell, std::uint8_t* corner)
    {
        // Without colour, every cell takes the page's ink and paper; with colour but no paper set,
        // it takes the cell's ink over the page's paper.
        const linearColour ink = art.coloured ? linearOf(cell.ink) : pageInk;
        const linearColour paper = art.coloured && art.paperSet ? linearOf(cell.paper) : pagePaper;
        const coverageMask& mask = shapes.of(cell.glyph);
        const lightTables& tables = light();
        // This is one pixel row of the whole band, not of the cell, so each next row of this cell
        // lies that far on.
        const std::size_t stride = std::size_t(art.columns) * std::size_t(cells.width) * 3;
        for (int y = 0; y < cells.height; ++y) {
            std::uint8_t* pixel = corner + std::size_t(y) * stride;
            const std::uint8_t* coverage = mask.data() + std::size_t(y) * std::size_t(cells.width);
            for (int x = 0; x < cells.width; ++x, pixel += 3) {
                // Coverage 128 of black ink over white paper gives linear light of about 0.5, and
                // so byte 188.
                const float inked = coverage[x] / 255.0f, bare = 1.0f - inked;
                pixel[0] = tables.encode(ink.red * inked + paper.red * bare);
                pixel[1] = tables.encode(ink.green * inked + paper.green * bare);
                pixel[2] = tables.encode(ink.blue * inked + paper.blue * bare);
            }
        }
    }

    const styledArt& art;
    linearColour pageInk, pagePaper;
    cellSize cells;
    glyphShapes& shapes;
};

// --- the PNG ---------------------------------------------------------------

// libpng leaves a failure by longjmp. Each call into it goes through
// guardedPng, whose frame holds the setjmp; between it and the longjmp lie
// only libpng's frames, the lambda's (which owns nothing) and the callbacks
// below, which own nothing either.
struct pngOutput {
    // writePngBytes sends the bytes to the sink. sinkFailed tells a refusal by the sink from any
    // other libpng error, which guardedPng reports as out of memory.
    byteSink* sink = nullptr;
    bool sinkFailed = false;
    std::jmp_buf back;
};

// libpng's error handler never returns: it jumps back to the setjmp in guardedPng.
void leavePngWrite(png_structp png, png_const_charp)
{
    std::longjmp(static_cast<pngOutput*>(png_get_error_ptr(png))->back, 1);
}

// Warnings are dropped; only errors stop the write.
void ignorePngWarning(png_structp, png_const_charp) {}

// A refused write marks sinkFailed before png_error, which leaves through leavePngWrite, so
// guardedPng reports outputFailed.
void writePngBytes(png_structp png, png_bytep data, png_size_t size)
{
    pngOutput* output = static_cast<pngOutput*>(png_get_io_ptr(png));
    if (!output->sink->write(reinterpret_cast<const char*>(data), size)) {
        output->sinkFailed = true;
        png_error(png, "the output refused the bytes");
    }
}

// There is nothing to flush: every byte goes straight to the sink.
void flushPngBytes(png_structp) {}

template <typename pngCalls>
pictureStatus guardedPng(pngOutput& output, const pngCalls& calls)
{
    // setjmp returns 0 on the first call and 1 when leavePngWrite jumps back; the calls run only
    // on the first return.
    if (setjmp(output.back) == 0) {
        calls();
        return pictureStatus::drawn;
    }
    return output.sinkFailed ? pictureStatus::outputFailed : pictureStatus::outOfMemory;
}

// The products are taken in long so that a large count cannot overflow int; 8192 columns of
// 8-pixel cells make 65536, one past the limit, and give false.
bool sizeFits(int columns, int rows, cellSize cells)
{
    const auto inRange = [](long value, long most) { return value >= 1 && value <= most; };
    return inRange(cells.width, maxCellSide) && inRange(cells.height, maxCellSide) && columns > 0 && rows > 0 &&
           inRange(long(columns) * cells.width, maxPictureSide) && inRange(long(rows) * cells.height, maxPictureSide);
}

} // namespace artPictureDetail

using namespace artPictureDetail;

// The writer's state, kept out of the header so that FreeType and libpng stay private to this
// file.
struct artPictureWriter::parts {
    parts(const pageColours& colours, cellSize size, const std::string& font, byteSink& out)
        : page(colours), cells(size), fontFile(font), shapes(size)
    {
        output.sink = &out;
    }
    // The write and info structures are freed together; info is passed only when it was made.
    ~parts()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }

    pageColours page;
    cellSize cells;
    std::string fontFile;
    glyphShapes shapes;
    pngOutput output;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<std::uint8_t> band;
    // rowsWritten counts rows of cells, not of pixels.
    int columns = 0, rows = 0, rowsWritten = 0;
    bool begun = false;
    // Stays drawn until the first failure, which every later call returns.
    pictureStatus failure = pictureStatus::drawn;
};

artPictureWriter::artPictureWriter(const pageColours& page, cellSize cells, const std::string& fontFile, byteSink& out)
    : state(std::make_unique<parts>(page, cells, fontFile, out))
{
}

artPictureWriter::~artPictureWriter() = default;

// Records any status, drawn included, so a call that passes leaves the state as it was.
pictureStatus artPictureWriter::fail(pictureStatus status)
{
    state->failure = status;
    return status;
}

pictureStatus artPictureWriter::begin(int columns, int rows)
{
    parts& p = *state;
    // A second begin is badSize; after a failure, the failure stays.
    if (p.begun || p.failure != pictureStatus::drawn)
        return fail(p.begun ? pictureStatus::badSize : p.failure);
    // Set before the checks, so a begin that fails cannot be tried again.
    p.begun = true;
    if (!sizeFits(columns, rows, p.cells))
        return fail(pictureStatus::badSize);
    if (p.fontFile.empty())
        return fail(pictureStatus::noFont);
    try {
        if (!p.shapes.open(p.fontFile))
            return fail(pictureStatus::unreadableFont);
        // The band holds one row of cells: 80 columns of 8 x 16 cells take 80 x 8 x 3 x 16 = 30720
        // bytes.
        p.band.resize(std::size_t(columns) * std::size_t(p.cells.width) * 3 * std::size_t(p.cells.height));
    } catch (const std::bad_alloc&) {
        return fail(pictureStatus::outOfMemory);
    }
    p.columns = columns;
    p.rows = rows;
    // The error pointer is the output, so leavePngWrite finds the jump buffer there.
    p.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &p.output, leavePngWrite, ignorePngWarning);
    // A failure of either creation is taken as want of memory.
    p.info = p.png ? png_create_info_struct(p.png) : nullptr;
    if (!p.info)
        return fail(pictureStatus::outOfMemory);
    const png_uint_32 width = png_uint_32(columns) * png_uint_32(p.cells.width);
    const png_uint_32 height = png_uint_32(rows) * png_uint_32(p.cells.height);
    // The header goes out here, before any row, as 8-bit RGB marked sRGB.
    return fail(guardedPng(p.output, [&p, width, height] {
        png_set_write_fn(p.png, &p.output, writePngBytes, flushPngBytes);
        png_set_IHDR(p.png, p.info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_sRGB(p.png, p.info, PNG_sRGB_INTENT_PERCEPTUAL);
        png_write_info(p.png, p.info);
    }));
}

pictureStatus artPictureWriter::addRows(const styledArt& band)
{
    parts& p = *state;
    if (!p.begun || p.failure != pictureStatus::drawn)
        return fail(p.begun ? p.failure : pictureStatus::badSize);
    // A band must be as wide as the picture and fit in the rows left, and its cell list must hold
    // exactly columns x rows cells.
    if (band.columns != p.columns || band.rows > p.rows - p.rowsWritten ||
        band.cells.size() != std::size_t(band.columns) * std::size_t(band.rows))
        return fail(pictureStatus::badSize);
    bandPainter painter(band, p.page, p.cells, p.shapes);
    const std::size_t stride = std::size_t(p.columns) * std::size_t(p.cells.width) * 3;
    // Each row of cells is painted into the band, then its cells.height pixel rows go to libpng in
    // order.
    for (int row = 0; row < band.rows; ++row) {
        if (!painter.paint(row, p.band.data()))
            return fail(pictureStatus::outOfMemory);
        const pictureStatus written = guardedPng(p.output, [&p, stride] {
            for (int y = 0; y < p.cells.height; ++y)
                png_write_row(p.png, p.band.data() + std::size_t(y) * stride);
        });
        if (written != pictureStatus::drawn)
            return fail(written);
        // Counted only once all its pixel rows are written, so finish can tell a picture cut
        // short.
        ++p.rowsWritten;
    }
    return pictureStatus::drawn;
}

pictureStatus artPictureWriter::finish()
{
    parts& p = *state;
    if (!p.begun || p.failure != pictureStatus::drawn)
        return fail(p.begun ? p.failure : pictureStatus::badSize);
    // A picture with rows missing is badSize; png_write_end is not called, so no complete PNG is
    // made.
    if (p.rowsWritten != p.rows)
        return fail(pictureStatus::badSize);
    return fail(guardedPng(p.output, [&p] { png_write_end(p.png, p.info); }));
}

// fontconfig's configuration is loaded fresh for each call and destroyed before returning.
std::string defaultArtFont()
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return std::string();
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans Mono:spacing=mono"));
    // The configuration's rules and the defaults fill out the pattern before matching; FcFontMatch
    // then gives the nearest font installed, not only DejaVu Sans Mono.
    if (pattern && FcConfigSubstitute(config, pattern, FcMatchPattern)) {
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* path = nullptr;
            // The path belongs to the match, so it is copied into the string before the match is
            // destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
    }
    if (pattern)
        FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}

// Draws the whole art as one band: begin, addRows with all rows, then finish, returning the first
// failure. Making the writer can itself throw std::bad_alloc, which is caught here.
pictureStatus writeArtPicture(const styledArt& art, const pageColours& page, cellSize cells,
                              const std::string& fontFile, byteSink& out)
{
    try {
        artPictureWriter picture(page, cells, fontFile, out);
        pictureStatus status = picture.begin(art.columns, art.rows);
        if (status == pictureStatus::drawn)
            status = picture.addRows(art);
        return status == pictureStatus::drawn ? picture.finish() : status;
    } catch (const std::bad_alloc&) {
        return pictureStatus::outOfMemory;
    }
}
