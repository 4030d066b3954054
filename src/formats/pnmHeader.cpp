// SPDX-License-Identifier: GPL-3.0-or-later
// PNM. wxPNMHandler reads the header through a text stream: the rest of the
// magic number's line is skipped, comments are taken only before the magic
// number, after its line and before the maximum value (each comment line a
// level of recursion), and each number is one word given to strtoul and then
// narrowed, the maximum value to 16 bits. It divides by the maximum value.
// Anything but plain ASCII is refused, as the text stream's decoding of
// other bytes depends on the locale.

#include "formats/formatChecks.h"
#include "formats/strtoulScan.h"

namespace headerChecks {

namespace {

constexpr std::uint64_t pnmHeaderLimit = 1 << 20;
constexpr int pnmCommentRun = 1000;

class pnmHeaderReader {
public:
    explicit pnmHeaderReader(byteSource& source) : in(source) {}

    int get()
    {
        if (ended || !problem.empty())
            return -1;
        if (in.position() >= pnmHeaderLimit) {
            problem = "the header is longer than 1 MiB";
            return -1;
        }
        const int c = in.get();
        if (c < 0)
            ended = true;
        else if (c == 0 || c >= 0x80)
            problem = "the header has a byte that is not plain ASCII";
        return ended || !problem.empty() ? -1 : c;
    }

    void skipLine()
    {
        for (;;) {
            const int c = get();
            if (c < 0 || c == '\n')
                return;
            if (c == '\r') {
                if (in.peek() == '\n')
                    get();
                return;
            }
        }
    }

    void skipComments()
    {
        for (int lines = 0; problem.empty() && !ended && in.peek() == '#'; ++lines) {
            if (lines == pnmCommentRun) {
                problem = "the header has more than " + std::to_string(pnmCommentRun) + " comment lines in a row";
                return;
            }
            skipLine();
        }
    }

    textNumber word()
    {
        int c;
        do
            c = get();
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
        strtoulScan scan;
        while (c >= 0) {
            scan.feed(c);
            c = get();
            if (c == ' ' || c == '\t' || c == '\n')
                break;
            if (c == '\r') {
                endedByLoneCr = in.peek() != '\n';
                if (!endedByLoneCr)
                    get();
                return scan.result;
            }
        }
        endedByLoneCr = false;
        return scan.result;
    }

    // Whether the last word ended in a CR not followed by LF. The toolkit's
    // text reader has then already taken the character after the CR, and the
    // comment check, which looks at the file itself, cannot see it.
    bool endedByLoneCr = false;

    std::uint64_t position() const { return in.position(); }

    std::string problem;

private:
    cursor in;
    bool ended = false;
};

std::string pnmNumberProblem(const textNumber& n, const std::string& name)
{
    if (!n.digits)
        return "the header has no " + name;
    if (n.negative && n.magnitude != 0)
        return "the " + name + " is negative";
    return {};
}

std::string pnmMaximumProblem(const textNumber& maximum)
{
    std::string problem = pnmNumberProblem(maximum, "maximum value");
    if (!problem.empty())
        return problem;
    if (maximum.overflow || maximum.magnitude > 65535)
        return "the maximum value is above 65535";
    if (maximum.magnitude == 0)
        return "the maximum value is 0";
    return {};
}

} // namespace

headerVerdict checkPnm(byteSource& source, std::uint64_t maxPixels)
{
    pnmHeaderReader reader(source);
    reader.skipComments();
    const int p = reader.get(), kind = reader.get();
    if (!reader.problem.empty())
        return malformed(reader.problem);
    if (p != 'P' || kind < '1' || kind > '6')
        return malformed("the file does not start with P1 to P6");
    reader.skipLine();
    reader.skipComments();
    const textNumber widthWord = reader.word(), heightWord = reader.word();
    const bool hasMaximum = kind != '1' && kind != '4';
    textNumber maximum;
    // After a lone CR the toolkit's text reader holds the next character
    // back; when that was the file's last, the comment check meets the end of
    // the file, which fails the stream, and the maximum value reads as 0.
    const bool maximumUnread = reader.endedByLoneCr && reader.position() + 1 >= source.size();
    if (hasMaximum && !maximumUnread) {
        if (!reader.endedByLoneCr)
            reader.skipComments();
        maximum = reader.word();
    }
    if (!reader.problem.empty())
        return malformed(reader.problem);
    std::string problem = pnmNumberProblem(widthWord, "width");
    if (problem.empty())
        problem = pnmNumberProblem(heightWord, "height");
    const std::uint32_t width = std::uint32_t(widthWord.value()), height = std::uint32_t(heightWord.value());
    if (problem.empty())
        problem = emptySide(width, height);
    if (!problem.empty())
        return malformed(problem);
    frameTally tally(maxPixels);
    if (!tally.admit(width, height))
        return tally.verdict();
    if (hasMaximum && !(problem = pnmMaximumProblem(maximum)).empty())
        return tally.refuse(problem);
    // The raw forms are read in one go into a cleared picture, silently
    // leaving black where the file ends.
    const std::uint64_t samples = std::uint64_t(width) * height * (kind == '6' ? 3 : 1);
    if ((kind == '5' || kind == '6') && !holds(source, reader.position(), samples))
        return tally.refuse("the file ends before the picture data does");
    return tally.verdict();
}

} // namespace headerChecks
