// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/gradientFile.h"

#include "core/text/utf8Text.h"

#include <cstddef>

namespace {

const std::string_view gradientMarker = "#GRADIENT_FILE";

const std::string_view byteOrderMark = "\xEF\xBB\xBF";

// The text as an editor shows it: a byte-order mark before it is not part of
// it, CR LF and a lone CR are line ends like LF (whatever editor or system
// saved the file), and it ends at the first NUL or Ctrl-Z.
std::string plainText(std::string_view bytes)
{
    if (bytes.substr(0, byteOrderMark.size()) == byteOrderMark)
        bytes.remove_prefix(byteOrderMark.size());
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\0' || c == '\x1A')
            break;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += c == '\r' ? '\n' : c;
    }
    return text;
}

// Editors end a file's last line with a line end: it closes the dark ramp
// and is not part of it.
std::string_view withoutFinalLineEnd(std::string_view text)
{
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    return text;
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
    auto characters = [utf8](std::string_view part) { return utf8 ? std::string(part) : latin1ToUtf8(part); };

    if (firstLine(text) != gradientMarker)
        return gradientPair{"*", characters(withoutFinalLineEnd(text))};

    const std::string_view rest = afterFirstLine(text);
    return gradientPair{characters(firstLine(rest)), characters(withoutFinalLineEnd(afterFirstLine(rest)))};
}

bool isGradientFile(std::string_view bytes)
{
    const std::size_t enough = byteOrderMark.size() + gradientMarker.size() + 2;
    return firstLine(plainText(bytes.substr(0, enough))) == gradientMarker;
}
