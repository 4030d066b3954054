// SPDX-License-Identifier: GPL-3.0-or-later
// Reading text art into cells: line ends, UTF-8, wide characters, ANSI
// colours; and the grid back out as plain text or as HTML.
#include "view/artGrid.h"

#include "core/rule/ansiArt.h"
#include "core/text/utf8Text.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <optional>
#include <cstdio>

namespace {

// The East Asian wide and full-width blocks, and the emoji blocks terminals
// show two cells wide.
constexpr std::array<std::pair<char32_t, char32_t>, 17> wideRanges = {{
    {0x1100, 0x115F},
    {0x2E80, 0x303E},
    {0x3041, 0x33FF},
    {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},
    {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F},
    {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},
    {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF},
    {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
    {0x1F680, 0x1F6FF},
}};

// Control characters text art may hold; any other makes the file binary.
bool allowedControl(unsigned char byte)
{
    return byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f' || byte == 0x1b;
}

std::vector<int> numbersOf(std::string_view parameters)
{
    std::vector<int> numbers{0};
    for (const char c : parameters) {
        if (c == ';' || c == ':')
            numbers.push_back(0);
        else if (c >= '0' && c <= '9')
            numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 100000);
    }
    return numbers;
}

// A cell's two colours as the escapes so far leave them.
struct cellColours {
    std::uint32_t ink = defaultInk;
    std::uint32_t paper = defaultPaper;
};

// The colour an extended colour code (38 or 48) sets: 5;n from the palette,
// 2;r;g;b directly; `i` is moved past what it read. Nothing for a form it
// does not know, which is skipped as far as it can tell.
std::optional<std::uint32_t> extendedColour(const std::vector<int>& codes, std::size_t& i)
{
    if (i + 2 < codes.size() && codes[i + 1] == 5) {
        i += 2;
        return paletteShade(std::clamp(codes[i], 0, 255));
    }
    if (i + 4 < codes.size() && codes[i + 1] == 2) {
        const auto channel = [&](std::size_t at) { return std::uint32_t(std::clamp(codes[at], 0, 255)); };
        const std::uint32_t colour = channel(i + 2) << 16 | channel(i + 3) << 8 | channel(i + 4);
        i += 4;
        return colour;
    }
    if (i + 1 < codes.size())
        i += codes[i + 1] == 5 ? 2 : codes[i + 1] == 2 ? 4 : 1;
    return std::nullopt;
}

// The colours after the SGR parameters; codes that set no colour (bold,
// underline colour, ...) leave them as they were.
cellColours coloursAfter(std::string_view parameters, cellColours colours)
{
    const std::vector<int> codes = numbersOf(parameters);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int code = codes[i];
        if (code == 0)
            colours = cellColours{};
        else if (code == 39)
            colours.ink = defaultInk;
        else if (code == 49)
            colours.paper = defaultPaper;
        else if (code >= 30 && code <= 37)
            colours.ink = paletteShade(code - 30);
        else if (code >= 90 && code <= 97)
            colours.ink = paletteShade(code - 90 + 8);
        else if (code >= 40 && code <= 47)
            colours.paper = paletteShade(code - 40);
        else if (code >= 100 && code <= 107)
            colours.paper = paletteShade(code - 100 + 8);
        else if (code == 38)
            colours.ink = extendedColour(codes, i).value_or(colours.ink);
        else if (code == 48)
            colours.paper = extendedColour(codes, i).value_or(colours.paper);
        else if (code == 58)
            (void)extendedColour(codes, i); // an underline's colour, not shown
    }
    return colours;
}

class artReader {
public:
    artReader(artGrid& into, std::size_t cellLimit) : grid(into), limit(cellLimit)
    {
        grid = artGrid();
        grid.lineStart.push_back(0);
    }

    artStatus read(std::string_view bytes)
    {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const unsigned char byte = static_cast<unsigned char>(bytes[at]);
            if (byte < 0x20 || byte == 0x7f) {
                if (!allowedControl(byte))
                    return artStatus::binary;
                at = control(bytes, at);
            } else {
                std::size_t length = utf8SequenceLength(bytes, at);
                const char32_t character = length == 0 ? U'\uFFFD' : decodeUtf8Sequence(bytes, at, length);
                put(character);
                at += std::max<std::size_t>(length, 1);
            }
            if (overfull())
                return artStatus::tooLarge;
        }
        if (grid.cells.size() > grid.lineStart.back())
            endLine();
        return overfull() ? artStatus::tooLarge : artStatus::ok;
    }

private:
    std::size_t control(std::string_view bytes, std::size_t at)
    {
        switch (bytes[at]) {
        case '\n':
            if (grid.rows() == 0)
                grid.crlf = at > 0 && bytes[at - 1] == '\r';
            endLine();
            break;
        case '\t':
            do
                put(U' ');
            while ((grid.cells.size() - grid.lineStart.back()) % 8 != 0);
            break;
        case 0x1b:
            return escape(bytes, at);
        default: // CR before LF, a form feed: nothing to show
            break;
        }
        return at + 1;
    }

    // ESC [ parameters final: SGR (final 'm') sets the colour; any other
    // sequence is skipped, as is ESC with the one character after it, and a
    // control string to its end.
    std::size_t escape(std::string_view bytes, std::size_t at)
    {
        if (at + 1 >= bytes.size())
            return at + 1;
        if (std::string_view("]PX^_").find(bytes[at + 1]) != std::string_view::npos)
            return controlStringEnd(bytes, at + 2);
        if (bytes[at + 1] != '[')
            return bytes[at + 1] >= 0x20 && bytes[at + 1] < 0x7f ? at + 2 : at + 1;
        std::size_t end = at + 2;
        while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3f)
            ++end;
        if (end >= bytes.size())
            return end;
        if (bytes[end] == 'm') {
            colours = coloursAfter(bytes.substr(at + 2, end - at - 2), colours);
            grid.coloured = grid.coloured || colours.ink != defaultInk || colours.paper != defaultPaper;
        }
        return end + 1;
    }

    // Past the BEL or ESC \ that ends a control string begun before `from`;
    // the end of the file when nothing does.
    static std::size_t controlStringEnd(std::string_view bytes, std::size_t from)
    {
        for (std::size_t at = from; at < bytes.size(); ++at) {
            if (bytes[at] == '\a')
                return at + 1;
            if (bytes[at] == 0x1b && at + 1 < bytes.size() && bytes[at + 1] == '\\')
                return at + 2;
        }
        return bytes.size();
    }

    void put(char32_t character)
    {
        grid.cells.push_back(artCell{character, colours.ink, colours.paper});
        if (cellWidthOf(character) == 2)
            grid.cells.push_back(artCell{0, colours.ink, colours.paper});
    }

    void endLine()
    {
        grid.lineStart.push_back(grid.cells.size());
        grid.columns = std::max(grid.columns, grid.width(grid.rows() - 1));
    }

    // A line end counts as a cell, as in the converter's limit.
    bool overfull() const { return grid.cells.size() + grid.rows() > limit; }

    artGrid& grid;
    std::size_t limit;
    cellColours colours;
};

std::string cssColour(std::uint32_t colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", unsigned(colour & 0xFFFFFFu));
    return text;
}

std::string spanStyle(std::uint32_t colour, std::uint32_t paper)
{
    std::string style;
    if (colour != defaultInk)
        style = "color: " + cssColour(colour);
    if (paper != defaultPaper)
        style += (style.empty() ? "" : "; ") + std::string("background-color: ") + cssColour(paper);
    return style;
}

} // namespace

bool madeForDarkPage(std::string_view fileName, const artGrid& grid)
{
    constexpr std::string_view terminalExtension = ".ans";
    if (grid.coloured)
        return true;
    if (fileName.size() < terminalExtension.size())
        return false;
    const std::string_view end = fileName.substr(fileName.size() - terminalExtension.size());
    return std::equal(end.begin(), end.end(), terminalExtension.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

int cellWidthOf(char32_t character)
{
    if (character < 0x1100)
        return 1;
    for (const auto& [first, last] : wideRanges)
        if (character >= first && character <= last)
            return 2;
    return 1;
}

artStatus parseArt(std::string_view bytes, artGrid& grid, std::size_t cellLimit)
{
    artReader reader(grid, cellLimit);
    const artStatus status = reader.read(bytes);
    if (status != artStatus::ok)
        grid = artGrid();
    return status;
}

std::string plainTextOf(const artGrid& grid, std::string_view lineEnd)
{
    std::string text;
    for (std::size_t row = 0; row < grid.rows(); ++row) {
        const artCell* cells = grid.line(row);
        for (std::size_t column = 0; column < grid.width(row); ++column)
            if (cells[column].character != 0)
                appendUtf8(text, cells[column].character);
        text += lineEnd;
    }
    return text;
}

std::string htmlOf(const artGrid& grid, std::uint32_t ink, std::uint32_t page)
{
    std::string html = "<pre style=\"font-family: monospace; line-height: 1.2; background-color: " + cssColour(page) +
                       "; color: " + cssColour(ink) + "\">";
    for (std::size_t row = 0; row < grid.rows(); ++row) {
        const artCell* cells = grid.line(row);
        std::size_t column = 0;
        while (column < grid.width(row)) {
            const std::uint32_t colour = cells[column].colour, paper = cells[column].paper;
            const bool own = colour != defaultInk || paper != defaultPaper;
            if (own)
                html += "<span style=\"" + spanStyle(colour, paper) + "\">";
            for (; column < grid.width(row) && cells[column].colour == colour && cells[column].paper == paper; ++column)
                if (cells[column].character != 0)
                    appendHtmlCharacter(html, cells[column].character);
            if (own)
                html += "</span>";
        }
        html += "\n";
    }
    html += "</pre>";
    return html;
}
