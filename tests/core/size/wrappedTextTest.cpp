// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/size/wrappedText.h"

#include <gtest/gtest.h>

#include <string>

// Columns as a terminal shows them: accents take one, wide characters two,
// combining marks none.
TEST(wrappedText, columnsOfText)
{
    EXPECT_EQ(textColumns(""), 0);
    EXPECT_EQ(textColumns("Größe"), 5);
    EXPECT_EQ(textColumns("\xE6\xBC\xA2\xE5\xAD\x97"), 4); // 漢字
    EXPECT_EQ(textColumns("e\xCC\x81"), 1);                // e and a combining acute
}

TEST(wrappedText, wordsWrapAtTheWidth)
{
    struct row {
        const char* what;
        std::string text;
        int width;
        std::string prefix;
        int indent;
        std::string wrapped;
    };
    const row cases[] = {
        {"fits on one line", "one two", 7, "", 0, "one two\n"},
        {"one column too few", "one two", 6, "", 0, "one\ntwo\n"},
        {"runs of spaces fold", "  one   two  ", 80, "", 0, "one two\n"},
        {"nothing to wrap", "", 80, "> ", 2, "> \n"},
        {"prefix and indent", "aa bb cc dd", 8, "Use: ", 2, "Use: aa\n  bb cc\n  dd\n"},
        {"a word wider than a line stays whole", "a abcdefghij b", 5, "", 1, "a\n abcdefghij\n b\n"},
        {"a first word wider than the prefix leaves", "abcdefghij", 5, "xx ", 1, "xx abcdefghij\n"},
        // Ä takes two bytes and one column: counted by bytes, this would wrap.
        {"accents count one column", "\xC3\x84\xC3\x84\xC3\x84 \xC3\x84\xC3\x84", 6, "", 0,
         "\xC3\x84\xC3\x84\xC3\x84 \xC3\x84\xC3\x84\n"},
        {"wide characters count two", "\xE6\xBC\xA2\xE5\xAD\x97 ab", 6, "", 0, "\xE6\xBC\xA2\xE5\xAD\x97\nab\n"},
    };
    for (const row& c : cases)
        EXPECT_EQ(wrapWords(c.text, c.width, c.prefix, c.indent), c.wrapped) << c.what;
}

// Descriptions share one column after the widest term that leaves room for
// it; a wider term puts its description on the next line, in that column.
TEST(wrappedText, describedTermsShareAColumn)
{
    const std::vector<describedTerm> rows = {
        {"-a", "first of all"},
        {"--bee", "second"},
        {"--a-very-long-name", "third one"},
        {"--bare", ""},
    };
    const int column = descriptionColumn(rows, 12);
    EXPECT_EQ(column, 9); // two in, "--bee", two after
    EXPECT_EQ(describedTerms(rows, 18, column), "  -a     first of\n"
                                                "         all\n"
                                                "  --bee  second\n"
                                                "  --a-very-long-name\n"
                                                "         third one\n"
                                                "  --bare\n");
    EXPECT_EQ(descriptionColumn({{"--a-very-long-name", "x"}}, 12), 12);
}
