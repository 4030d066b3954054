// SPDX-License-Identifier: GPL-3.0-or-later
// Styled art through the conversion pipeline: each format from the same
// cells, and a picture refused before its output is opened.
#include "app/conversionPipeline.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An output target that keeps everything written in memory and records whether open was called, so
// a test can check both the bytes and that a refused conversion never opened its output.
class memoryTarget : public outputTarget, private byteSink {
public:
    byteSink* open() override
    {
        opened = true;
        return this;
    }
    bool commit() override { return true; }
    wxString describeFailure() const override { return wxString(); }
    bool opened = false;
    std::string bytes;

private:
    // Appends every write and never refuses, so the converter's output is never cut short by the
    // sink.
    bool write(const char* data, std::size_t size) override
    {
        bytes.append(data, size);
        return true;
    }
};

// Two cells, both red ink on blue paper with both colour flags set, so each format has colours to
// write; the '<' is a character that HTML has to write as an entity.
styledArt twoColouredCells()
{
    styledArt art;
    art.columns = 2;
    art.rows = 1;
    art.coloured = true;
    art.paperSet = true;
    art.cells = {styledCell{U'#', {255, 0, 0}, {0, 0, 255}}, styledCell{U'<', {255, 0, 0}, {0, 0, 255}}};
    return art;
}

} // namespace

TEST(styledConversion, eachFormatWritesTheSameCells)
{
    struct row {
        outputFormat format;
        std::string begins;
    };
    // Only the start of each output is compared: the text row ends in CR LF, and the ANSI row sets
    // the paper before the ink and resets at its end.
    const row cases[] = {
        {outputFormat::text, "#<\r\n"},
        {outputFormat::ansi, "\x1b[48;2;0;0;255m\x1b[38;2;255;0;0m#<\x1b[0m\n"},
        {outputFormat::html, "<!DOCTYPE html>"},
        {outputFormat::png, "\x89PNG"},
    };
    for (const row& c : cases) {
        conversionRequest request;
        request.format = c.format;
        request.fontFile = defaultArtFont();
        memoryTarget target;
        EXPECT_EQ(convertStyledArt(twoColouredCells(), request, target), conversionStatus::converted);
        EXPECT_EQ(target.bytes.substr(0, c.begins.size()), c.begins) << int(c.format);
    }
}

TEST(styledConversion, aPictureItCannotDrawOpensNoOutput)
{
    conversionRequest request;
    request.format = outputFormat::png;
    memoryTarget noFont;
    // No font file is set, so the picture cannot be drawn, and the status must come back before
    // the target is opened.
    EXPECT_EQ(convertStyledArt(twoColouredCells(), request, noFont), conversionStatus::noFont);
    EXPECT_FALSE(noFont.opened);
    request.fontFile = defaultArtFont();
    // One more than half of maxPictureSide for each cell across, so the two columns together ask
    // for more than maxPictureSide pixels.
    request.cells = cellSize{int(maxPictureSide / 2 + 1), 16};
    memoryTarget tooWide;
    EXPECT_EQ(convertStyledArt(twoColouredCells(), request, tooWide), conversionStatus::pictureTooLarge);
    EXPECT_FALSE(tooWide.opened);
}
