// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text/iniText.h"

#include <cstddef>
#include <utility>

namespace {

// The C library's isspace in the C locale: what the toolkit skips around keys
// and values in ASCII text. Bytes of other characters are never blanks, so a
// Latin-1 or UTF-8 value keeps whatever it starts with.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t skipBlanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

std::string_view trimEnd(std::string_view text)
{
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// A key or group name: a backslash keeps the character after it, whatever it is.
std::string unescapeName(std::string_view text)
{
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && ++i == text.size())
            break;
        name += text[i];
    }
    return name;
}

// Where a name ends: at `stop` or at the end, a backslash hiding the character
// after it.
std::size_t nameEnd(std::string_view text, std::size_t at, char stop)
{
    while (at < text.size() && text[at] != stop) {
        if (text[at] == '\\')
            ++at;
        if (at < text.size())
            ++at;
    }
    return at < text.size() ? at : text.size();
}

// A group path names the root when nothing is left of it after dropping empty
// and "." parts and letting each ".." take back the part before it.
bool namesRoot(std::string_view path)
{
    std::size_t depth = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos)
            slash = path.size();
        const std::string_view part = path.substr(start, slash - start);
        if (part == "..") {
            if (depth > 0)
                --depth;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = slash + 1;
    }
    return depth == 0;
}

// After a group header's "]" only blanks and a comment may follow.
bool onlyCommentAfter(std::string_view text, std::size_t at)
{
    for (; at < text.size(); ++at) {
        if (text[at] == ';' || text[at] == '#')
            return true;
        if (text[at] != ' ' && text[at] != '\t')
            return false;
    }
    return true;
}

char escapeLetter(char c)
{
    switch (c) {
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\t':
        return 't';
    case '\\':
        return '\\';
    default:
        return '\0';
    }
}

char escapedCharacter(char letter)
{
    switch (letter) {
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case '\\':
        return '\\';
    case '"':
        return '"';
    default:
        return '\0';
    }
}

} // namespace

bool losesContent(iniLineFault fault)
{
    return fault == iniLineFault::nulByte || fault == iniLineFault::tooLong;
}

std::string quoteIniValue(std::string_view value)
{
    if (value.empty())
        return std::string();
    const bool quoted = isBlank(value.front()) || value.front() == '"';
    std::string text;
    text.reserve(value.size() + 2);
    if (quoted)
        text += '"';
    for (const char c : value) {
        const char letter = c == '"' && quoted ? '"' : escapeLetter(c);
        if (letter != '\0') {
            text += '\\';
            text += letter;
        } else {
            text += c;
        }
    }
    if (quoted)
        text += '"';
    return text;
}

std::string unquoteIniValue(std::string_view text)
{
    std::string value;
    value.reserve(text.size());
    const bool quoted = !text.empty() && text.front() == '"';
    for (std::size_t i = quoted ? 1 : 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            if (++i == text.size())
                break;
            const char unescaped = escapedCharacter(text[i]);
            if (unescaped != '\0')
                value += unescaped;
        } else if (c != '"' || !quoted) {
            value += c;
        }
    }
    return value;
}

iniText::iniText(std::string_view bytes)
{
    // A line ends at LF, CR LF or a lone CR, as the toolkit splits them.
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t stop = bytes.find_first_of("\r\n", at);
        line next;
        if (stop == std::string_view::npos) {
            next.text = bytes.substr(at);
            at = bytes.size();
        } else {
            const std::size_t endSize =
                bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n' ? 2 : 1;
            next.text = bytes.substr(at, stop - at);
            next.end = bytes.substr(stop, endSize);
            at = stop + endSize;
        }
        lines.push_back(std::move(next));
    }
    parse();
}

void iniText::parse()
{
    bool inRoot = true;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        line& current = lines[n];
        const std::string_view text = current.text;
        auto report = [&](iniLineFault fault) { lineProblems.push_back({n + 1, fault}); };
        if (text.find('\0') != std::string_view::npos) {
            report(iniLineFault::nulByte);
            continue;
        }
        if (text.size() > maxLineBytes) {
            report(iniLineFault::tooLong);
            continue;
        }
        const std::size_t start = skipBlanks(text, 0);
        if (start == text.size() || text[start] == ';' || text[start] == '#')
            continue;
        if (text[start] == '[') {
            const std::size_t close = nameEnd(text, start + 1, ']');
            if (close == text.size()) {
                report(iniLineFault::unclosedGroup);
                continue;
            }
            inRoot = namesRoot(unescapeName(text.substr(start + 1, close - start - 1)));
            current.rootHeader = inRoot;
            if (!onlyCommentAfter(text, close + 1))
                report(iniLineFault::textAfterGroup);
            continue;
        }
        const std::size_t equals = nameEnd(text, start, '=');
        if (equals == text.size()) {
            report(iniLineFault::equalsExpected);
            continue;
        }
        if (!inRoot)
            continue;
        current.rootKey = true;
        current.key = unescapeName(trimEnd(text.substr(start, equals - start)));
        current.value = unquoteIniValue(text.substr(skipBlanks(text, equals + 1)));
    }
}

std::optional<std::size_t> iniText::lastRootLineOf(std::string_view key) const
{
    for (std::size_t n = lines.size(); n-- > 0;)
        if (lines[n].rootKey && sameName(lines[n].key, key))
            return n;
    return std::nullopt;
}

std::optional<std::size_t> iniText::firstRootLineOf(std::string_view key) const
{
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (lines[n].rootKey && sameName(lines[n].key, key))
            return n;
    return std::nullopt;
}

std::optional<iniValue> iniText::rootValue(std::string_view key) const
{
    const std::optional<std::size_t> n = lastRootLineOf(key);
    if (!n)
        return std::nullopt;
    return iniValue{lines[*n].value, *n + 1};
}

bool iniText::setRootValue(std::string_view key, std::string_view value)
{
    // The toolkit rewrote the last line of a key with the name as first spelt.
    const std::optional<std::size_t> first = firstRootLineOf(key);
    const std::string name = first ? lines[*first].key : std::string(key);
    std::string text = name + "=" + quoteIniValue(value);
    if (text.size() > maxLineBytes)
        return false;

    if (const std::optional<std::size_t> n = lastRootLineOf(key)) {
        lines[*n].text = std::move(text);
        lines[*n].value = value;
        return true;
    }
    line added;
    added.text = std::move(text);
    added.rootKey = true;
    added.key = key;
    added.value = value;
    insertLine(newKeyLine(), std::move(added));
    return true;
}

// Where the toolkit added a root key: after the last one, else after the last
// header that names the root, else at the top.
std::size_t iniText::newKeyLine() const
{
    std::size_t afterKey = 0;
    std::size_t afterHeader = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].rootKey)
            afterKey = n + 1;
        if (lines[n].rootHeader)
            afterHeader = n + 1;
    }
    return afterKey > 0 ? afterKey : afterHeader;
}

void iniText::insertLine(std::size_t at, line added)
{
    const std::string end = usualLineEnd();
    added.end = end;
    // A last line without its line end gets one, so that the new line starts
    // on a line of its own.
    if (at > 0 && lines[at - 1].end.empty())
        lines[at - 1].end = end;
    lines.insert(lines.begin() + std::ptrdiff_t(at), std::move(added));
}

// The file's first line end, so that an added line matches a file written with
// CR LF; LF for a file without any.
std::string iniText::usualLineEnd() const
{
    for (const line& l : lines)
        if (!l.end.empty())
            return l.end;
    return "\n";
}

std::string iniText::bytes() const
{
    std::string all;
    for (const line& l : lines) {
        all += l.text;
        all += l.end;
    }
    return all;
}

bool iniText::readInFull() const
{
    for (const iniLineProblem& problem : lineProblems)
        if (losesContent(problem.fault))
            return false;
    return true;
}
