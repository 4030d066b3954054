// SPDX-License-Identifier: GPL-3.0-or-later
// The writers of styled art: plain text, terminal colours and the HTML page
// of characters, each on art of a few cells made here.
#include "core/fine/styledAnsi.h"
#include "core/fine/styledHtml.h"
#include "core/fine/styledText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// styledDarkRed is a few steps from styledRed, near enough that both map to one 256-colour index
// in the ANSI cases.
constexpr cellColour styledRed{255, 0, 0}, styledDarkRed{250, 2, 3}, styledBlue{0, 0, 255}, styledWhite{255, 255, 255};

// Rows of glyphs, one cell a code point, in the given ink over the given paper.
styledArt artOf(const std::vector<std::u32string>& lines, std::vector<cellColour> inks = {},
                std::vector<cellColour> papers = {})
{
    // Columns come only from the first line, so every line passed should have that length. Each
    // colour flag is set only when a list of that colour is given.
    styledArt art;
    art.rows = int(lines.size());
    art.columns = lines.empty() ? 0 : int(lines[0].size());
    art.coloured = !inks.empty();
    art.paperSet = !papers.empty();
    for (const std::u32string& line : lines)
        for (char32_t glyph : line) {
            styledCell cell;
            cell.glyph = glyph;
            // The colours cycle by the cell's index over the whole art, not by row. With inks
            // {red, blue} on the lines "ab" and "cd", a and c are red and b and d are blue.
            if (art.coloured)
                cell.ink = inks[art.cells.size() % inks.size()];
            if (art.paperSet)
                cell.paper = papers[art.cells.size() % papers.size()];
            art.cells.push_back(cell);
        }
    return art;
}

std::string textOf(const styledArt& art, const char* lineEnd)
{
    stringSink sink;
    // A writer that reports failure also fails the calling test, while the bytes written so far
    // are still returned.
    EXPECT_TRUE(writeStyledText(art, lineEnd, sink));
    return sink.bytes;
}

std::string ansiOf(const styledArt& art, colourDepth depth)
{
    stringSink sink;
    EXPECT_TRUE(writeStyledAnsi(art, depth, sink));
    return sink.bytes;
}

// The lines of the page's preformatted block.
std::string htmlArtOf(const styledArt& art, const pageColours& page = {})
{
    stringSink sink;
    EXPECT_TRUE(writeStyledHtml(art, page, sink));
    // Only the part between the first <pre> and </pre> is kept, skipping the 5 characters of
    // "<pre>", so the cases compare lines without the page around them.
    const std::size_t start = sink.bytes.find("<pre>"), end = sink.bytes.find("</pre>");
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    return sink.bytes.substr(start + 5, end - start - 5);
}

// Refuses every write, so each writer can be checked for passing that failure back.
class refusingStyledSink : public byteSink {
public:
    bool write(const char*, std::size_t) override { return false; }
};

} // namespace

TEST(styledText, writesGlyphsInUtf8WithTheLineEndAsked)
{
    // Glyphs of one, two, three and four UTF-8 bytes. Every row, the last included, ends with the
    // line end given.
    const styledArt art = artOf({U"#\u00e9", U"\u2588\U0001F600"});
    EXPECT_EQ(textOf(art, "\r\n"), "#\xC3\xA9\r\n\xE2\x96\x88\xF0\x9F\x98\x80\r\n");
    EXPECT_EQ(textOf(art, "\n"), "#\xC3\xA9\n\xE2\x96\x88\xF0\x9F\x98\x80\n");
    // Art with no rows writes nothing, not even a line end.
    EXPECT_EQ(textOf(styledArt{}, "\n"), "");
}

TEST(styledText, glyphsThatCannotBeWrittenShowAsReplacement)
{
    const std::string replacement = "\xEF\xBF\xBD";
    struct row {
        char32_t glyph;
        std::string written;
    };
    // Control characters (ESC, LF, DEL, the C1 code 0x9B), a lone surrogate and a value past the
    // Unicode range all become U+FFFD, while 0x10FFFF, the last code point, is written as four
    // bytes.
    const row cases[] = {
        {U'A', "A"},         {U'\x1b', replacement}, {U'\n', replacement},    {U'\x7f', replacement},
        {0x9B, replacement}, {0xD800, replacement},  {0x110000, replacement}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const row& c : cases) {
        std::string out;
        appendGlyphUtf8(out, c.glyph);
        EXPECT_EQ(out, c.written) << std::hex << std::uint32_t(c.glyph);
    }
}

TEST(styledText, readsTextBackAsCells)
{
    // Ragged lines, both line ends, a bad byte and a control character.
    const styledArt art = styledArtOfText("ab\r\n\xC3\xA9\n\xFF\x1b\xE2\x96\x88");
    // The longest line sets the width at 3 and shorter lines are padded with spaces. CR LF and LF
    // each end a line, and the invalid byte 0xFF and the ESC each become U+FFFD.
    ASSERT_EQ(art.columns, 3);
    ASSERT_EQ(art.rows, 3);
    EXPECT_FALSE(art.coloured);
    const std::u32string expected[] = {U"ab ", U"\u00e9  ", U"\uFFFD\uFFFD\u2588"};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(art.at(column, row).glyph, expected[row][std::size_t(column)]) << column << "," << row;
    EXPECT_EQ(styledArtOfText("").rows, 0);
    // A text ending in CR LF reads as two rows with no empty third, so writing it back with CR LF
    // returns the same bytes.
    EXPECT_EQ(textOf(styledArtOfText("#R\r\nP&\r\n"), "\r\n"), "#R\r\nP&\r\n");
}

TEST(styledAnsi, uncolouredArtIsItsTextWithLineFeeds)
{
    // Art without colours gets no escapes at all, only its glyphs and an LF after each row.
    EXPECT_EQ(ansiOf(artOf({U"#.", U".#"}), colourDepth::trueColour), "#.\n.#\n");
}

TEST(styledAnsi, setsEachColourOnlyWhereItChangesAndResetsEachLine)
{
    struct row {
        const char* name;
        styledArt art;
        colourDepth depth;
        std::string expected;
    };
    // In the SGR escapes, 38 sets the ink and 48 the paper, ";2;" gives a true colour and ";5;" a
    // 256-palette index. Each case expects an escape only where the colour differs from the one
    // before it on the line, no escape for a blank cell's ink, a reset before each row's LF, and
    // nothing at all for a row of uncoloured blanks.
    const row cases[] = {
        {"ink only", artOf({U"##@"}, {styledRed, styledRed, styledBlue}), colourDepth::trueColour,
         "\x1b[38;2;255;0;0m##\x1b[38;2;0;0;255m@\x1b[0m\n"},
        {"close colours look alike in 256", artOf({U"##"}, {styledRed, styledDarkRed}), colourDepth::palette256,
         "\x1b[38;5;196m##\x1b[0m\n"},
        {"blank cells keep the ink", artOf({U"# #"}, {styledRed, styledBlue, styledRed}), colourDepth::basic16,
         "\x1b[91m# #\x1b[0m\n"},
        {"ink and paper",
         artOf({U"\u2580\u2580 "}, {styledRed, styledRed, styledBlue}, {styledBlue, styledWhite, styledWhite}),
         colourDepth::trueColour,
         "\x1b[48;2;0;0;255m\x1b[38;2;255;0;0m\xE2\x96\x80\x1b[48;2;255;255;255m\xE2\x96\x80 \x1b[0m\n"},
        {"paper in 16 colours", artOf({U" "}, {styledRed}, {styledBlue}), colourDepth::basic16, "\x1b[44m \x1b[0m\n"},
        {"every line sets its colours anew", artOf({U"#", U"#"}, {styledRed}), colourDepth::basic16,
         "\x1b[91m#\x1b[0m\n\x1b[91m#\x1b[0m\n"},
        {"a line of blanks without paper sets nothing", artOf({U"  "}, {styledRed}), colourDepth::trueColour, "  \n"},
    };
    for (const row& c : cases)
        EXPECT_EQ(ansiOf(c.art, c.depth), c.expected) << c.name;
}

TEST(styledAnsi, backgroundEscapesMatchTheForegroundOnes)
{
    EXPECT_EQ(colourEscape(255, 0, 0, colourDepth::trueColour, colourLayer::background), "\x1b[48;2;255;0;0m");
    EXPECT_EQ(colourEscape(255, 0, 0, colourDepth::palette256, colourLayer::background), "\x1b[48;5;196m");
    // In 16 colours 205,0,0 is the plain red background 41, while 255,0,0 is the bright red 101.
    EXPECT_EQ(colourEscape(205, 0, 0, colourDepth::basic16, colourLayer::background), "\x1b[41m");
    EXPECT_EQ(colourEscape(255, 0, 0, colourDepth::basic16, colourLayer::background), "\x1b[101m");
    EXPECT_EQ(colourEscape(255, 0, 0, colourDepth::basic16, colourLayer::foreground),
              foregroundEscape(255, 0, 0, colourDepth::basic16));
}

TEST(styledHtml, writesTheRealCharactersInRunsOfOneStyle)
{
    struct row {
        const char* name;
        styledArt art;
        std::string expected;
    };
    // Cells of one style on a line share one span, but a span never crosses a line end: c is red
    // like the row above and still opens a new span. Ink and paper go together in one style
    // attribute.
    const row cases[] = {
        {"uncoloured, with entities", artOf({U"<&>", U"\u00e9 #"}), "&lt;&amp;&gt;\n\xC3\xA9 #\n"},
        {"ink runs", artOf({U"ab", U"cd"}, {styledRed, styledRed, styledRed, styledBlue}),
         "<span style=\"color:#ff0000\">ab</span>\n<span style=\"color:#ff0000\">c</span>"
         "<span style=\"color:#0000ff\">d</span>\n"},
        {"ink and paper", artOf({U"ab"}, {styledRed}, {styledBlue, styledWhite}),
         "<span style=\"color:#ff0000;background:#0000ff\">a</span>"
         "<span style=\"color:#ff0000;background:#ffffff\">b</span>\n"},
    };
    for (const row& c : cases)
        EXPECT_EQ(htmlArtOf(c.art), c.expected) << c.name;
}

TEST(styledHtml, thePageTakesItsColoursAndCharacterSet)
{
    stringSink sink;
    ASSERT_TRUE(writeStyledHtml(artOf({U"#"}), pageColours{styledWhite, cellColour{0, 0, 0}}, sink));
    EXPECT_EQ(sink.bytes.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(sink.bytes.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(sink.bytes.find("color:#ffffff;background:#000000"), std::string::npos);
    // 21 is the length of "</pre></body></html>" plus its closing LF.
    EXPECT_EQ(sink.bytes.substr(sink.bytes.size() - 21), "</pre></body></html>\n");
}

TEST(styledHtml, aPageWrittenInBandsIsThePageWrittenWhole)
{
    // Each artOf call restarts the ink cycle, so rest begins with red on c, just as c is cell 2,
    // and so red, in whole.
    const styledArt whole = artOf({U"ab", U"cd", U"ef"}, {styledRed, styledBlue});
    const styledArt first = artOf({U"ab"}, {styledRed, styledBlue}),
                    rest = artOf({U"cd", U"ef"}, {styledRed, styledBlue});
    stringSink once, inBands;
    ASSERT_TRUE(writeStyledHtml(whole, {}, once));
    ASSERT_TRUE(writeStyledHtmlStart({}, inBands) && writeStyledHtmlLines(first, inBands) &&
                writeStyledHtmlLines(rest, inBands) && writeStyledHtmlEnd(inBands));
    // Start, then any number of line bands, then end must give the same bytes as one whole call,
    // so large art can be written a band at a time.
    EXPECT_EQ(inBands.bytes, once.bytes);
}

TEST(styledWriters, reportAFailedSink)
{
    // Art with ink and paper, so each writer has escapes or spans as well as glyphs to write, and
    // each must return false.
    const styledArt art = artOf({U"ab"}, {styledRed}, {styledBlue});
    refusingStyledSink sink;
    EXPECT_FALSE(writeStyledText(art, "\n", sink));
    EXPECT_FALSE(writeStyledAnsi(art, colourDepth::trueColour, sink));
    EXPECT_FALSE(writeStyledHtml(art, {}, sink));
}
