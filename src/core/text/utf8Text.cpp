// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/utf8Text.h"

#include <algorithm>
#include <cstdio>

std::size_t utf8SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    // The lead byte gives the length and the range of the second byte, which
    // is where overlong forms, surrogates and values beyond U+10FFFF show.
    std::size_t length;
    // The default range of a continuation byte, narrowed below for the four leads whose second
    // byte has a smaller range.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    // The leads 0xC0 and 0xC1 are left out because every two-byte form they start encodes a value
    // below 0x80, which is overlong.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0, a second byte below 0xA0 would encode a value below U+0800. After 0xED, one
        // above 0x9F would encode a surrogate, U+D800 to U+DFFF.
        if (lead == 0xE0)
            secondLow = 0xA0;
        if (lead == 0xED)
            secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After 0xF0, a second byte below 0x90 would encode a value below U+10000. After 0xF4, one
        // above 0x8F would encode a value past U+10FFFF.
        if (lead == 0xF0)
            secondLow = 0x90;
        if (lead == 0xF4)
            secondHigh = 0x8F;
    } else {
        // Continuation bytes 0x80 to 0xBF, 0xC0, 0xC1 and 0xF5 to 0xFF start nothing.
        return 0;
    }
    // Because `at` is inside `text`, the subtraction cannot wrap. This test catches a sequence cut
    // off by the end of the text.
    if (text.size() - at < length)
        return 0;
    if (byte(at + 1) < secondLow || byte(at + 1) > secondHigh)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

std::vector<std::string> splitUtf8Characters(std::string_view text)
{
    std::vector<std::string> characters;
    for (std::size_t at = 0; at < text.size();) {
        // Raising 0 to 1 makes a malformed byte its own character and keeps the loop moving.
        const std::size_t length = std::max<std::size_t>(utf8SequenceLength(text, at), 1);
        characters.emplace_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    // The worst case is every byte at 0x80 or above, and each of those becomes two.
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // For example 0xE9 gives 0xC3 then 0xA9. Since b >> 6 is 2 or 3, the lead is always
            // 0xC2 or 0xC3.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

namespace {

// The formatting characters that turn the order text is shown in: the
// marks, embeddings, overrides and isolates of the bidirectional algorithm.
bool isBidirectionalControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

char32_t characterAt(std::string_view text, std::size_t at, std::size_t length)
{
    const auto byte = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(text[at + i])); };
    switch (length) {
    case 2:
        // For example C2 9B gives (0x02 << 6) | 0x1B = 0x9B.
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    case 4:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    default: // a byte of its own: ASCII, or one that is no UTF-8
        // A malformed byte at 0x80 or above becomes U+FFFD, which isRefusedInRamps accepts, so a
        // stray 0x9B byte is not taken for the C1 control.
        return byte(0) < 0x80 ? byte(0) : U'\uFFFD';
    }
}

bool isRefusedInRamps(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || isBidirectionalControl(c);
}

} // namespace

std::size_t findControlCharacter(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = std::max<std::size_t>(utf8SequenceLength(text, at), 1);
        // The loop steps over whole sequences, so a continuation byte is never read as a character
        // of its own.
        if (isRefusedInRamps(characterAt(text, at, length)))
            return at;
        at += length;
    }
    return std::string_view::npos;
}

std::string controlCharacterName(char32_t control)
{
    // For 0x9B: the prefix "M-", then low 0x1B + 0x40 = '[' gives "M-^[". Likewise 0x00 gives "^@"
    // and 0x7F gives "^?".
    std::string name = control >= 0x80 ? "M-" : "";
    const char32_t low = control & 0x7F;
    name += '^';
    name += low == 0x7F ? '?' : static_cast<char>(low + 0x40);
    return name;
}

std::optional<std::string> firstControlCharacterName(std::string_view text)
{
    const std::size_t at = findControlCharacter(text);
    if (at == std::string_view::npos)
        return std::nullopt;
    // The sequence is measured again because findControlCharacter returns only where the character
    // starts.
    const std::size_t length = std::max<std::size_t>(utf8SequenceLength(text, at), 1);
    const char32_t found = characterAt(text, at, length);
    if (isBidirectionalControl(found)) {
        char name[16];
        // A bidirectional code point is at most 0x2069, so it prints as four hex digits ("U+202E")
        // and fits the buffer.
        std::snprintf(name, sizeof name, "U+%04X", unsigned(found));
        return std::string(name);
    }
    return controlCharacterName(found);
}

std::string escapeControlCharacters(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const unsigned char b = static_cast<unsigned char>(text[at]);
        // A C1 control in UTF-8 is 0xC2 followed by 0x80 to 0x9F. Bidirectional characters are not
        // escaped here.
        const bool c1 = b == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (b < 0x20 || b == 0x7F) {
            shown += controlCharacterName(b);
        } else if (c1) {
            // The pre-increment consumes the second byte, whose value is the code point: C2 9B is
            // shown as "M-^[".
            shown += controlCharacterName(static_cast<unsigned char>(text[++at]));
        } else {
            shown += text[at];
        }
    }
    return shown;
}

char32_t decodeUtf8Sequence(std::string_view text, std::size_t at, std::size_t length)
{
    const auto byte = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(text[at + i])); };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

void appendUtf8(std::string& out, char32_t code)
{
    // 0x80, 0x800 and 0x10000 are the first values that need two, three and four bytes.
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3F));
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

void appendHtmlCharacter(std::string& out, char32_t code)
{
    // Only these four characters are replaced; an apostrophe, for instance, is passed through as
    // it is.
    switch (code) {
    case U'<':
        out += "&lt;";
        break;
    case U'>':
        out += "&gt;";
        break;
    case U'&':
        out += "&amp;";
        break;
    case U'"':
        out += "&quot;";
        break;
    default:
        appendUtf8(out, code);
    }
}
