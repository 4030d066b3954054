#include "gradientFile.h"

#include <cstddef>

namespace {

const std::string_view marker = "#GRADIENT_FILE";

// The text ends at the first NUL or Ctrl-Z, and CR LF counts as one LF on
// every platform, whether or not the C library's text mode would do it.
std::string plainText(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\0' || c == '\x1A')
            break;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += c;
    }
    return text;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xBF;
            if (c < lo || c > hi)
                return false;
        }
        i += length;
    }
    return true;
}

std::string latin1ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// Drops everything up to and including the first LF; a text without one is
// kept whole, which is why the marker alone becomes both ramps.
std::string_view afterFirstLine(std::string_view text)
{
    const std::size_t lf = text.find('\n');
    return lf == std::string_view::npos ? text : text.substr(lf + 1);
}

std::string_view firstLine(std::string_view text)
{
    return text.substr(0, text.find('\n'));
}

} // namespace

gradientPair parseGradientFile(std::string_view bytes)
{
    const std::string text = plainText(bytes);
    // Decided once for the whole file so that both ramps are read alike.
    const bool utf8 = isValidUtf8(text);
    auto characters = [utf8](std::string_view part) {
        return utf8 ? std::string(part) : latin1ToUtf8(part);
    };

    if (firstLine(text) != marker)
        return gradientPair{"*", characters(text)};

    const std::string_view rest = afterFirstLine(text);
    return gradientPair{characters(firstLine(rest)), characters(afterFirstLine(rest))};
}
