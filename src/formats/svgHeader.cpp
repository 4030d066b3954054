// SPDX-License-Identifier: GPL-3.0-or-later
// SVG. The picture is drawn, not decoded, at the size its root element gives:
// width and height in CSS pixels or absolute units, else its viewBox (as
// librsvg takes it). Sizes in units that depend on fonts are left to the
// handler, which scales every drawing down to the pixel limit.

#include "formats/formatChecks.h"
#include "formats/svgSize.h"

#include <charconv>
#include <cstdio>
#include <cmath>

namespace {

using headerChecks::number;

bool isXmlSpace(char c)
{
    // Only the four XML space characters count; unlike C's isspace, vertical tab and form feed are
    // not space here.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::size_t skipSpace(std::string_view text, std::size_t at)
{
    // Returns `at` unchanged when it starts on no space, and text.size() when space runs to the
    // end.
    while (at < text.size() && isXmlSpace(text[at]))
        ++at;
    return at;
}

// Just past the end of a doctype from its start, its internal subset
// (in brackets, where '>' closes declarations) included; npos when cut off.
std::size_t doctypeEnd(std::string_view text, std::size_t at)
{
    bool inSubset = false;
    char quote = 0;
    // Quotes are tracked so that a '>' or a bracket inside a quoted literal counts for nothing.
    // Inside the bracketed subset, '>' only closes declarations. For <!DOCTYPE svg [<!ENTITY a
    // "x">]> the end is just past the final '>'.
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (quote) {
            quote = c == quote ? '\0' : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            inSubset = true;
        } else if (c == ']') {
            inSubset = false;
        } else if (c == '>' && !inSubset) {
            return at + 1;
        }
    }
    return std::string_view::npos;
}

// Just past what comes before the root element that starts at `at`:
// npos when `at` starts the root element or something else.
std::size_t pastProlog(std::string_view text, std::size_t at)
{
    // An unclosed comment or instruction gives npos, and svgRootAt then refuses the text, since
    // isSvgTag rejects "<!" and "<?".
    auto pastMark = [&](std::string_view open, std::string_view close) {
        if (text.substr(at, open.size()) != open)
            return std::string_view::npos;
        const std::size_t end = text.find(close, at + open.size());
        return end == std::string_view::npos ? end : end + close.size();
    };
    if (text.substr(at, 4) == "<!--")
        return pastMark("<!--", "-->");
    if (text.substr(at, 2) == "<?")
        return pastMark("<?", "?>");
    if (text.substr(at, 9) == "<!DOCTYPE")
        return doctypeEnd(text, at);
    return std::string_view::npos;
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ':';
}

// Whether the tag at `at` is <svg ...> or <prefix:svg ...>.
bool isSvgTag(std::string_view text, std::size_t at)
{
    std::size_t end = at + 1;
    // The name runs from just after '<'. If it reaches the end of the bytes read, the tag is cut
    // off and is not taken as the root.
    while (end < text.size() && isNameChar(text[end]))
        ++end;
    if (end == text.size())
        return false;
    const std::string_view name = text.substr(at + 1, end - at - 1);
    // The last colon splits off the local name, so any prefix before "svg" is accepted.
    const std::size_t colon = name.rfind(':');
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    return local == "svg" && (isXmlSpace(text[end]) || text[end] == '>' || text[end] == '/');
}

struct svgLength {
    // `pixels` means something only when unit is pixels; absent marks an attribute the tag does
    // not give.
    enum class kind { absent, pixels, percent, other } unit = kind::absent;
    double pixels = 0;
};

// A number the way XML attributes write it, from `at` on.
bool readNumber(std::string_view text, std::size_t& at, double& value)
{
    // from_chars takes a '-' but not a '+', so a '+' is stepped over here. It also takes "inf" and
    // "nan", which svgDrawingSize then refuses.
    if (at < text.size() && text[at] == '+')
        ++at;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc())
        return false;
    // `at` moves past the number only when one was read.
    at = std::size_t(end - text.data());
    return true;
}

svgLength lengthOf(std::string_view value)
{
    // Leading space is skipped here because from_chars allows none.
    std::size_t at = skipSpace(value, 0);
    double amount = 0;
    if (!readNumber(value, at, amount))
        return {svgLength::kind::other, 0};
    std::size_t end = value.size();
    while (end > at && isXmlSpace(value[end - 1]))
        --end;
    // The unit is everything after the number, with trailing space trimmed. "10 px" thus has unit
    // " px" and counts as other. "2in" gives 2 × svgDotsPerInch pixels, "50%" gives percent and
    // "1em" gives other.
    const std::string_view unit = value.substr(at, end - at);
    static const struct {
        std::string_view name;
        double pixels;
    } units[] = {{"", 1},
                 {"px", 1},
                 {"in", svgDotsPerInch},
                 {"cm", svgDotsPerInch / 2.54},
                 {"mm", svgDotsPerInch / 25.4},
                 {"pt", svgDotsPerInch / 72},
                 {"pc", svgDotsPerInch / 6}};
    for (const auto& known : units)
        if (unit == known.name)
            return {svgLength::kind::pixels, amount * known.pixels};
    return {unit == "%" ? svgLength::kind::percent : svgLength::kind::other, 0};
}

struct viewBoxSize {
    bool present = false, plain = false;
    double width = 0, height = 0;
};

viewBoxSize viewBoxOf(std::string_view value)
{
    double numbers[4];
    std::size_t at = 0;
    // Expects four numbers, each separated by space, a comma, or both. "0 0 100 50" is plain, 100
    // wide and 50 high; "0,0,100" is present but not plain.
    for (double& n : numbers) {
        at = skipSpace(value, at);
        if (at < value.size() && value[at] == ',')
            at = skipSpace(value, at + 1);
        if (!readNumber(value, at, n))
            return {true, false, 0, 0};
    }
    // Plain also needs nothing but space after the fourth number.
    return {true, skipSpace(value, at) == value.size(), numbers[2], numbers[3]};
}

struct rootSize {
    svgLength width, height;
    viewBoxSize viewBox;
    bool complete = false; // the start tag ends inside the bytes read
};

// The width, height and viewBox attributes of the start tag at `at`.
rootSize attributesOf(std::string_view text, std::size_t at)
{
    rootSize found;
    // Jumps past the element's name to the first space, '>' or '/'.
    at = text.find_first_of(" \t\r\n>/", at);
    while (at < text.size()) {
        at = skipSpace(text, at);
        if (at >= text.size())
            break;
        // Either '>' or '/' ends the start tag; only then is complete set.
        if (text[at] == '>' || text[at] == '/') {
            found.complete = true;
            break;
        }
        // An attribute's name runs up to a space or '='.
        const std::size_t nameEnd = text.find_first_of(" \t\r\n=", at);
        if (nameEnd == std::string_view::npos)
            break;
        const std::string_view name = text.substr(at, nameEnd - at);
        const std::size_t equals = skipSpace(text, nameEnd);
        const std::size_t open = skipSpace(text, equals + 1);
        // A missing '=' or an unquoted value stops the scan with complete still false, and
        // checkSvg then returns its default verdict.
        if (equals >= text.size() || text[equals] != '=' || open >= text.size() ||
            (text[open] != '"' && text[open] != '\''))
            break;
        const std::size_t close = text.find(text[open], open + 1);
        if (close == std::string_view::npos)
            break;
        const std::string_view value = text.substr(open + 1, close - open - 1);
        // When an attribute appears twice, the later value wins.
        if (name == "width")
            found.width = lengthOf(value);
        else if (name == "height")
            found.height = lengthOf(value);
        else if (name == "viewBox")
            found.viewBox = viewBoxOf(value);
        at = close + 1;
    }
    return found;
}

std::string sideName(double side)
{
    if (!std::isfinite(side))
        return "not a number";
    char text[64];
    // %.6g keeps reasons short; a side of 1e20 reads as "1e+20".
    std::snprintf(text, sizeof text, "%.6g", side);
    return text;
}

} // namespace

std::size_t svgRootAt(std::string_view start)
{
    // A UTF-8 byte order mark at the start is stepped over.
    std::size_t at = start.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    for (;;) {
        at = skipSpace(start, at);
        if (at >= start.size() || start[at] != '<')
            return std::string_view::npos;
        // Comments, processing instructions and a doctype are passed one after another. The first
        // thing that is none of these must be the svg tag.
        const std::size_t next = pastProlog(start, at);
        if (next == std::string_view::npos)
            return isSvgTag(start, at) ? at : std::string_view::npos;
        at = next;
    }
}

svgPixels svgDrawingSize(double width, double height, std::uint64_t maxPixels)
{
    svgPixels size;
    for (const double side : {width, height})
        if (!std::isfinite(side) || side <= 0 || side > double(headerChecks::toolkitIntMax)) {
            size.problem = "its size of " + sideName(width) + " x " + sideName(height) + " pixels cannot be drawn";
            return size;
        }
    // The budget is the smaller of the caller's limit and the toolkit's ceiling.
    const std::uint64_t limit = std::min(maxPixels, toolkitPixelCeiling);
    double wide = std::ceil(width), high = std::ceil(height);
    double scale = 1;
    // The sides are scaled by the square root of budget over area. With maxPixels above the
    // ceiling, a 40000 x 40000 drawing scales by about 0.668874 to 26754 x 26754.
    if (wide * high > double(limit)) {
        const double within = std::sqrt(double(limit) / (width * height));
        wide = std::floor(width * within);
        high = std::floor(height * within);
        // One scale for both sides, so that the drawing keeps its shape
        // and fits the pixels whole.
        scale = std::min(wide / width, high / height);
    }
    // A very thin drawing can floor a side to 0. For 1e9 x 0.5 within 1000000 pixels, the short
    // side scales to about 0.022 and floors to 0.
    if (wide < 1 || high < 1) {
        size.problem = "at " + sideName(width) + " x " + sideName(height) +
                       " pixels, it is too narrow to draw within " + number(limit) + " pixels";
        return size;
    }
    size.width = std::uint64_t(wide);
    size.height = std::uint64_t(high);
    size.scale = scale;
    return size;
}

namespace headerChecks {

headerVerdict checkSvg(byteSource& source, std::uint64_t maxPixels)
{
    // Only the first svgSniffBytes bytes, or the whole file when it is shorter, are looked at; a
    // root tag past them is not found.
    std::string start(std::size_t(std::min<std::uint64_t>(source.size(), svgSniffBytes)), '\0');
    if (!readExact(source, 0, start.data(), start.size()))
        return malformed("the file cannot be read");
    const std::size_t root = svgRootAt(start);
    if (root == std::string_view::npos)
        return malformed("it has no svg element at its start");
    const rootSize found = attributesOf(start, root);
    // A start tag cut off within those bytes leaves its size unknown.
    if (!found.complete)
        return {};
    using unit = svgLength::kind;
    double width = 0, height = 0;
    const bool eitherOther = found.width.unit == unit::other || found.height.unit == unit::other;
    // Two absolute sides win over a viewBox. With one percent side and a plain viewBox, the
    // viewBox gives both sides.
    if (found.width.unit == unit::pixels && found.height.unit == unit::pixels) {
        width = found.width.pixels;
        height = found.height.pixels;
    } else if (eitherOther || (found.viewBox.present && !found.viewBox.plain)) {
        return {}; // sizes in font units, or one the handler's library reads its own way
    } else if (found.viewBox.plain) {
        width = found.viewBox.width;
        height = found.viewBox.height;
    } else {
        return malformed("it gives no size (width and height, or a viewBox)");
    }
    const svgPixels drawn = svgDrawingSize(width, height, maxPixels);
    if (!drawn.problem.empty())
        return malformed(drawn.problem);
    // The pixel count judged is the drawn size, after any scaling down.
    return singlePicture(drawn.width, drawn.height, maxPixels);
}

} // namespace headerChecks
