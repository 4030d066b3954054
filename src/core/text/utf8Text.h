// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 in the core: one reading of well-formed sequences, and the character
// splitter (ramps) and validity check (gradient files) built on it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Length of the well-formed UTF-8 sequence that starts at `at` (1 for ASCII,
// up to 4), or 0 when the bytes there do not form one. Strict UTF-8: overlong
// forms, surrogates, values beyond U+10FFFF and sequences cut short are not
// well-formed. `at` must be inside `text`.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

// The code point of the well-formed sequence of `length` bytes at `at`, as
// utf8SequenceLength measured it.
char32_t decodeUtf8Sequence(std::string_view text, std::size_t at, std::size_t length);

// Appends the code point in UTF-8; the caller keeps to Unicode's values.
void appendUtf8(std::string& out, char32_t code);

// Appends the code point as text of an HTML page: '<', '>', '&' and '"' as
// entities, anything else in UTF-8.
void appendHtmlCharacter(std::string& out, char32_t code);

// Splits text into characters; a byte that starts no well-formed sequence is
// a character of its own.
std::vector<std::string> splitUtf8Characters(std::string_view text);

// Whether the whole text is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// Reads each byte as the Latin-1 character of that value; returns UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

// Where the first control character in the text starts, or
// std::string_view::npos: a C0 control (bytes 0x00 to 0x1F), DEL, a C1
// control (U+0080 to U+009F) or a bidirectional formatting character (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069). Ramps may hold none: a
// line break would break the art's lines, ESC, BEL or CSI (U+009B) would be
// obeyed by the terminal that shows it, and an override (U+202E) would show
// the art's lines back to front.
std::size_t findControlCharacter(std::string_view text);

// How a control character is shown, as `cat -v` shows it: "^[" for ESC,
// "^?" for DEL, "M-^[" for the C1 character U+009B. (firstControlCharacterName
// names a bidirectional one by its code point, "U+202E".)
std::string controlCharacterName(char32_t control);

// The name of the text's first control character (as findControlCharacter
// finds it, as controlCharacterName shows it), or nothing when it holds none:
// what each front end needs to word its refusal of a ramp.
std::optional<std::string> firstControlCharacterName(std::string_view text);

// The text with every control character (C0, DEL, and the C1 characters
// U+0080 to U+009F, which some terminals obey too) shown as
// controlCharacterName shows it, so that a file name can be shown on a
// terminal without being obeyed. Bytes that are not UTF-8 are kept.
std::string escapeControlCharacters(std::string_view text);
