// tessarine-convert: the dialog's conversions on the command line, for one
// picture or many, with the same rules and byte-identical output; on a
// terminal the art fits the screen, and it can come in colour.

#include "app/translations.h"
#include "convertBatch.h"
#include "convertJob.h"
#include "core/gradientFile.h"
#include "core/outputSize.h"
#include "core/textArt.h"
#include "fileAccess.h"
#include "gradientPresets.h"
#include "imageOps.h"
#include "pixelLoader.h"
#include "temporaryPictureCopy.h"
#include "terminalSize.h"
#include "textBytes.h"
#include "version.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>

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

// The text --version prints; puts in run adds the line end.
const char* const versionText = "tessarine-convert " TESSARINE_VERSION;

// Process statuses: 0 when every picture converted or an informational option finished, 1 when a
// picture or preset failed, 2 when the command line is refused before anything is converted.
enum exitCode { exitOk = 0, exitSomeFailed = 1, exitUsage = 2 };

// Far more than any machine has processors; more would only exhaust the
// system's processes and memory with decoders.
constexpr long maxJobs = 256;

// Names --format accepts, compared without regard to case by valueNamed, so "HTML" selects html.
const std::pair<const char*, outputFormat> formatNames[] = {
    {"text", outputFormat::text}, {"ansi", outputFormat::ansi}, {"html", outputFormat::html}};
// Extensions that choose the format when --format is absent; both spellings lead to html, and
// readFormat treats any extension not listed as text.
const std::pair<const char*, outputFormat> formatOfExtension[] = {
    {"txt", outputFormat::text}, {"ans", outputFormat::ansi}, {"html", outputFormat::html}, {"htm", outputFormat::html}};
// --colors values; "truecolor" and "24bit" give the same depth, the two COLORTERM values
// terminalColours also accepts.
const std::pair<const char*, colourDepth> colourNames[] = {
    {"16", colourDepth::basic16}, {"256", colourDepth::palette256}, {"truecolor", colourDepth::trueColour},
    {"24bit", colourDepth::trueColour}};

// The examples keep their commands as they are in every language; only the
// descriptions are translated.
const char* const examples = wxTRANSLATE(R"(
Examples:
  tessarine-convert photo.jpg                      fit the terminal
  tessarine-convert --invert photo.jpg             light on a dark terminal
  tessarine-convert --format=ansi photo.jpg        in the picture's colours
  tessarine-convert -w 100 photo.jpg > photo.txt   100 characters wide (60 when no size is given)
  tessarine-convert -H 20 photo.jpg                20 lines, width from the proportions
  tessarine-convert -o page.html photo.jpg         an HTML page (the format follows .txt, .ans, .html)
  tessarine-convert --gradient=blocks photo.jpg    a preset ramp (see --list-gradients)
  cat photo.jpg | tessarine-convert -              the picture from a pipe
  tessarine-convert -o art/ *.png                  many pictures into a folder
  tessarine-convert -j 1 -o art/ *.png             the same, one picture at a time
)");

// The toolkit's own words in --help: its catalogue is seldom installed, so
// ours carries them.
[[maybe_unused]] const char* const toolkitUsage = wxTRANSLATE("Usage: %s");

// Declares every option; it must run before Parse, since parseCommandLine, run and readRequest
// look options up by the names given here. The help texts are translated as they are registered,
// so main loads the translations before run.
void describeOptions(wxCmdLineParser& parser)
{
    parser.SetLogo(_("Converts pictures into text art: plain text, text in terminal colours, or an HTML page of "
                   "coloured asterisks."));
    // With wxCMD_LINE_OPTION_HELP, Parse returns -1 for this switch, which parseCommandLine turns
    // into printing the usage and exitOk.
    parser.AddSwitch("h", "help", _("show this help and exit"), wxCMD_LINE_OPTION_HELP);
    parser.AddSwitch("V", "version", _("show the version and exit"));
    parser.AddOption("f", "format",
                     _("output format: text, ansi (text in terminal colours) or html; default: from the output "
                     "file's extension (.txt, .ans, .html), else text"));
    parser.AddOption("", "colors", _("colours of ansi: 16, 256 or truecolor (default: from COLORTERM and TERM)"));
    parser.AddOption("w", "width",
                     _("width in characters, each taking two cells of a line (default: to standard output on a "
                     "terminal, the terminal's width; else 60, or from --height)"));
    parser.AddOption("H", "height",
                     _("height in lines (default: from the picture's proportions, as the dialog does, and on a "
                     "terminal within its height)"));
    parser.AddOption("", "lower", _("lower intensity cutoff (default 0)"));
    parser.AddOption("", "median", _("median intensity (default 100)"));
    parser.AddOption("", "upper", _("upper intensity cutoff (default 256)"));
    parser.AddOption("", "light", _("light ramp, darkest character first"));
    parser.AddOption("", "dark", _("dark ramp, darkest character first"));
    parser.AddOption("g", "gradient", _("gradient file with both ramps, or the name of a preset"));
    parser.AddSwitch("i", "invert", _("turn the ramps around, for art on a dark background"));
    parser.AddSwitch("", "list-gradients", _("list the preset ramps with a sample of each and exit"));
    parser.AddOption("", "max-pixels",
                     _("refuse pictures of more pixels than this (default 268435456, 16384 x 16384; the dialog "
                     "takes its limit from MaxPixels in config.ini)"));
    parser.AddOption("o", "output",
                     _("output file, folder or - for standard output (default); into a folder each picture keeps its "
                     "name with .txt, .ans or .html, and two pictures that would share an output name stop the run "
                     "before anything is written"));
    parser.AddOption("j", "jobs",
                     _("pictures converted at once, each by its own decoder (default: the number of processors); "
                     "output and messages still come in the order of the pictures"));
    // Optional and repeatable, so a command with no picture passes Parse; run reports that case
    // itself.
    parser.AddParam(_("picture (- reads standard input)"), wxCMD_LINE_VAL_STRING,
                    wxCMD_LINE_PARAM_MULTIPLE | wxCMD_LINE_PARAM_OPTIONAL);
    parser.AddUsageText(wxGetTranslation(examples));
    // Only '-' starts an option, so a picture path beginning with '/' is never read as one.
    parser.SetSwitchChars("-");
}

// A whole number given on the command line: the whole text must be one.
bool readOption(wxCmdLineParser& parser, const char* name, long low, long high, long& value)
{
    // An absent option leaves `value` untouched and counts as success, so callers put the default
    // into `value` first.
    wxString text;
    if (!parser.Found(name, &text))
        return true;
    long number;
    // ToCLong takes the whole text, so "60px" is refused; both bounds are inclusive: with 0 and
    // 256, "256" passes and "257" does not.
    if (!text.ToCLong(&number) || number < low || number > high) {
        wxLogError(_("--%s needs a whole number from %ld to %ld, not '%s'."), name, low, high, text);
        return false;
    }
    value = number;
    return true;
}

// Leaves `size` empty when the option is absent, so later code can tell "not given" from a given
// 0.
bool readSize(wxCmdLineParser& parser, const char* name, std::optional<long>& size)
{
    long value = 0;
    if (!parser.Found(name))
        return true;
    if (!readOption(parser, name, 0, 1'000'000'000, value))
        return false;
    size = value;
    return true;
}

// One of a few names given on the command line, in any case.
template <typename value, std::size_t count>
std::optional<value> valueNamed(const wxString& text, const std::pair<const char*, value> (&names)[count])
{
    // First match in table order wins; the comparison ignores case.
    for (const auto& [name, meaning] : names)
        if (text.IsSameAs(name, false))
            return meaning;
    return std::nullopt;
}

// What COLORTERM and TERM say the terminal shows.
colourDepth terminalColours()
{
    // COLORTERM is asked first and a true-colour value there wins over TERM. With COLORTERM unset:
    // TERM=xterm-direct gives trueColour, TERM=xterm-256color gives palette256, and an unset TERM
    // becomes the empty string and ends at basic16.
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
bool readNamed(const wxString& text, const char* option, const char* choices,
               const std::pair<const char*, value> (&names)[count], value& chosen)
{
    // On a miss, `chosen` keeps its value and the message lists the accepted words.
    const std::optional<value> named = valueNamed(text, names);
    if (!named) {
        wxLogError(_("--%s is %s, not '%s'."), option, choices, text);
        return false;
    }
    chosen = *named;
    return true;
}

// Without --colors the depth comes from the environment whatever the format, so it is set even
// when no colour is written.
bool readColours(wxCmdLineParser& parser, commandRequest& request)
{
    wxString text;
    if (!parser.Found("colors", &text)) {
        request.colours = terminalColours();
        return true;
    }
    return readNamed(text, "colors", "16, 256 or truecolor", colourNames, request.colours);
}

// Whether the output names a folder: one that exists, or a name ending in '/'.
bool namesFolder(const wxString& output)
{
    // A name ending in '/' counts as a folder before it exists; "-" never does. "art/" is a
    // folder, "art" only if such a folder exists.
    return output != standardStream && (output.EndsWith("/") || wxFileName::DirExists(output));
}

// --format, else the output file's extension, else text.
bool readFormat(wxCmdLineParser& parser, commandRequest& request)
{
    // Needs request.output already read (readRequest does that first). An explicit --format wins
    // over the extension; for standard output or a folder, request.format keeps its initial value.
    wxString text;
    if (parser.Found("format", &text))
        return readNamed(text, "format", "text, ansi or html", formatNames, request.format);
    if (request.output == standardStream || namesFolder(request.output))
        return true;
    // Extensions compare without case: "page.HTM" gives html, "page.md" or a name with no
    // extension gives text.
    request.format = valueNamed(wxFileName(request.output).GetExt(), formatOfExtension).value_or(outputFormat::text);
    return true;
}

// The extension given to each picture written into a folder; text, and any value not listed, get
// "txt".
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
    // lstat does not follow a symbolic link, so a dangling link still counts as a file; anything
    // containing '/' is also a file. Only a bare name with nothing of that name in the working
    // folder is looked up as a preset.
    struct stat info;
    if (lstat(fileNameBytes(given).c_str(), &info) == 0 || given.Contains("/"))
        return given; // reading it says what is wrong with it
    // An empty result means no preset has that name; otherwise the result is read as the gradient
    // file.
    const wxString preset = findGradientPreset(given);
    if (!preset.empty())
        return preset;
    wxLogError(_("'%s' is neither a gradient file nor a preset; --list-gradients shows the presets."),
               readableName(given));
    return std::nullopt;
}

// Returns false only when readWholeFile fails, leaving both ramps untouched; on success both are
// replaced by what parseGradientFile made of the bytes.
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
    // Light "ab" and dark "cd" become light "dc" and dark "ba".
    std::reverse(light.begin(), light.end());
    std::reverse(dark.begin(), dark.end());
    std::swap(light, dark);
}

// Ramps: --light/--dark, else the gradient file or preset, else config.ini in
// the working folder, else the built-in ones; an empty ramp falls back like an
// empty field in the dialog. config.ini is read only when a ramp is left to it.
bool chooseRamps(wxCmdLineParser& parser, commandRequest& request)
{
    // The gradient file fills both ramps first; --light and --dark then replace either one on its
    // own, since Found writes the string only when the option is present.
    wxString light, dark;
    wxString gradient;
    if (parser.Found("gradient", &gradient)) {
        const std::optional<wxString> path = gradientFileOf(gradient);
        if (!path || !readGradientFile(*path, light, dark))
            return false;
    }
    parser.Found("light", &light);
    parser.Found("dark", &dark);
    // Settings are loaded only if a ramp is still empty after the command line, so a full command
    // line never touches config.ini.
    if (light.empty() || dark.empty()) {
        appSettings settings;
        settings.load(settingsFileName);
        if (light.empty())
            light = settings.lightGradient();
        if (dark.empty())
            dark = settings.darkGradient();
    }
    // Split after every fallback, so the length limit below also applies to ramps taken from a
    // preset or config.ini.
    request.light = splitRamp(utf8Of(light));
    request.dark = splitRamp(utf8Of(dark));
    for (const auto& [name, ramp] : {std::pair{"light", &request.light}, std::pair{"dark", &request.dark}})
        if (ramp->size() > maxRampCharacters) {
            wxLogError(_("The %s ramp has %zu characters; a ramp has at most %zu, as in the dialog."), name,
                       ramp->size(), maxRampCharacters);
            return false;
        }
    // Inversion comes last, after the length check, so it turns around ramps from any source.
    if (parser.Found("invert"))
        invertRamps(request.light, request.dark);
    return true;
}

// The processors this machine has: the pictures converted at once unless
// --jobs says.
long processorCount()
{
    // hardware_concurrency answers 0 when it cannot tell; sysconf can answer -1, which the clamp
    // raises to 1. A reported 512 becomes 256.
    if (const unsigned counted = std::thread::hardware_concurrency(); counted > 0)
        return std::min<long>(counted, maxJobs);
    return std::clamp(sysconf(_SC_NPROCESSORS_ONLN), 1L, maxJobs);
}

// The readers run in order and stop at the first bad option, so one message is shown. The cutoffs
// are read into longs starting from the request's defaults and checked together only once all
// three are read.
bool readRequest(wxCmdLineParser& parser, commandRequest& request)
{
    parser.Found("output", &request.output);
    long lower = request.cutoffs.lower, median = request.cutoffs.median, upper = request.cutoffs.upper;
    if (!readFormat(parser, request) || !readColours(parser, request) || !readSize(parser, "width", request.width) ||
        !readSize(parser, "height", request.height) || !readOption(parser, "lower", 0, 256, lower) ||
        !readOption(parser, "median", 0, 256, median) || !readOption(parser, "upper", 0, 256, upper))
        return false;
    // --max-pixels runs from 1 to 2^40; the default goes through a long and back unchanged.
    long maxPixels = long(request.maxPixels);
    if (!readOption(parser, "max-pixels", 1, 1L << 40, maxPixels))
        return false;
    request.maxPixels = std::uint64_t(maxPixels);
    // The processor count is the default, and --jobs, if present, replaces it.
    request.jobs = processorCount();
    if (!readOption(parser, "jobs", 1, maxJobs, request.jobs))
        return false;
    // Strict order: equal values are refused, and --lower 120 alone fails against the default
    // median of 100.
    if (!(lower < median && median < upper)) {
        wxLogError(_("The cutoffs must rise: lower %ld < median %ld < upper %ld does not hold."), lower, median, upper);
        return false;
    }
    request.cutoffs = cutoffSet{int(lower), int(median), int(upper)};
    return chooseRamps(parser, request);
}

// Into a folder, each picture keeps its name with the format's extension.
wxString outputPathFor(const wxString& input, const commandRequest& request, bool intoFolder)
{
    // Outside a folder every picture gets the same output path. Into a folder, the folder and
    // extension replace the input's: "shots/photo.jpg" with -o art/ and ansi gives
    // "art/photo.ans"; standard input takes standardInputFile's name.
    if (!intoFolder)
        return request.output;
    wxFileName name(input == standardStream ? standardInputFile : input);
    name.SetPath(request.output);
    name.SetExt(extensionOf(request.format));
    return name.GetFullPath();
}

// Sends each message to standard error as the single line logLine makes of its level and text; the
// record's source details are ignored.
class plainStderrLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        std::fputs(logLine(level, message).c_str(), stderr);
    }
};

// One job per picture, in command-line order; each starts from a copy of `to` and gets its own
// output path.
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
    // argv[0] is included, as wxCmdLineParser expects it.
    std::vector<wxString> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argumentText(argv[i]));
    return arguments;
}

// Two pictures that would be written to the same file: the run stops before
// writing anything.
bool outputsCollide(const wxArrayString& inputs, const commandRequest& request, bool intoFolder)
{
    // Paths are compared by their file-name bytes. Into art/ as text, "a/photo.jpg" and
    // "b/photo.png" both become "art/photo.txt"; the message names the first picture that claimed
    // the path.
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

// Standard input holds one picture, and a terminal holds none.
bool standardInputUsable(const wxArrayString& inputs)
{
    // Each "-" given is counted; one stream holds only one picture.
    const auto uses = std::count(inputs.begin(), inputs.end(), standardStream);
    if (uses > 1) {
        wxLogError(_("Standard input holds one picture; '-' is given %ld times."), long(uses));
        return false;
    }
    // Refused so the run does not wait for typing that can never form a picture.
    if (uses == 1 && isatty(STDIN_FILENO)) {
        wxLogError(_("Standard input is a terminal; send a picture into it, as in: tessarine-convert - < photo.jpg"));
        return false;
    }
    return true;
}

// A line of each preset's art of a left-to-right ramp from black to white.
std::string sampleLine(rampText light, rampText dark, bool inverted)
{
    // 48 grey pixels rising by x*255/47: x=0 gives 0, x=24 gives 130, x=47 gives 255; each value
    // is pushed three times for red, green and blue.
    constexpr int cells = 48;
    std::vector<unsigned char> pixels;
    for (int x = 0; x < cells; ++x)
        pixels.insert(pixels.end(), 3, static_cast<unsigned char>(x * 255 / (cells - 1)));
    if (inverted)
        invertRamps(light, dark);
    // Default cutoffs, so the samples ignore --lower, --median and --upper.
    cutoffSet cutoffs;
    stringSink line;
    writeTextArt(pixelGrid{cells, 1, pixels.data()}, cells, 1, cutoffs, light, dark, line);
    // Keeps the art's only row, cut at its CR LF line end.
    return line.bytes.substr(0, line.bytes.find("\r\n"));
}

// Lists every preset it can read and skips the rest; no presets at all, or any unreadable one,
// gives exitSomeFailed.
int listGradients(bool inverted)
{
    const std::vector<gradientPreset> presets = listGradientPresets();
    if (presets.empty()) {
        wxString folders;
        // Builds a quoted, comma-separated list: 'a', 'b'.
        for (const std::string& folder : gradientFolders())
            folders += (folders.empty() ? "'" : ", '") + readableName(argumentText(folder.c_str())) + "'";
        wxLogError(_("No gradient presets were found in %s."), folders);
        return exitSomeFailed;
    }
    std::size_t widest = 0;
    // Names are padded to the longest so the samples start in one column.
    for (const gradientPreset& preset : presets)
        widest = std::max(widest, preset.name.length());
    bool allRead = true;
    for (const gradientPreset& preset : presets) {
        wxString light, dark;
        if (!readGradientFile(preset.path, light, dark)) {
            allRead = false;
            continue;
        }
        const std::string sample = sampleLine(splitRamp(utf8Of(light)), splitRamp(utf8Of(dark)), inverted);
        std::printf("%-*s  %s\n", int(widest), utf8Of(readableName(preset.name)).c_str(), sample.c_str());
    }
    return allRead ? exitOk : exitSomeFailed;
}

// The parser's verdict as an exit code, or nothing to go on; help goes to
// standard output, where it can be paged.
std::optional<int> parseCommandLine(wxCmdLineParser& parser)
{
    // Parse(false) does not print the usage on an error; -1 means help was asked for, 0 success,
    // anything else a bad command line.
    switch (parser.Parse(false)) {
    case -1:
        std::fputs(utf8Of(parser.GetUsageString()).c_str(), stdout);
        return exitOk;
    case 0:
        return std::nullopt;
    default:
        wxLogError(_("--help shows how to use the converter."));
        return exitUsage;
    }
}

// `texts` holds pointers into the strings of `arguments`, so those must stay alive and unchanged
// while the parser reads them; the nullptr ends the list as argv's does.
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
    // --version and --list-gradients are answered before pictures are demanded or other options
    // are checked.
    if (parser.Found("version")) {
        std::puts(versionText);
        return exitOk;
    }
    if (parser.Found("list-gradients"))
        return listGradients(parser.Found("invert"));
    wxArrayString inputs;
    for (std::size_t i = 0; i < parser.GetParamCount(); ++i)
        inputs.push_back(parser.GetParam(i));
    if (inputs.empty()) {
        wxLogError(_("No picture given; --help shows how to use the converter."));
        return exitUsage;
    }
    commandRequest request;
    // Options are checked before standard input, so a bad option is reported even when "-" is also
    // misused.
    if (!readRequest(parser, request) || !standardInputUsable(inputs))
        return exitUsage;

    const bool several = inputs.size() > 1;
    const bool toStandardOutput = request.output == standardStream;
    // Several files need a folder that already exists; "art/" that does not exist is refused here,
    // though a single picture may name it.
    if (several && !toStandardOutput && !wxFileName::DirExists(request.output)) {
        wxLogError(_("'%s' is not a folder; several pictures go into a folder or to standard output."),
                   readableName(request.output));
        return exitUsage;
    }
    // One picture with -o art/ goes into the folder; with -o out.txt it is written to out.txt.
    const bool intoFolder = !toStandardOutput && (several || namesFolder(request.output));
    if (intoFolder && outputsCollide(inputs, request, intoFolder))
        return exitUsage;
    destination to;
    // Terminal measurements are taken only for standard output; files never fit a screen.
    to.terminal = toStandardOutput ? terminalBehind(STDOUT_FILENO) : std::nullopt;
    // Headers separate pictures only when several share standard output.
    to.header = several && toStandardOutput;
    std::vector<pictureJob> jobs = jobsOf(inputs, request, intoFolder, to);
    // Progress shows only for several pictures into a folder with standard error on a terminal,
    // where it cannot mix with the art.
    const bool progress = several && intoFolder && isatty(STDERR_FILENO);
    // Capped by the number of pictures: -j 8 with 3 pictures uses 3, and a single worker converts
    // in order.
    const std::size_t workers = std::min(std::size_t(request.jobs), inputs.size());
    const int failures = workers > 1 ? convertAtOnce(jobs, request, progress, workers)
                                     : convertInOrder(std::move(jobs), request, progress);
    return failures == 0 ? exitOk : exitSomeFailed;
}

} // namespace

int main(int argc, char** argv)
{
    // Lives until main returns, so the toolkit stays up for the whole run.
    wxInitializer toolkit; // the arguments are converted below, byte for byte
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "tessarine-convert: the toolkit could not start\n");
        return exitUsage;
    }
    // Runs before run converts the arguments, so their bytes are kept as given.
    useByteExactFileNames();
    loadTranslations(); // the messages only: the output's numbers never depend on the language
    // SetActiveTarget returns the previous target, deleted here; the new one stays installed for
    // the rest of the process.
    delete wxLog::SetActiveTarget(new plainStderrLog);
    return run(argc, argv);
}
