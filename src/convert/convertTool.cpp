// tessarine-convert: the dialog's conversions on the command line, for one
// picture or many, with the same rules and byte-identical output; on a
// terminal the art fits the screen, and it can come in colour.

#include "app/fileAccess.h"
#include "app/gradientPresets.h"
#include "app/temporaryPictureCopy.h"
#include "app/translations.h"
#include "convert/convertBatch.h"
#include "convert/convertJob.h"
#include "core/rule/autoLevels.h"
#include "core/rule/textArt.h"
#include "core/size/outputSize.h"
#include "core/size/columnWidth.h"
#include "core/text/gradientFile.h"
#include "core/text/utf8Text.h"
#include "loader/pixelLoader.h"
#include "platform/memoryInfo.h"
#include "platform/terminalBackground.h"
#include "platform/terminalSize.h"
#include "platform/textBytes.h"
#include "version.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgout.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const char* const versionText = "tessarine-convert " TESSARINE_VERSION;

enum exitCode { exitOk = 0, exitSomeFailed = 1, exitUsage = 2 };

// Far more than any machine has processors; more would only exhaust the
// system's processes and memory with decoders.
constexpr long maxJobs = 256;

const std::pair<const char*, outputFormat> formatNames[] = {
    {"text", outputFormat::text}, {"ansi", outputFormat::ansi}, {"html", outputFormat::html}};
const std::pair<const char*, outputFormat> formatOfExtension[] = {
    {"txt", outputFormat::text}, {"ans", outputFormat::ansi}, {"html", outputFormat::html}, {"htm", outputFormat::html}};
const std::pair<const char*, colourDepth> colourNames[] = {
    {"16", colourDepth::basic16}, {"256", colourDepth::palette256}, {"truecolor", colourDepth::trueColour},
    {"24bit", colourDepth::trueColour}};

// The background the art is shown on, or the terminal's to ask.
enum class pageChoice { dark, light, ask };
const std::pair<const char*, pageChoice> pageNames[] = {
    {"dark", pageChoice::dark}, {"light", pageChoice::light}, {"auto", pageChoice::ask}};

// The examples keep their commands in every language; only the descriptions
// are translated.
const char* const examples = wxTRANSLATE(R"(
Examples:
  tessarine-convert photo.jpg                      fit the terminal, for its background colour
  tessarine-convert --page=dark photo.jpg          for a dark background, without asking the terminal
  tessarine-convert --auto-levels photo.jpg        cutoffs from the picture, shown on standard error
  tessarine-convert --format=ansi photo.jpg        in the picture's colours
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
    {"f", "format", "<text|ansi|html>",
     wxTRANSLATE("output format: text, ansi (text in terminal colours) or html; default: from the output file's extension "
     "(.txt, .ans, .html), else text")},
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
    {"", "frame", "<N>",
     wxTRANSLATE("convert frame N (from 1) of an animated GIF, WebP or AVIF; without it the first, with a note on standard "
     "error saying how many there are")},
    {"", "list-gradients", nullptr, wxTRANSLATE("list the preset ramps with a sample of each and exit")},
    {"", "max-pixels", "<N>",
     wxTRANSLATE("refuse pictures of more pixels than this (default 268435456, 16384 x 16384; the dialog takes its limit "
     "from MaxPixels in config.ini)")},
    {"o", "output", "<FILE|FOLDER|->",
     wxTRANSLATE("output file, folder or - for standard output (default); into a folder each picture keeps its name with "
     ".txt, .ans or .html, and two pictures that would share an output name stop the run before anything is "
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

// A whole number given on the command line: the whole text must be one.
bool readOption(wxCmdLineParser& parser, const char* name, long low, long high, long& value)
{
    wxString text;
    if (!parser.Found(name, &text))
        return true;
    long number;
    if (!text.ToCLong(&number) || number < low || number > high) {
        wxLogError(_("--%s needs a whole number from %ld to %ld, not '%s'."), name, low, high, readableName(text));
        return false;
    }
    value = number;
    return true;
}

bool readSize(wxCmdLineParser& parser, const char* name, std::optional<long>& size)
{
    long value = 0;
    if (!parser.Found(name))
        return true;
    if (!readOption(parser, name, 1, 1'000'000'000, value))
        return false;
    size = value;
    return true;
}

// One of a few names given on the command line, in any case.
template <typename value, std::size_t count>
std::optional<value> valueNamed(const wxString& text, const std::pair<const char*, value> (&names)[count])
{
    for (const auto& [name, meaning] : names)
        if (text.IsSameAs(name, false))
            return meaning;
    return std::nullopt;
}

// What COLORTERM and TERM say the terminal shows.
colourDepth terminalColours()
{
    const char* colourTerm = std::getenv("COLORTERM");
    const std::string term = std::getenv("TERM") ? std::getenv("TERM") : "";
    if (colourTerm && (std::string(colourTerm) == "truecolor" || std::string(colourTerm) == "24bit"))
        return colourDepth::trueColour;
    if (term.find("-direct") != std::string::npos)
        return colourDepth::trueColour;
    if (term.find("256color") != std::string::npos)
        return colourDepth::palette256;
    return colourDepth::basic16;
}

// An option that names one of a few values; a message for any other text.
template <typename value, std::size_t count>
bool readNamed(const wxString& text, const char* option, const wxString& choices,
               const std::pair<const char*, value> (&names)[count], value& chosen)
{
    const std::optional<value> named = valueNamed(text, names);
    if (!named) {
        wxLogError(_("--%s is %s, not '%s'."), option, choices, readableName(text));
        return false;
    }
    chosen = *named;
    return true;
}

bool readColours(wxCmdLineParser& parser, commandRequest& request)
{
    wxString text;
    for (const char* name : {"colors", "colours"})
        if (parser.Found(name, &text))
            // TRANSLATORS: the values are typed as they are; only the words between them are translated.
            return readNamed(text, name, _("16, 256 or truecolor"), colourNames, request.colours);
    request.colours = terminalColours();
    return true;
}

// Whether the output names a folder: one that exists, or a name ending in '/'.
bool namesFolder(const wxString& output)
{
    return output != standardStream && (output.EndsWith("/") || wxFileName::DirExists(output));
}

// --format, else the output file's extension, else text.
bool readFormat(wxCmdLineParser& parser, commandRequest& request)
{
    wxString text;
    if (parser.Found("format", &text))
        // TRANSLATORS: the values are typed as they are; only the words between them are translated.
        return readNamed(text, "format", _("text, ansi or html"), formatNames, request.format);
    if (request.output == standardStream || namesFolder(request.output))
        return true;
    request.format = valueNamed(wxFileName(request.output).GetExt(), formatOfExtension).value_or(outputFormat::text);
    return true;
}

const char* extensionOf(outputFormat format)
{
    switch (format) {
    case outputFormat::html:
        return "html";
    case outputFormat::ansi:
        return "ans";
    case outputFormat::text:
        break;
    }
    return "txt";
}

// --gradient names a file, else a preset.
std::optional<wxString> gradientFileOf(const wxString& given)
{
    struct stat info;
    if (lstat(fileNameBytes(given).c_str(), &info) == 0 || given.Contains("/"))
        return given; // reading it says what is wrong with it
    const wxString preset = findGradientPreset(given);
    if (!preset.empty())
        return preset;
    wxLogError(_("'%s' is neither a gradient file nor a preset; --list-gradients shows the presets."),
               readableName(given));
    return std::nullopt;
}

bool readGradientFile(const wxString& path, wxString& light, wxString& dark)
{
    std::string bytes;
    if (!readWholeFile(path, bytes))
        return false;
    const gradientPair ramps = parseGradientFile(bytes);
    light = textOfUtf8(ramps.light);
    dark = textOfUtf8(ramps.dark);
    return true;
}

// Turned around and swapped, the two ramps run from brightest to darkest
// across the median as well.
void invertRamps(rampText& light, rampText& dark)
{
    std::reverse(light.begin(), light.end());
    std::reverse(dark.begin(), dark.end());
    std::swap(light, dark);
}

// A ramp and where it came from, for messages.
struct chosenRamp {
    wxString text;
    wxString source;
};

// A line break would break the art's lines, and ESC or BEL would be obeyed by
// the terminal that shows the art.
bool freeOfControlCharacters(const chosenRamp& ramp)
{
    const std::optional<std::string> control = firstControlCharacterName(utf8Of(ramp.text));
    if (!control)
        return true;
    wxLogError(_("%s holds a control character (%s); a ramp can't hold one."), ramp.source, *control);
    return false;
}

// Ramps: --light/--dark, else the gradient file or preset, else config.ini in
// the working folder, else the built-in ones; an empty ramp falls back like an
// empty field in the dialog. config.ini is read only when a ramp is left to it.
bool chooseRamps(wxCmdLineParser& parser, commandRequest& request)
{
    chosenRamp light, dark;
    wxString gradient;
    if (parser.Found("gradient", &gradient)) {
        const std::optional<wxString> path = gradientFileOf(gradient);
        if (!path || !readGradientFile(*path, light.text, dark.text))
            return false;
        light.source = wxString::Format(_("The light ramp of '%s'"), readableName(*path));
        dark.source = wxString::Format(_("The dark ramp of '%s'"), readableName(*path));
    }
    for (auto [name, ramp] : {std::pair{"light", &light}, std::pair{"dark", &dark}})
        if (wxString given; parser.Found(name, &given)) {
            ramp->text = given;
            ramp->source = wxString::Format("--%s", name);
        }
    if (light.text.empty() || dark.text.empty()) {
        appSettings settings;
        settings.load(settingsFileName);
        if (light.text.empty())
            light = {settings.lightGradient(), wxString::Format(_("LightGradient in '%s'"), settingsFileName)};
        if (dark.text.empty())
            dark = {settings.darkGradient(), wxString::Format(_("DarkGradient in '%s'"), settingsFileName)};
    }
    if (!freeOfControlCharacters(light) || !freeOfControlCharacters(dark))
        return false;
    request.light = splitRamp(utf8Of(light.text));
    request.dark = splitRamp(utf8Of(dark.text));
    for (const auto& [name, ramp] : {std::pair{"light", &request.light}, std::pair{"dark", &request.dark}})
        if (ramp->size() > maxRampCharacters) {
            wxLogError(_("The %s ramp has %zu characters; a ramp has at most %zu, as in the dialog."), name,
                       ramp->size(), maxRampCharacters);
            return false;
        }
    return true;
}

// The background the art is for: given by --page or --invert, else for the
// ramps as given when a ramp option chose them, else the terminal's to ask.
bool readPage(wxCmdLineParser& parser, pageChoice& page)
{
    wxString text;
    page = pageChoice::ask;
    // TRANSLATORS: the values are typed as they are; only the words between them are translated.
    if (parser.Found("page", &text) && !readNamed(text, "page", _("dark, light or auto"), pageNames, page))
        return false;
    if (parser.Found("invert")) {
        if (page == pageChoice::light) {
            wxLogError(_("--invert turns the ramps around for a dark page; it contradicts --page=light."));
            return false;
        }
        page = pageChoice::dark;
    }
    if (page == pageChoice::ask && (parser.Found("light") || parser.Found("dark") || parser.Found("gradient")))
        page = pageChoice::light;
    return true;
}

// --columns: the width in characters whose lines fit that many columns.
bool readColumns(wxCmdLineParser& parser, int cellWidth, commandRequest& request)
{
    long columns = 0;
    if (!parser.Found("columns"))
        return true;
    if (!readOption(parser, "columns", 1, 1'000'000'000, columns))
        return false;
    if (parser.Found("width")) {
        wxLogError(_("--columns and --width both set the width; give one of them."));
        return false;
    }
    request.width = charactersWithin(columns, cellWidth);
    if (*request.width < 1) {
        wxLogError(_("--columns=%ld is narrower than one character of these ramps, which takes %d columns."), columns,
                   2 * cellWidth);
        return false;
    }
    return true;
}

// A cutoff given on the command line, if any.
bool readCutoff(wxCmdLineParser& parser, const char* name, std::optional<int>& cutoff)
{
    long value = 0;
    if (!parser.Found(name))
        return true;
    if (!readOption(parser, name, 0, 256, value))
        return false;
    cutoff = int(value);
    return true;
}

// The cutoffs given, and with --auto-levels, whether the others can be found
// around them for any picture.
bool readCutoffs(wxCmdLineParser& parser, commandRequest& request)
{
    givenCutoffs given;
    if (!readCutoff(parser, "lower", given.lower) || !readCutoff(parser, "median", given.median) ||
        !readCutoff(parser, "upper", given.upper))
        return false;
    if (parser.Found("auto-levels")) {
        if (!levelsFromHistogram(intensityHistogram{}, given)) {
            wxLogError(_("The cutoffs given leave no room for the others: lower < median < upper must hold within "
                       "0 to 256."));
            return false;
        }
        request.autoLevels = given;
        return true;
    }
    const cutoffSet usual;
    const int lower = given.lower.value_or(usual.lower), median = given.median.value_or(usual.median),
              upper = given.upper.value_or(usual.upper);
    if (!(lower < median && median < upper)) {
        wxLogError(_("The cutoffs must rise: lower %d < median %d < upper %d does not hold."), lower, median, upper);
        return false;
    }
    request.cutoffs = cutoffSet{lower, median, upper};
    return true;
}

// The processors this machine has: the pictures converted at once unless
// --jobs says.
long processorCount()
{
    if (const unsigned counted = std::thread::hardware_concurrency(); counted > 0)
        return std::min<long>(counted, maxJobs);
    return std::clamp(sysconf(_SC_NPROCESSORS_ONLN), 1L, maxJobs);
}

// "#rrggbb", or a name of a plain colour.
std::optional<backgroundColour> colourNamed(const wxString& text)
{
    const std::pair<const char*, backgroundColour> named[] = {
        {"black", {0, 0, 0}}, {"white", {255, 255, 255}}, {"grey", {128, 128, 128}}, {"gray", {128, 128, 128}}};
    for (const auto& [name, colour] : named)
        if (text.IsSameAs(name, false))
            return colour;
    unsigned long value = 0;
    if (text.length() != 7 || !text.StartsWith("#") || text.find_first_not_of("0123456789abcdefABCDEF", 1) !=
                                                          wxString::npos || !text.Mid(1).ToULong(&value, 16))
        return std::nullopt;
    return backgroundColour{std::uint8_t(value >> 16), std::uint8_t(value >> 8 & 0xFF), std::uint8_t(value & 0xFF)};
}

bool readBackground(wxCmdLineParser& parser, commandRequest& request)
{
    wxString text;
    if (!parser.Found("background", &text))
        return true;
    request.background = colourNamed(text);
    if (!request.background)
        wxLogError("--background is white, black, grey or #rrggbb, not '%s'.", readableName(text));
    return request.background.has_value();
}

// Of `wanted` pictures at once, as many as the memory available holds
// decoders for, said once when fewer; each decoder's share goes in the
// request.
std::size_t workersThatFit(std::size_t wanted, commandRequest& request)
{
    const std::optional<std::uint64_t> available = availableMemory();
    const decoderBudget budget = budgetFor(long(wanted), request.maxPixels, available);
    request.decoderMemory = budget.memoryBytes;
    if (std::size_t(budget.jobs) < wanted)
        wxLogWarning(_("%zu pictures at once would need more memory than the %.1f GiB available; converting %ld at "
                       "once."),
                     wanted, double(*available) / double(std::uint64_t(1) << 30), budget.jobs);
    return std::size_t(budget.jobs);
}

bool readRequest(wxCmdLineParser& parser, commandRequest& request)
{
    parser.Found("output", &request.output);
    if (!readFormat(parser, request) || !readColours(parser, request) || !readSize(parser, "width", request.width) ||
        !readSize(parser, "height", request.height) || !readCutoffs(parser, request) ||
        !readBackground(parser, request))
        return false;
    long maxPixels = long(request.maxPixels);
    if (!readOption(parser, "max-pixels", 1, 1L << 40, maxPixels))
        return false;
    request.maxPixels = std::uint64_t(maxPixels);
    if (parser.Found("frame")) {
        request.frame = 1;
        if (!readOption(parser, "frame", 1, 1L << 31, *request.frame))
            return false;
    }
    request.jobs = processorCount();
    if (!readOption(parser, "jobs", 1, maxJobs, request.jobs))
        return false;
    return chooseRamps(parser, request) &&
           readColumns(parser, cellColumns(request.light, request.dark), request);
}

// The area the art fits when no size is given, in cells: the terminal's, else
// the one COLUMNS and LINES describe, else none (the dialog's size).
std::optional<terminalArea> areaToFit(const std::optional<terminalArea>& screen, int cellWidth)
{
    const std::optional<terminalArea> area =
        screen ? screen : areaOfVariables(std::getenv("COLUMNS"), std::getenv("LINES"));
    if (!area)
        return std::nullopt;
    return inCells(*area, cellWidth);
}

// Into a folder, each picture keeps its name with the format's extension.
wxString outputPathFor(const wxString& input, const commandRequest& request, bool intoFolder)
{
    if (!intoFolder)
        return request.output;
    wxFileName name(input == standardStream ? standardInputFile : input);
    name.SetPath(request.output);
    name.SetExt(extensionOf(request.format));
    return name.GetFullPath();
}

class plainStderrLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        std::fputs(logLine(level, message).c_str(), stderr);
    }
};

std::vector<pictureJob> jobsOf(const wxArrayString& inputs, const commandRequest& request, bool intoFolder,
                               const destination& to)
{
    std::vector<pictureJob> jobs;
    for (const wxString& input : inputs) {
        pictureJob job{input, input, input == standardStream, to};
        job.to.output = outputPathFor(input, request, intoFolder);
        jobs.push_back(job);
    }
    return jobs;
}

// The command line as text, each argument's bytes kept exactly (see
// useByteExactFileNames), whatever the locale.
std::vector<wxString> argumentsOf(int argc, char** argv)
{
    std::vector<wxString> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argumentText(argv[i]));
    return arguments;
}

// Two pictures that would be written to the same file: the run stops before
// writing anything.
bool outputsCollide(const wxArrayString& inputs, const commandRequest& request, bool intoFolder)
{
    std::map<std::string, wxString> firstInputOf;
    for (const wxString& input : inputs) {
        const wxString output = outputPathFor(input, request, intoFolder);
        const auto [at, isNew] = firstInputOf.emplace(fileNameBytes(output), input);
        if (!isNew) {
            wxLogError(_("'%s' and '%s' would both be written to '%s'; nothing was converted."),
                       readableName(shownNameOf(at->second)), readableName(shownNameOf(input)),
                       readableName(output));
            return true;
        }
    }
    return false;
}

// An output that is one of the pictures (by name, through a link, a hard
// link, or as a name inside the output folder) would destroy it, and in a
// batch one picture's output could become another's input: the run stops
// before anything is written.
bool outputOverwritesInput(const wxArrayString& inputs, const commandRequest& request, bool intoFolder)
{
    std::vector<std::pair<wxString, fileIdentity>> pictures;
    for (const wxString& input : inputs)
        if (input != standardStream)
            pictures.emplace_back(input, identityOf(input));
    for (const wxString& input : inputs) {
        const wxString output = outputPathFor(input, request, intoFolder);
        if (output == standardStream)
            continue;
        const fileIdentity written = identityOf(output);
        for (const auto& [picture, identity] : pictures)
            if (isSameFile(written, identity)) {
                wxLogError(_("The output '%s' would overwrite the picture '%s'; nothing was converted."),
                           readableName(output), readableName(picture));
                return true;
            }
    }
    return false;
}

// Standard input holds one picture, and a terminal holds none.
bool standardInputUsable(const wxArrayString& inputs)
{
    const auto uses = std::count(inputs.begin(), inputs.end(), standardStream);
    if (uses > 1) {
        wxLogError(_("Standard input holds one picture; '-' is given %ld times."), long(uses));
        return false;
    }
    if (uses == 1 && isatty(STDIN_FILENO)) {
        wxLogError(_("Standard input is a terminal; send a picture into it, as in: tessarine-convert - < photo.jpg"));
        return false;
    }
    return true;
}

// A line of each preset's art of a left-to-right ramp from black to white.
std::string sampleLine(rampText light, rampText dark, bool inverted)
{
    constexpr int cells = 48;
    std::vector<unsigned char> pixels;
    for (int x = 0; x < cells; ++x)
        pixels.insert(pixels.end(), 3, static_cast<unsigned char>(x * 255 / (cells - 1)));
    if (inverted)
        invertRamps(light, dark);
    cutoffSet cutoffs;
    stringSink line;
    // A string takes every byte: the writer cannot fail here.
    (void)writeTextArt(pixelGrid{cells, 1, pixels.data()}, cells, 1, cutoffs, light, dark, line);
    return line.bytes.substr(0, line.bytes.find("\r\n"));
}

int listGradients(bool inverted)
{
    const std::vector<gradientPreset> presets = listGradientPresets();
    if (presets.empty()) {
        wxString folders;
        for (const std::string& folder : gradientFolders()) {
            // TRANSLATORS: a name in quotes, as in the other messages.
            const wxString quoted = wxString::Format(_("'%s'"), readableName(argumentText(folder.c_str())));
            folders += (folders.empty() ? "" : ", ") + quoted;
        }
        wxLogError(_("No gradient presets were found in %s."), folders);
        return exitSomeFailed;
    }
    std::size_t widest = 0;
    for (const gradientPreset& preset : presets)
        widest = std::max(widest, preset.name.length());
    bool allRead = true;
    for (const gradientPreset& preset : presets) {
        wxString light, dark;
        const wxString shownPath = readableName(preset.path);
        if (!readGradientFile(preset.path, light, dark) ||
            !freeOfControlCharacters({light, wxString::Format(_("The light ramp of '%s'"), shownPath)}) ||
            !freeOfControlCharacters({dark, wxString::Format(_("The dark ramp of '%s'"), shownPath)})) {
            allRead = false;
            continue;
        }
        const std::string sample = sampleLine(splitRamp(utf8Of(light)), splitRamp(utf8Of(dark)), inverted);
        std::printf("%-*s  %s\n", int(widest), utf8Of(readableName(preset.name)).c_str(), sample.c_str());
    }
    return allRead ? exitOk : exitSomeFailed;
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

// The parser's verdict as an exit code, or nothing to go on; help goes to
// standard output, where it can be paged.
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

int run(int argc, char** argv)
{
    const std::vector<wxString> arguments = argumentsOf(argc, argv);
    std::vector<const wxChar*> texts;
    for (const wxString& argument : arguments)
        texts.push_back(argument.wc_str());
    texts.push_back(nullptr);
    wxCmdLineParser parser(argc, const_cast<wxChar**>(texts.data()));
    describeOptions(parser);
    if (const std::optional<int> finished = parseCommandLine(parser))
        return *finished;
    if (parser.Found("version")) {
        std::puts(versionText);
        std::puts(describeDecoderConfinement().utf8_str());
        return exitOk;
    }
    pageChoice page;
    if (!readPage(parser, page))
        return exitUsage;
    if (parser.Found("list-gradients"))
        return listGradients(page == pageChoice::dark);
    wxArrayString inputs;
    for (std::size_t i = 0; i < parser.GetParamCount(); ++i)
        inputs.push_back(parser.GetParam(i));
    if (inputs.empty()) {
        wxLogError(_("No picture given; --help shows how to use the converter."));
        return exitUsage;
    }
    commandRequest request;
    if (!readRequest(parser, request) || !standardInputUsable(inputs))
        return exitUsage;

    const bool several = inputs.size() > 1;
    const bool toStandardOutput = request.output == standardStream;
    if (several && !toStandardOutput && !wxFileName::DirExists(request.output)) {
        wxLogError(_("'%s' is not a folder; several pictures go into a folder or to standard output."),
                   readableName(request.output));
        return exitUsage;
    }
    const bool intoFolder = !toStandardOutput && (several || namesFolder(request.output));
    if ((intoFolder && outputsCollide(inputs, request, intoFolder)) ||
        outputOverwritesInput(inputs, request, intoFolder))
        return exitUsage;
    const std::optional<terminalArea> screen = toStandardOutput ? terminalBehind(STDOUT_FILENO) : std::nullopt;
    backgroundQuery question(STDIN_FILENO, STDOUT_FILENO);
    if (page == pageChoice::ask && screen && request.format != outputFormat::html &&
        sameTerminal(STDIN_FILENO, STDOUT_FILENO))
        page = question.ask() == backgroundShade::dark ? pageChoice::dark : pageChoice::light;
    if (page == pageChoice::dark)
        invertRamps(request.light, request.dark);
    destination to;
    to.terminal = areaToFit(screen, cellColumns(request.light, request.dark));
    to.header = several && toStandardOutput;
    std::vector<pictureJob> jobs = jobsOf(inputs, request, intoFolder, to);
    const bool progress = several && intoFolder && isatty(STDERR_FILENO);
    const std::size_t workers = workersThatFit(std::min(std::size_t(request.jobs), inputs.size()), request);
    const int failures = workers > 1 ? convertAtOnce(jobs, request, progress, workers)
                                     : convertInOrder(std::move(jobs), request, progress);
    question.swallowLateAnswer();
    return failures == 0 ? exitOk : exitSomeFailed;
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer toolkit; // the arguments are converted below, byte for byte
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "tessarine-convert: the toolkit could not start\n");
        return exitUsage;
    }
    useByteExactFileNames();
    loadTranslations(); // the messages only: the output's numbers never depend on the language
    delete wxLog::SetActiveTarget(new plainStderrLog);
    return run(argc, argv);
}
