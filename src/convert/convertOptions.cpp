// tessarine-convert's command line: its options, the --help they make, and
// the parser's complaints worded as the converter words its messages.

#include "convert/convertOptions.h"

#include "platform/textBytes.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgout.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The examples keep their commands in every language; only the descriptions
// are translated.
const char* const examples = wxTRANSLATE(R"(
Examples:
  tessarine-convert photo.jpg                      fit the terminal, for its background colour
  tessarine-convert --page=dark photo.jpg          for a dark background, without asking the terminal
  tessarine-convert --auto-levels photo.jpg        cutoffs from the picture, shown on standard error
  tessarine-convert --format=ansi photo.jpg        in the picture's colours
  tessarine-convert --style=fine -o a.txt a.jpg    the fine style into a file
  tessarine-convert --symbols=blocks -f ansi a.jpg two colours a cell in block shapes
  tessarine-convert -w 100 photo.jpg > photo.txt   100 characters wide (60 when no size or COLUMNS is given)
  tessarine-convert -H 20 photo.jpg                20 lines, width from the proportions
  tessarine-convert --columns=100 photo.jpg        at most 100 terminal columns wide
  tessarine-convert -o page.html photo.jpg         an HTML page (the format follows .txt, .ans, .html)
  tessarine-convert --gradient=blocks photo.jpg    a preset ramp (see --list-gradients)
  cat photo.jpg | tessarine-convert -              the picture from a pipe
  tessarine-convert -o art/ *.png                  many pictures into a folder
  tessarine-convert -j 1 -o art/ *.png             the same, one picture at a time
)");

// The toolkit's own words in --help: its catalogue is seldom installed, so
// ours carries them.
[[maybe_unused]] const char* const toolkitUsage = wxTRANSLATE("Usage: %s");

// An option of the command line; those with a placeholder take a value,
// shown in the usage as the placeholder says rather than as the toolkit's
// "<str>".
struct optionEntry {
    const char* shortName;
    const char* longName;
    const char* placeholder; // nullptr for a switch
    const char* help;
    int flags = 0;
};

const optionEntry optionTable[] = {
    {"h", "help", nullptr, wxTRANSLATE("show this help and exit"), wxCMD_LINE_OPTION_HELP},
    {"V", "version", nullptr, wxTRANSLATE("show the version and exit")},
    {"f", "format", "<text|ansi|html|png>",
     wxTRANSLATE("output format: text, ansi (text in terminal colours), html or png (the art drawn as a picture); default: "
     "from the output file's extension (.txt, .ans, .html, .png), else text")},
    {"", "colors", "<16|256|truecolor>",
     wxTRANSLATE("colours of ansi (also --colours): 16, 256 or truecolor (default: from COLORTERM and TERM)")},
    {"", "colours", "<16|256|truecolor>", "", wxCMD_LINE_HIDDEN},
    {"w", "width", "<N>",
     wxTRANSLATE("width in characters, each taking two cells of a line (default: the widest art that fits the terminal "
     "when the art goes to one, else COLUMNS when set, else 60; or from --height)")},
    {"H", "height", "<N>",
     wxTRANSLATE("height in lines (default: from the picture's proportions, as the dialog does, and within the terminal's "
     "height or LINES)")},
    {"", "columns", "<N>",
     wxTRANSLATE("width in terminal columns: the widest art at most N columns wide, counting two for a wide character of a "
     "ramp (N/2 characters of the built-in ramps)")},
    {"", "style", "<fine|dialog>",
     wxTRANSLATE("how cells become characters: fine (each cell's area averaged, characters by their measured ink and "
     "shape, levels from the picture, so the cutoffs and --auto-levels do not apply) or dialog (the dialog's cutoffs "
     "and ramps, byte for byte); default: fine for text and ansi on a terminal, dialog into files and pipes")},
    {"", "symbols", "<ascii|blocks|braille|all>",
     wxTRANSLATE("characters the fine style may draw edges with, and take its tone ramp from when no ramp is given "
     "(default ascii); in ansi, the shapes that split a cell between two colours")},
    {"", "dither", "<none|ordered|diffusion>",
     wxTRANSLATE("fine style: spread each cell's leftover tone, by an ordered pattern or by error diffusion to the "
     "next cells (default none)")},
    {"", "lower", "<0-256>", wxTRANSLATE("lower intensity cutoff (default 0)")},
    {"", "median", "<0-256>", wxTRANSLATE("median intensity (default 100)")},
    {"", "upper", "<0-256>", wxTRANSLATE("upper intensity cutoff (default 256)")},
    {"", "auto-levels", nullptr,
     wxTRANSLATE("set the cutoffs not given from each picture's intensities (2nd, 50th and 98th percentile) and show them "
     "on standard error as options to reuse")},
    {"", "light", "<CHARACTERS>", wxTRANSLATE("light ramp, darkest character first")},
    {"", "dark", "<CHARACTERS>", wxTRANSLATE("dark ramp, darkest character first")},
    {"g", "gradient", "<NAME|FILE>", wxTRANSLATE("gradient file with both ramps, or the name of a preset")},
    {"i", "invert", nullptr, wxTRANSLATE("turn the ramps around, for art on a dark background (as --page=dark)")},
    {"", "page", "<dark|light|auto>",
     wxTRANSLATE("the background the art is shown on: dense characters stand for bright areas on a dark one and for dark "
     "areas on a light one; auto (default) asks the terminal the art goes to, unless --invert or a ramp option "
     "decides, and takes light when it does not answer")},
    {"", "background", "<COLOUR>",
     wxTRANSLATE("lay transparent pixels over this colour (white, black, grey or #rrggbb) by their alpha before they are "
     "converted; without it a transparent pixel gives the colour stored in it, often black, as the dialog does")},
    {"", "cell-size", "<WxH>",
     wxTRANSLATE("the size in pixels of each character's cell in a png, from 1 to 512 a side (default 8x16)")},
    {"", "frame", "<N>",
     wxTRANSLATE("convert frame N (from 1) of an animated GIF, WebP or AVIF; without it the first, with a note on standard "
     "error saying how many there are")},
    {"", "list-gradients", nullptr, wxTRANSLATE("list the preset ramps with a sample of each and exit")},
    {"", "max-pixels", "<N>",
     wxTRANSLATE("refuse pictures of more pixels than this (default 268435456, 16384 x 16384; the dialog takes its limit "
     "from MaxPixels in config.ini)")},
    {"o", "output", "<FILE|FOLDER|->",
     wxTRANSLATE("output file, folder or - for standard output (default); into a folder each picture keeps its name with "
     ".txt, .ans, .html or .png, and two pictures that would share an output name stop the run before anything is "
     "written")},
    {"j", "jobs", "<N>",
     wxTRANSLATE("pictures converted at once, each by its own decoder (default: the number of processors; fewer when "
     "their decoders would not fit the memory available); output and messages still come in the order of the "
     "pictures")},
};

wxString translatedHelp(const optionEntry& option)
{
    return *option.help ? wxGetTranslation(option.help) : wxString();
}

// The option list's lines "  -w, --width=<N>\tdescription" with their
// descriptions in one column, two spaces after the longest names.
std::string alignedDescriptions(const std::string& usage)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < usage.size();) {
        const std::size_t end = std::min(usage.find('\n', at), usage.size());
        lines.push_back(usage.substr(at, end - at));
        at = end + 1;
    }
    const auto namesOf = [](const std::string& line) {
        const std::size_t tab = line.find('\t');
        return line.substr(0, line.find_last_not_of(' ', tab == 0 ? 0 : tab - 1) + 1);
    };
    std::size_t widest = 0;
    for (const std::string& line : lines)
        if (line.find('\t') != std::string::npos)
            widest = std::max(widest, namesOf(line).size());
    std::string aligned;
    for (const std::string& line : lines) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            aligned += line + "\n";
            continue;
        }
        const std::string names = namesOf(line);
        aligned += names + std::string(widest - names.size() + 2, ' ') + line.substr(tab + 1) + "\n";
    }
    return aligned;
}

// The toolkit's usage with each value's placeholder in place of "<str>", the
// descriptions lined up again after the longer names.
std::string usageText(const wxCmdLineParser& parser)
{
    std::string usage = utf8Of(parser.GetUsageString()).c_str();
    const auto replace = [&](const std::string& from, const std::string& to) {
        for (std::size_t at = usage.find(from); at != std::string::npos; at = usage.find(from, at + to.size()))
            usage.replace(at, from.size(), to);
    };
    for (const optionEntry& option : optionTable) {
        if (!option.placeholder)
            continue;
        const std::string longName = std::string("--") + option.longName;
        replace(longName + "=<str>", longName + "=" + option.placeholder);
        replace(*option.shortName ? std::string("[-") + option.shortName + " <str>]" : "[" + longName + " <str>]",
                (*option.shortName ? std::string("[-") + option.shortName : "[" + longName) + " " +
                    option.placeholder + "]");
    }
    return alignedDescriptions(usage);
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

// An option's name as it is typed: the toolkit leaves out the dashes.
wxString dashedName(const wxString& name)
{
    return (name.length() > 1 ? "--" : "-") + name;
}

// The toolkit's first complaint as part of a line of ours: options named as
// they are typed, starting in lower case.
wxString complaintOf(wxString message)
{
    wxString name;
    if (message.StartsWith("Unknown long option '", &name) && name.EndsWith("'", &name))
        message = wxString::Format(_("unknown option '%s'"), "--" + name);
    else if (message.StartsWith("Unknown option '", &name) && name.EndsWith("'", &name))
        message = wxString::Format(_("unknown option '%s'"), "-" + name);
    else if (message.StartsWith("Option '", &name) && name.EndsWith("' requires a value.", &name))
        message = wxString::Format(_("option '%s' requires a value"), dashedName(name));
    else if (message.StartsWith("Option '", &name)) {
        const wxString option = name.BeforeFirst('\'');
        message = "option '" + dashedName(option) + name.Mid(option.length());
    }
    else if (!message.empty())
        message = message.Left(1).Lower() + message.Mid(1);
    message.EndsWith(".", &message);
    return message.empty() ? _("the command line cannot be read") : message;
}

} // namespace

void describeOptions(wxCmdLineParser& parser)
{
    parser.SetLogo(_("Converts pictures into text art: plain text, text in terminal colours, or an HTML page of "
                     "coloured asterisks."));
    for (const optionEntry& option : optionTable) {
        if (option.placeholder)
            parser.AddOption(option.shortName, option.longName, translatedHelp(option), wxCMD_LINE_VAL_STRING,
                             option.flags);
        else
            parser.AddSwitch(option.shortName, option.longName, translatedHelp(option), option.flags);
    }
    parser.AddParam(_("picture (- reads standard input)"), wxCMD_LINE_VAL_STRING,
                    wxCMD_LINE_PARAM_MULTIPLE | wxCMD_LINE_PARAM_OPTIONAL);
    parser.AddUsageText(wxGetTranslation(examples));
    parser.SetSwitchChars("-");
}

std::optional<int> parseCommandLine(wxCmdLineParser& parser)
{
    int verdict;
    wxString complaint;
    {
        const heldParserMessages messages;
        verdict = parser.Parse(false);
        complaint = messages.firstLine();
    }
    switch (verdict) {
    case -1:
        std::fputs(usageText(parser).c_str(), stdout);
        return exitOk;
    case 0:
        return std::nullopt;
    default:
        wxLogError(_("%s; --help shows how to use the converter."), complaintOf(complaint));
        return exitUsage;
    }
}
