// SPDX-License-Identifier: GPL-3.0-or-later
// The installed files and the fuzzer say what the table of picture formats
// says: a format added to the table and forgotten in one of them fails here,
// naming it.

#include "formats/pictureFormats.h"

#include "../../fuzz/headerFuzzFormats.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Reads a source-tree file as raw bytes; a file that cannot be opened fails the test and yields an
// empty string.
std::string sourceFile(const std::string& path)
{
    std::ifstream in(std::string(TESSARINE_SOURCE_ROOT) + "/" + path, std::ios::binary);
    EXPECT_TRUE(in) << path << " cannot be read";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What stands in `text` between the first `before` and the next `after`, or
// "" with a failure.
std::string between(const std::string& text, const std::string& before, const std::string& after)
{
    const std::size_t start = text.find(before);
    // If before is missing, end stays npos, so the one check below covers both ends; the desktop
    // line MimeType=a;b; gives a;b;.
    const std::size_t end = start == std::string::npos ? start : text.find(after, start + before.size());
    EXPECT_NE(end, std::string::npos) << "no \"" << before << "...\"" << after << "\" found";
    return end == std::string::npos ? std::string() : text.substr(start + before.size(), end - start - before.size());
}

// `text` with each run of blanks and line ends as one space, and each
// `word` as `replacement`.
std::string simplified(const std::string& text, const std::string& word = "", const std::string& replacement = "")
{
    std::string spaced;
    // A blank is dropped when the result already ends in a space, so any run of blanks and line
    // ends, even at the start, becomes one space: a, a line end, a space and b become "a b".
    for (const char c : text)
        if (!(std::isspace(static_cast<unsigned char>(c)) && !spaced.empty() && spaced.back() == ' '))
            spaced += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
    if (word.empty())
        return spaced;
    std::string replaced;
    // The scan resumes after each replacement and never rereads it: "A and B and C", with " and "
    // replaced by ", ", gives "A, B, C".
    for (std::size_t at = 0; at < spaced.size();) {
        if (spaced.compare(at, word.size(), word) == 0) {
            replaced += replacement;
            at += word.size();
        } else {
            replaced += spaced[at++];
        }
    }
    return replaced;
}

// `text` cut at each of `separators`, without empty pieces and surrounding spaces.
std::vector<std::string> piecesOf(const std::string& text, const std::string& separators)
{
    std::vector<std::string> pieces;
    std::string piece;
    // The loop runs one past the end so the last piece is kept; pieces made only of spaces are
    // dropped, and only spaces are trimmed: "a; b;;" cut at ";" gives a and b.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && separators.find(text[at]) == std::string::npos) {
            piece += text[at];
            continue;
        }
        const std::size_t first = piece.find_first_not_of(' ');
        if (first != std::string::npos)
            pieces.push_back(piece.substr(first, piece.find_last_not_of(' ') - first + 1));
        piece.clear();
    }
    return pieces;
}

// Each piece once, as a set; a repeated one fails.
std::set<std::string> onceEach(const std::vector<std::string>& pieces, const std::string& where)
{
    std::set<std::string> set;
    for (const std::string& piece : pieces)
        EXPECT_TRUE(set.insert(piece).second) << where << " names " << piece << " twice";
    return set;
}

std::set<std::string> tableMimeTypes()
{
    std::vector<std::string> types;
    for (const pictureFormatFacts& row : pictureFormats)
        for (const std::string_view type : row.mimeTypes)
            if (!type.empty())
                types.emplace_back(type);
    return onceEach(types, "the table");
}

std::set<std::string> tableNames()
{
    std::vector<std::string> names;
    // The row for pictureFormat::other contributes no name; the fuzzer check adds "other"
    // separately.
    for (const pictureFormatFacts& row : pictureFormats)
        if (row.format != pictureFormat::other)
            names.emplace_back(row.name);
    return onceEach(names, "the table");
}

std::string fuzzName(pictureFormat format)
{
    // pictureFormat::other is named "other" here, which is the name the fuzz README must use for
    // it.
    return format == pictureFormat::other ? "other" : std::string(factsOf(format).name);
}

TEST(formatTable, desktopEntryOpensExactlyTheTablesMimeTypes)
{
    const std::string entry = sourceFile("data/tessarine.desktop");
    // A trailing semicolon leaves an empty piece, which piecesOf drops.
    const std::string types = between(entry, "\nMimeType=", "\n");
    EXPECT_EQ(onceEach(piecesOf(types, ";"), "MimeType="), tableMimeTypes());
}

TEST(formatTable, metainfoNamesExactlyTheTablesFormats)
{
    const std::string metainfo = sourceFile("data/tessarine.metainfo.xml.in");
    // The sentence "Opens A, B and C pictures" becomes "A, B, C" once " and " is replaced, and it
    // then splits at the commas into the format names.
    const std::string listed = simplified(between(metainfo, "<li>Opens ", " pictures</li>"), " and ", ", ");
    EXPECT_EQ(onceEach(piecesOf(listed, ","), "the metainfo"), tableNames());
}

TEST(formatTable, headerFuzzerChoosesEveryFormatOnceAsItsReadmeNumbersThem)
{
    std::vector<std::string> chosen;
    for (const pictureFormat format : headerFuzzFormats)
        chosen.push_back(fuzzName(format));
    // The fuzzer must choose every named format and other, each exactly once.
    std::set<std::string> everyFormat = tableNames();
    everyFormat.insert("other");
    EXPECT_EQ(onceEach(chosen, "headerFuzzFormats"), everyFormat);

    std::string numbered;
    // Builds the expected list with each format after its index, such as "0 A, 1 B", which must
    // match the README text exactly once its spacing is collapsed.
    for (std::size_t i = 0; i < chosen.size(); ++i)
        numbered += (i ? ", " : "") + std::to_string(i) + " " + chosen[i];
    const std::string readme = sourceFile("fuzz/README.md");
    const std::string listed = simplified(between(readme, "its length: ", ")"));
    EXPECT_EQ(listed, numbered);
}

TEST(formatTable, clipboardTypesComeInTheDialogsOrder)
{
    // Order matters here, not only the set, because the vector is compared element by element.
    const std::vector<std::string_view> expected = {"image/png",
                                                    "image/bmp",
                                                    "image/x-bmp",
                                                    "image/tiff",
                                                    "image/webp",
                                                    "image/avif",
                                                    "image/heic",
                                                    "image/heif",
                                                    "image/jpeg",
                                                    "image/gif",
                                                    "image/x-portable-anymap",
                                                    "image/svg+xml"};
    EXPECT_EQ(pastedPictureTypes(), expected);
}

} // namespace
