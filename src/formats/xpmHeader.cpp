// SPDX-License-Identifier: GPL-3.0-or-later
// XPM. wxXPMDecoder::ReadFile strips /* */ comments outside quotes, then
// keeps what is inside double quotes, one string a line; the first string is
// read with sscanf("%u %u %u %u"). Both passes step past the end of their
// buffer when a comment or string is left open, or when the text ends right
// after one, so the whole text is walked the way they walk it (it ends at
// the first NUL). A row is checked against width times characters-a-pixel in
// 32 bits, so that product may not wrap.

#include "formats/formatChecks.h"
#include "formats/strtoulScan.h"

namespace headerChecks {

namespace {

// sscanf's "%u %u %u %u" fed a character at a time.
class valuesScan {
public:
    void feed(int c)
    {
        if (failed || fields == 4)
            return;
        if (stage == inDigits) {
            if (isDigit(c)) {
                current.addDigit(c);
                return;
            }
            finishField();
            if (fields == 4)
                return;
        }
        if (stage == space && isCSpace(c))
            return;
        if (stage == space && (c == '+' || c == '-')) {
            current.negative = c == '-';
            stage = signSeen;
            return;
        }
        if (isDigit(c)) {
            current.addDigit(c);
            stage = inDigits;
        } else {
            failed = true;
        }
    }

    // Fields converted, once the string has ended.
    int count()
    {
        if (stage == inDigits && !failed && fields < 4)
            finishField();
        return fields;
    }

    std::uint32_t value(int field) const { return values[std::size_t(field)]; }

private:
    void finishField()
    {
        values[std::size_t(fields++)] = std::uint32_t(current.value());
        current = {};
        stage = space;
    }

    enum { space, signSeen, inDigits } stage = space;
    textNumber current;
    std::array<std::uint32_t, 4> values{};
    int fields = 0;
    bool failed = false;
};

class xpmText {
public:
    explicit xpmText(byteSource& source) : in(source) {}

    // Walks the whole text; a reason when the decoder would step past it.
    std::string walk()
    {
        for (;;) {
            const int c = in.get();
            if (c <= 0)
                break;
            if (afterComment) {
                afterComment = false;
                keep(c);
            } else if (quote != 0) {
                const bool closes = c == quote && previous != '\\';
                keep(c);
                if (closes)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                keep(c);
                quote = c;
            } else if (c == '/' && in.peek() == '*') {
                in.get();
                if (!skipComment())
                    return "a comment is not closed";
                afterComment = true;
            } else {
                keep(c);
            }
        }
        if (afterComment)
            return "the text ends right after a comment";
        if (inString)
            return "a string is not closed";
        if (afterString)
            return "the text ends right after a string";
        return {};
    }

    valuesScan values;
    std::uint64_t lines = 0; // lines the decoder splits the strings into

private:
    bool skipComment()
    {
        for (;;) {
            const int c = in.get();
            if (c <= 0)
                return false;
            if (c == '*' && in.peek() == '/') {
                in.get();
                return true;
            }
        }
    }

    // A character the comment pass leaves, handed to the string pass.
    void keep(int c)
    {
        previous = c;
        if (afterString) {
            afterString = false;
        } else if (!inString) {
            inString = c == '"';
        } else if (c == '"') {
            inString = false;
            afterString = true;
            ++lines;
        } else if (c == '\n') {
            ++lines; // the decoder splits strings at newlines too
        } else if (lines == 0) {
            values.feed(c);
        }
    }

    cursor in;
    int previous = 0, quote = 0;
    bool afterComment = false, inString = false, afterString = false;
};

} // namespace

headerVerdict checkXpm(byteSource& source, std::uint64_t maxPixels)
{
    xpmText text(source);
    const std::string problem = text.walk();
    if (!problem.empty())
        return malformed(problem);
    if (text.values.count() != 4)
        return malformed("the values string does not hold four numbers");
    const std::uint32_t width = text.values.value(0), height = text.values.value(1);
    const std::uint32_t colours = text.values.value(2), charsPerPixel = text.values.value(3);
    std::string empty = emptySide(width, height);
    if (empty.empty() && colours == 0)
        empty = "the picture has 0 colours";
    if (!empty.empty())
        return malformed(empty);
    if (charsPerPixel == 0 || charsPerPixel > 63)
        return malformed("a pixel takes " + number(charsPerPixel) + " characters, not 1 to 63");
    frameTally tally(maxPixels);
    if (!tally.admit(width, height))
        return tally.verdict();
    if (std::uint32_t(width * height * colours) == 0)
        return tally.verdict(); // the decoder's own check wraps to 0 and refuses
    if (1 + std::uint64_t(colours) + height > text.lines)
        return tally.refuse("the file has fewer strings than its values declare");
    const std::uint64_t rowLength = std::uint64_t(width) * charsPerPixel;
    if (rowLength > UINT32_MAX || rowLength > source.size())
        return tally.refuse("a pixel row would be longer than the file");
    return tally.verdict();
}

} // namespace headerChecks
