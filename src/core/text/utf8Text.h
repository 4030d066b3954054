// UTF-8 in the core: one reading of well-formed sequences, and the character
// splitter (ramps) and validity check (gradient files) built on it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Length of the well-formed UTF-8 sequence that starts at `at` (1 for ASCII,
// up to 4), or 0 when the bytes there do not form one. Strict UTF-8: overlong
// forms, surrogates, values beyond U+10FFFF and sequences cut short are not
// well-formed. `at` must be inside `text`.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

// Splits text into characters; a byte that starts no well-formed sequence is
// a character of its own.
std::vector<std::string> splitUtf8Characters(std::string_view text);

// Whether the whole text is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// Reads each byte as the Latin-1 character of that value; returns UTF-8.
std::string latin1ToUtf8(std::string_view bytes);
