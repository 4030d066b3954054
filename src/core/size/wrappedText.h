// SPDX-License-Identifier: GPL-3.0-or-later
// Text laid out for a terminal of a given width: paragraphs wrapped at
// spaces, and lists of terms with their descriptions in a column beside
// them. Widths are counted in terminal columns, so that translated text
// with accents or wide characters wraps as it is shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Columns a terminal gives the UTF-8 text, character by character as
// columnWidth counts them.
int textColumns(std::string_view text);

// The words in lines of at most `width` columns, one space between two words
// and a line break after each line: the first line starts with `firstPrefix`,
// the others with `indent` spaces. A word wider than its line stands alone on
// one, whole, since a word broken in two can be neither read nor copied.
std::string wrapWords(const std::vector<std::string>& words, int width, std::string_view firstPrefix, int indent);

// The same for the words of `text`, split at its spaces.
std::string wrapWords(std::string_view text, int width, std::string_view firstPrefix, int indent);

struct describedTerm {
    std::string term;        // shown as it is: an option's names, a command
    std::string description; // wrapped beside the term
};

// The column where the descriptions start: two columns after the widest
// described term that leaves room for that before `furthestColumn`, or that
// column itself when no term does.
int descriptionColumn(const std::vector<describedTerm>& rows, int furthestColumn);

// The terms two columns in, their descriptions wrapped from `column` on; a
// term that reaches the column has its description start on the line below
// it. A term without a description stands alone.
std::string describedTerms(const std::vector<describedTerm>& rows, int width, int column);
