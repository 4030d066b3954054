// SPDX-License-Identifier: GPL-3.0-or-later
// tessarine-convert's command line: its options, the --help they make, and
// the parser's complaints worded as the converter words its messages.

#include "convert/convertOptions.h"

#include "core/size/wrappedText.h"
#include "core/text/nearestName.h"
#include "platform/terminalSize.h"
#include "platform/textBytes.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgout.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// An option of the command line; those with a placeholder take a value,
// shown in the help as the placeholder says rather than as the toolkit's
// "<str>".
struct optionEntry {
    const char* shortName;
    const char* longName;
    const char* placeholder; // nullptr for a switch
    const char* help;
    int flags = 0;
};

// Options that serve one purpose, listed together under their title and
// named together in the usage line.
struct optionGroup {
    const char* title;
    const char* usageName; // nullptr: options used on their own, left out of the usage line
    std::vector<optionEntry> options;
};

const std::vector<optionGroup> optionGroups = {
    {wxTRANSLATE("Output:"),
     wxTRANSLATE("[output options]"),
     {
         {"o", "output", "<FILE|FOLDER|->",
          wxTRANSLATE(
              "output file, folder or - for standard output (default); into a folder each picture keeps its name with "
              ".txt, .ans, .html or .png, and two pictures that would share an output name stop the run before "
              "anything is "
              "written")},
         {"f", "format", "<text|ansi|html|png>",
          wxTRANSLATE("output format: text, ansi (text in terminal colours), html or png (the art drawn as a picture); "
                      "default: "
                      "from the output file's extension (.txt, .ans, .html, .png), else text")},
         {"", "colors", "<16|256|truecolor>",
          wxTRANSLATE("colours of ansi (also --colours): 16, 256 or truecolor (default: from COLORTERM and TERM)")},
         {"", "colours", "<16|256|truecolor>", "", wxCMD_LINE_HIDDEN},
         {"", "cell-size", "<WxH>",
          wxTRANSLATE("the size in pixels of each character's cell in a png, from 1 to 512 a side (default 8x16)")},
         {"j", "jobs", "<N>",
          wxTRANSLATE(
              "pictures converted at once, each by its own decoder (default: the number of processors; fewer when "
              "their decoders would not fit the memory available); output and messages still come in the order of the "
              "pictures")},
     }},
    {wxTRANSLATE("Size:"),
     wxTRANSLATE("[size options]"),
     {
         {"w", "width", "<N>",
          wxTRANSLATE(
              "width in characters, each taking two cells of a line (default: the widest art that fits the terminal "
              "when the art goes to one, else COLUMNS when set, else 60; or from --height)")},
         {"H", "height", "<N>",
          wxTRANSLATE(
              "height in lines (default: from the picture's proportions, as the dialog does, and within the terminal's "
              "height or LINES)")},
         {"", "columns", "<N>",
          wxTRANSLATE("width in terminal columns: the widest art at most N columns wide, counting two for a wide "
                      "character of a "
                      "ramp (N/2 characters of the built-in ramps)")},
     }},
    {wxTRANSLATE("Style:"),
     wxTRANSLATE("[style options]"),
     {
         {"", "style", "<fine|dialog>",
          wxTRANSLATE(
              "how cells become characters: fine (each cell's area averaged, characters by their measured ink and "
              "shape, levels from the picture, so the cutoffs and --auto-levels do not apply) or dialog (the dialog's "
              "cutoffs "
              "and ramps, byte for byte); default: fine for text and ansi on a terminal, dialog into files and pipes")},
         {"", "symbols", "<ascii|blocks|braille|all>",
          wxTRANSLATE(
              "characters the fine style may draw edges with, and take its tone ramp from when no ramp is given "
              "(default ascii); in ansi, the shapes that split a cell between two colours (default blocks)")},
         {"", "dither", "<none|ordered|diffusion>",
          wxTRANSLATE(
              "fine style: spread each cell's leftover tone, by an ordered pattern or by error diffusion to the "
              "next cells (default none)")},
     }},
    {wxTRANSLATE("Cutoffs:"),
     wxTRANSLATE("[cutoff options]"),
     {
         {"", "lower", "<0-256>", wxTRANSLATE("lower intensity cutoff (default 0)")},
         {"", "median", "<0-256>", wxTRANSLATE("median intensity (default 100)")},
         {"", "upper", "<0-256>", wxTRANSLATE("upper intensity cutoff (default 256)")},
         {"", "auto-levels", nullptr,
          wxTRANSLATE(
              "set the cutoffs not given from each picture's intensities (2nd, 50th and 98th percentile) and show them "
              "on standard error as options to reuse")},
     }},
    {wxTRANSLATE("Ramps:"),
     wxTRANSLATE("[ramp options]"),
     {
         {"g", "gradient", "<NAME|FILE>", wxTRANSLATE("gradient file with both ramps, or the name of a preset")},
         {"", "light", "<CHARACTERS>", wxTRANSLATE("light ramp, darkest character first")},
         {"", "dark", "<CHARACTERS>", wxTRANSLATE("dark ramp, darkest character first")},
         {"i", "invert", nullptr, wxTRANSLATE("turn the ramps around, for art on a dark background (as --page=dark)")},
         {"", "page", "<dark|light|auto>",
          wxTRANSLATE(
              "the background the art is shown on: dense characters stand for bright areas on a dark one and for dark "
              "areas on a light one; auto (default) asks the terminal the art goes to (inside tmux through its "
              "passthrough), "
              "unless --invert or a ramp option decides, and when it does not answer takes COLORFGBG's background, "
              "else "
              "light")},
         {"", "list-gradients", nullptr, wxTRANSLATE("list the preset ramps with a sample of each and exit")},
     }},
    {wxTRANSLATE("Pictures:"),
     wxTRANSLATE("[picture options]"),
     {
         {"", "background", "<COLOUR>",
          wxTRANSLATE(
              "lay transparent pixels over this colour (white, black, grey or #rrggbb) by their alpha before they are "
              "converted; without it a transparent pixel gives the colour stored in it, often black, as the dialog "
              "does")},
         {"", "frame", "<N>",
          wxTRANSLATE("convert frame N (from 1) of an animated GIF, WebP or AVIF; without it the first, with a note on "
                      "standard "
                      "error saying how many there are")},
         {"", "max-pixels", "<N>",
          wxTRANSLATE(
              "refuse pictures of more pixels than this (default 268435456, 16384 x 16384; the dialog takes its limit "
              "from MaxPixels in config.ini)")},
     }},
    {wxTRANSLATE("Information:"),
     nullptr,
     {
         {"h", "help", nullptr, wxTRANSLATE("show this help and exit"), wxCMD_LINE_OPTION_HELP},
         {"V", "version", nullptr, wxTRANSLATE("show the version and exit")},
     }},
};

// The examples keep their commands in every language; only the descriptions
// are translated.
struct example {
    const char* command;
    const char* description;
};

const example examples[] = {
    {"tessarine-convert photo.jpg", wxTRANSLATE("fit the terminal, for its background colour")},
    {"tessarine-convert --page=dark photo.jpg", wxTRANSLATE("for a dark background, without asking the terminal")},
    {"tessarine-convert --auto-levels photo.jpg", wxTRANSLATE("cutoffs from the picture, shown on standard error")},
    {"tessarine-convert --format=ansi photo.jpg", wxTRANSLATE("in the picture's colours")},
    {"tessarine-convert --style=fine -o a.txt a.jpg", wxTRANSLATE("the fine style into a file")},
    {"tessarine-convert --symbols=blocks -f ansi a.jpg", wxTRANSLATE("two colours a cell in block shapes")},
    {"tessarine-convert -w 100 photo.jpg > photo.txt",
     wxTRANSLATE("100 characters wide (60 when no size or COLUMNS is given)")},
    {"tessarine-convert -H 20 photo.jpg", wxTRANSLATE("20 lines, width from the proportions")},
    {"tessarine-convert --columns=100 photo.jpg", wxTRANSLATE("at most 100 terminal columns wide")},
    {"tessarine-convert -o page.html photo.jpg",
     wxTRANSLATE("an HTML page (the format follows .txt, .ans, .html, .png)")},
    {"tessarine-convert --gradient=blocks photo.jpg", wxTRANSLATE("a preset ramp (see --list-gradients)")},
    {"cat photo.jpg | tessarine-convert -", wxTRANSLATE("the picture from a pipe")},
    {"tessarine-convert -o art/ *.png", wxTRANSLATE("many pictures into a folder")},
    {"tessarine-convert -j 1 -o art/ *.png", wxTRANSLATE("the same, one picture at a time")},
};

const char* const programName = "tessarine-convert";

// Descriptions start no further right than this, so that they keep most of
// a narrow terminal's width.
int furthestDescriptionColumn(int width)
{
    return width * 9 / 20;
}

std::string translated(const char* text)
{
    return *text ? utf8Of(wxGetTranslation(text)).c_str() : std::string();
}

// An option's names as typed, long ones lined up whether or not a short
// name comes first: "-w, --width=<N>", "    --columns=<N>".
std::string namesOf(const optionEntry& option)
{
    std::string names = *option.shortName ? std::string("-") + option.shortName + ", " : "    ";
    names += std::string("--") + option.longName;
    if (option.placeholder)
        names += std::string("=") + option.placeholder;
    return names;
}

// The usage line names the groups, not every option: a list of them all
// would fill a screen before the help begins. Its lines after the first
// start under the program's name, where that leaves room.
std::string usageLines(int width)
{
    std::vector<std::string> words;
    for (const optionGroup& group : optionGroups)
        if (group.usageName)
            words.push_back(translated(group.usageName));
    words.push_back(translated(wxTRANSLATE("picture")) + "...");
    const std::string usage = utf8Of(wxString::Format(_("Usage: %s"), programName)).c_str();
    const int underName = textColumns(usage) + 1;
    return wrapWords(words, width, usage + " ", underName <= width / 2 ? underName : 4);
}

// Every group under its title, the descriptions of all in one column.
std::string optionLines(int width)
{
    std::vector<std::vector<describedTerm>> groupRows;
    std::vector<describedTerm> allRows;
    for (const optionGroup& group : optionGroups) {
        groupRows.emplace_back();
        for (const optionEntry& option : group.options)
            if (!(option.flags & wxCMD_LINE_HIDDEN))
                groupRows.back().push_back({namesOf(option), translated(option.help)});
        allRows.insert(allRows.end(), groupRows.back().begin(), groupRows.back().end());
    }
    const int column = descriptionColumn(allRows, furthestDescriptionColumn(width));
    std::string lines;
    for (std::size_t i = 0; i < optionGroups.size(); ++i)
        lines += "\n" + translated(optionGroups[i].title) + "\n" + describedTerms(groupRows[i], width, column);
    return lines;
}

std::string exampleLines(int width)
{
    std::vector<describedTerm> rows;
    for (const example& shown : examples)
        rows.push_back({shown.command, translated(shown.description)});
    return translated(wxTRANSLATE("Examples:")) + "\n" +
           describedTerms(rows, width, descriptionColumn(rows, furthestDescriptionColumn(width)));
}

// The toolkit's messages about a command line it could not read, kept so
// that the converter words the one line the user sees.
class heldParserMessages : public wxMessageOutput {
public:
    heldParserMessages() : previous(wxMessageOutput::Set(this)) {}
    ~heldParserMessages() override { wxMessageOutput::Set(previous); }
    heldParserMessages(const heldParserMessages&) = delete;
    heldParserMessages& operator=(const heldParserMessages&) = delete;
    void Output(const wxString& text) override { held += text; }
    wxString firstLine() const { return held.BeforeFirst('\n').Trim(); }

private:
    wxMessageOutput* previous;
    wxString held;
};

// The option that takes a value of the next argument when typed so, as
// "-w" or "--width".
const optionEntry* valueOptionTypedAs(const wxString& argument)
{
    for (const optionGroup& group : optionGroups)
        for (const optionEntry& option : group.options)
            if (option.placeholder && (argument == wxString("--") + option.longName ||
                                       (*option.shortName && argument == wxString("-") + option.shortName)))
                return &option;
    return nullptr;
}

// An option's name as it is typed: the toolkit leaves out the dashes.
wxString dashedName(const wxString& name)
{
    return (name.length() > 1 ? "--" : "-") + name;
}

// A long option the converter does not know, with the one it most likely
// stands for. Hidden spellings are not offered.
wxString unknownLongOption(const wxString& name)
{
    std::vector<std::string> names;
    for (const optionGroup& group : optionGroups)
        for (const optionEntry& option : group.options)
            if (!(option.flags & wxCMD_LINE_HIDDEN))
                names.push_back(option.longName);
    const std::optional<std::string> nearest = nearestName(utf8Of(name).c_str(), names);
    if (!nearest)
        return wxString::Format(_("unknown option '%s'"), "--" + name);
    return wxString::Format(_("unknown option '%s' (did you mean %s?)"), "--" + name,
                            "--" + wxString::FromUTF8(*nearest));
}

// The toolkit's first complaint as part of a line of ours: options named as
// they are typed, starting in lower case.
wxString complaintOf(wxString message)
{
    wxString name;
    if (message.StartsWith("Unknown long option '", &name) && name.EndsWith("'", &name))
        message = unknownLongOption(name);
    else if (message.StartsWith("Unknown option '", &name) && name.EndsWith("'", &name))
        message = wxString::Format(_("unknown option '%s'"), "-" + name);
    else if (message.StartsWith("Option '", &name) && name.EndsWith("' requires a value.", &name))
        message = wxString::Format(_("option '%s' requires a value"), dashedName(name));
    else if (message.StartsWith("Option '", &name)) {
        const wxString option = name.BeforeFirst('\'');
        message = "option '" + dashedName(option) + name.Mid(option.length());
    } else if (!message.empty())
        message = message.Left(1).Lower() + message.Mid(1);
    message.EndsWith(".", &message);
    return message.empty() ? _("the command line cannot be read") : message;
}

// A long option whose name is empty or holds more than ASCII letters, digits,
// '-' and '_' (--é, --=x): the toolkit's parser takes none of them apart and
// trips an assertion of its own, so they are caught first.
std::optional<wxString> malformedLongOption(const std::vector<wxString>& arguments)
{
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const wxString& argument = arguments[i];
        if (argument == "--")
            break; // the rest are pictures
        if (!argument.StartsWith("--"))
            continue;
        const wxString name = argument.Mid(2).BeforeFirst('=');
        const bool wellFormed = !name.empty() && std::all_of(name.begin(), name.end(), [](wxUniChar c) {
            return c.IsAscii() && (std::isalnum(int(c.GetValue())) || c == '-' || c == '_');
        });
        if (!wellFormed)
            return argument;
    }
    return std::nullopt;
}

} // namespace

std::string helpText(int width)
{
    const std::string logo = translated(wxTRANSLATE(
        "Converts pictures into text art: plain text, text in terminal colours, or an HTML page of coloured "
        "asterisks."));
    return usageLines(width) + wrapWords(logo, width, "", 0) +
           wrapWords(translated(wxTRANSLATE("A picture given as - is read from standard input.")), width, "", 0) +
           optionLines(width) + "\n" + exampleLines(width);
}

void describeOptions(wxCmdLineParser& parser)
{
    for (const optionGroup& group : optionGroups)
        for (const optionEntry& option : group.options) {
            if (option.placeholder)
                parser.AddOption(option.shortName, option.longName, "", wxCMD_LINE_VAL_STRING, option.flags);
            else
                parser.AddSwitch(option.shortName, option.longName, "", option.flags);
        }
    parser.AddParam("picture", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_MULTIPLE | wxCMD_LINE_PARAM_OPTIONAL);
    parser.SetSwitchChars("-");
}

// Help fits the terminal it is shown on; paged or written to a file, it
// keeps to the width terminals open with.
int helpWidth()
{
    constexpr long usualWidth = 80;
    constexpr long narrowest = 20;
    const std::optional<terminalArea> screen = terminalBehind(STDOUT_FILENO);
    return int(screen ? std::clamp(screen->columns, narrowest, 100'000L) : usualWidth);
}

wxString noPictureComplaint(const std::vector<wxString>& arguments)
{
    // "-w pic.png": the picture was taken as the width, and a message about
    // no picture would send the user looking in the wrong place. Only a
    // value that names a file is read so, and only for an option whose value
    // is no file itself.
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--")
            break;
        const optionEntry* option = valueOptionTypedAs(arguments[i]);
        if (!option)
            continue;
        const wxString& value = arguments[i + 1];
        struct stat info;
        if (i + 2 == arguments.size() && !std::strstr(option->placeholder, "FILE") &&
            (value == "-" || stat(fileNameBytes(value).c_str(), &info) == 0))
            return wxString::Format(_("option '%s' requires a value: '%s' was taken as its value, which leaves no "
                                      "picture"),
                                    arguments[i], readableName(value));
        ++i;
    }
    return _("no picture given");
}

std::optional<int> parseCommandLine(wxCmdLineParser& parser, const std::vector<wxString>& arguments)
{
    if (const std::optional<wxString> malformed = malformedLongOption(arguments)) {
        wxLogError(_("%s; --help shows how to use the converter."),
                   wxString::Format(_("unknown option '%s'"), readableName(*malformed)));
        return exitUsage;
    }
    int verdict;
    wxString complaint;
    {
        const heldParserMessages messages;
        verdict = parser.Parse(false);
        complaint = messages.firstLine();
    }
    switch (verdict) {
    case -1:
        std::fputs(helpText(helpWidth()).c_str(), stdout);
        return exitOk;
    case 0:
        return std::nullopt;
    default:
        wxLogError(_("%s; --help shows how to use the converter."), complaintOf(complaint));
        return exitUsage;
    }
}
