// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/size/wrappedText.h"

#include "core/size/columnWidth.h"
#include "core/text/utf8Text.h"

#include <algorithm>

namespace {

// describedTerms indents each term by this, and descriptionColumn counts the same indent.
constexpr int termIndent = 2;
// This is the least gap between a term and its description, in both descriptionColumn and
// describedTerms.
constexpr int gapAfterTerm = 2;

// Words are split at spaces only, so tabs and line breaks stay inside words, and a run of spaces
// gives no empty word.
std::vector<std::string> wordsOf(std::string_view text)
{
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos)
            break;
        // When the last word has no space after it, find gives npos and the word runs to the end
        // of the text.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        words.emplace_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

} // namespace

int textColumns(std::string_view text)
{
    int columns = 0;
    for (const std::string& character : splitUtf8Characters(text))
        columns += columnWidth(character);
    return columns;
}

// A break comes only after a word is already on the line, so a word too wide still lands whole.
// With width 10, "abc" and "defgh" share a line (3+1+5=9); "ij" would make 12 and starts an
// indented line.
std::string wrapWords(const std::vector<std::string>& words, int width, std::string_view firstPrefix, int indent)
{
    std::string wrapped(firstPrefix);
    int used = textColumns(firstPrefix);
    bool lineHasWord = false;
    for (const std::string& word : words) {
        const int columns = textColumns(word);
        if (lineHasWord && used + 1 + columns > width) {
            wrapped += "\n" + std::string(std::size_t(indent), ' ');
            used = indent;
            lineHasWord = false;
        }
        if (lineHasWord) {
            wrapped += ' ';
            ++used;
        }
        wrapped += word;
        used += columns;
        lineHasWord = true;
    }
    // The text always ends with a line break, so no words give the prefix and a line break.
    return wrapped + "\n";
}

std::string wrapWords(std::string_view text, int width, std::string_view firstPrefix, int indent)
{
    return wrapWords(wordsOf(text), width, firstPrefix, indent);
}

int descriptionColumn(const std::vector<describedTerm>& rows, int furthestColumn)
{
    int column = 0;
    for (const describedTerm& row : rows)
        if (const int end = termIndent + textColumns(row.term) + gapAfterTerm;
            !row.description.empty() && end <= furthestColumn)
            column = std::max(column, end);
    // Terms without a description, or too wide for the gap, are left out of the widest-term count.
    return column == 0 ? furthestColumn : column;
}

std::string describedTerms(const std::vector<describedTerm>& rows, int width, int column)
{
    std::string list;
    for (const describedTerm& row : rows) {
        const std::string term = std::string(termIndent, ' ') + row.term;
        if (row.description.empty()) {
            list += term + "\n";
            continue;
        }
        const int termEnd = textColumns(term);
        std::string firstPrefix = term + std::string(std::size_t(std::max(column - termEnd, 0)), ' ');
        // A term plus its gap that would pass the column gets a line of its own, and the
        // description then starts below it at the column.
        if (termEnd + gapAfterTerm > column) {
            list += term + "\n";
            firstPrefix = std::string(std::size_t(column), ' ');
        }
        list += wrapWords(row.description, width, firstPrefix, column);
    }
    return list;
}
