// SPDX-License-Identifier: GPL-3.0-or-later
// An INI file kept as its lines of bytes: comments, groups, unknown keys, blank
// lines, line ends and bytes in any encoding come back exactly as read, values
// are read and written with the toolkit's INI quoting, and setting a value
// changes one line only.
//
// Keys are looked up the way the toolkit's file store reads them: only in the
// root (before the first group header, or after a header that names the root,
// such as "[]"), ignoring ASCII case, the last of several lines for one key
// counting. A leading UTF-8 byte order mark is not skipped, as it never was.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Why a line of the file could not be used.
enum class iniLineFault {
    nulByte,        // the line holds a NUL byte: not read
    tooLong,        // longer than iniText::maxLineBytes: not read
    equalsExpected, // neither blank, comment, group header nor key=value: ignored
    unclosedGroup,  // "[" without its "]": ignored
    textAfterGroup, // text after a group header's "]": that text is ignored
};

struct iniLineProblem {
    std::size_t line; // counted from 1
    iniLineFault fault;
    bool operator==(const iniLineProblem& other) const { return line == other.line && fault == other.fault; }
};

// True for the faults that leave part of a line unread, so that the store no
// longer knows everything the file says.
bool losesContent(iniLineFault fault);

struct iniValue {
    std::string text; // unquoted and unescaped; the file's bytes, UTF-8 or not
    std::size_t line; // counted from 1
};

class iniText {
public:
    // Long enough for any gradient the dialog's text field can hold (65,534
    // characters of up to 4 bytes), short enough to stay below the file limit.
    static constexpr std::size_t maxLineBytes = 512 * 1024;

    iniText() = default;
    explicit iniText(std::string_view bytes);

    // The value of a key of the root group; nothing when no line sets it.
    std::optional<iniValue> rootValue(std::string_view key) const;

    // Sets a root key (plain ASCII letters and digits). The line that holds it
    // is rewritten; a missing key gets a new line after the last root key (when
    // the root has none: after the last header that names the root, or at the
    // top). False, with nothing changed, when the line would be longer than
    // maxLineBytes.
    bool setRootValue(std::string_view key, std::string_view value);

    // The whole file: every line with its own line end.
    std::string bytes() const;

    // In the order of the lines.
    const std::vector<iniLineProblem>& problems() const { return lineProblems; }

    // No line was left partly unread (see losesContent).
    bool readInFull() const;

private:
    struct line {
        std::string text; // without its line end
        std::string end;  // "\n", "\r\n", "\r", or "" for a last line without one
        bool rootKey = false;
        bool rootHeader = false; // a group header that names the root, such as "[]"
        std::string key;         // root keys only: the name as the file spells it
        std::string value;       // root keys only: unquoted and unescaped
    };

    void parse();
    std::optional<std::size_t> lastRootLineOf(std::string_view key) const;
    std::optional<std::size_t> firstRootLineOf(std::string_view key) const;
    std::size_t newKeyLine() const;
    void insertLine(std::size_t at, line added);
    std::string usualLineEnd() const;

    std::vector<line> lines;
    std::vector<iniLineProblem> lineProblems;
};

// A value as the toolkit's INI store writes it: a value that begins with a
// blank or a double quote is put in double quotes (and its quotes escaped);
// a backslash, a newline, a carriage return and a tab are escaped.
std::string quoteIniValue(std::string_view value);

// The reverse, as the toolkit reads a value (the text after "=" and the blanks
// that follow it): an opening quote is dropped with the other unescaped quotes
// of a quoted value; an unknown escape and a final backslash are dropped.
std::string unquoteIniValue(std::string_view text);
