// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's argument vector: the setting split into words as a shell
// would, the output path added as one argument that nothing splits again.
#include "dialog/viewerLaunch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> argumentsOf(const char* command, const char* path)
{
    std::vector<std::string> words;
    for (const wxString& word : viewerArguments(wxString::FromUTF8(command), wxString::FromUTF8(path)))
        words.push_back(std::string(word.utf8_str()));
    return words;
}

TEST(viewerArguments, splitLikeAShellAndKeepThePathWhole)
{
    const struct {
        const char* command;
        const char* path;
        std::vector<std::string> expected;
    } cases[] = {
        {"gedit", "/tmp/tempfile.txt", {"gedit", "/tmp/tempfile.txt"}},
        {"  code   --wait\t-n  ", "/tmp/a.txt", {"code", "--wait", "-n", "/tmp/a.txt"}},
        {"/opt/rec.sh --flag \"two words\"", "/tmp/a.txt", {"/opt/rec.sh", "--flag", "two words", "/tmp/a.txt"}},
        {"'/opt/my editor/run' -n", "/tmp/a.txt", {"/opt/my editor/run", "-n", "/tmp/a.txt"}},
        {"my\\ editor", "/tmp/a.txt", {"my editor", "/tmp/a.txt"}},
        {"pre\"fix suf\"fix", "/tmp/a.txt", {"prefix suffix", "/tmp/a.txt"}},
        // The path is never parsed: spaces, quotes and shell syntax arrive as
        // they are.
        {"less",
         "/tmp/my files/it's a \"copy\"; rm -rf ~ $HOME.txt",
         {"less", "/tmp/my files/it's a \"copy\"; rm -rf ~ $HOME.txt"}},
        {"less", "/tmp/  two  spaces  .txt", {"less", "/tmp/  two  spaces  .txt"}},
        {"less", "/tmp/\xC3\xA9t\xC3\xA9.txt", {"less", "/tmp/\xC3\xA9t\xC3\xA9.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(argumentsOf(c.command, c.path), c.expected);
    }
}

} // namespace
