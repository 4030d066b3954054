// tessarine-convert: the dialog's conversions on the command line, for one
// picture or many, with the same rules and byte-identical output.

#include "appSettings.h"
#include "conversionPipeline.h"
#include "core/gradientFile.h"
#include "core/htmlPage.h"
#include "core/numberText.h"
#include "core/textArt.h"
#include "fileAccess.h"
#include "imageOps.h"
#include "pictureLoader.h"
#include "textBytes.h"
#include "version.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

const char* const versionText = "tessarine-convert " TESSARINE_VERSION;

enum exitCode { exitOk = 0, exitSomeFailed = 1, exitUsage = 2 };

struct commandRequest {
    bool html = false;
    long width = 60;
    std::optional<long> height; // from the picture when not given
    cutoffSet cutoffs;
    rampText light;
    rampText dark;
    wxString output = "-"; // a file, a folder, or "-" for standard output
    std::uint64_t maxPixels = defaultMaxPixels;
};


void describeOptions(wxCmdLineParser& parser)
{
    parser.SetLogo("Converts pictures into text art: plain text or an HTML page of coloured asterisks.");
    parser.AddSwitch("h", "help", "show this help and exit", wxCMD_LINE_OPTION_HELP);
    parser.AddSwitch("V", "version", "show the version and exit");
    parser.AddOption("f", "format", "output format: text (default) or html");
    parser.AddOption("w", "width", "width in characters (default 60; each character takes two cells)");
    parser.AddOption("H", "height", "height in lines (default: from the picture's proportions, as the dialog does)");
    parser.AddOption("", "lower", "lower intensity cutoff (default 0)");
    parser.AddOption("", "median", "median intensity (default 100)");
    parser.AddOption("", "upper", "upper intensity cutoff (default 256)");
    parser.AddOption("", "light", "light ramp, darkest character first");
    parser.AddOption("", "dark", "dark ramp, darkest character first");
    parser.AddOption("g", "gradient", "gradient file with both ramps");
    parser.AddOption("", "max-pixels",
                     "refuse pictures of more pixels than this (default 268435456, 16384 x 16384; the dialog "
                     "takes its limit from MaxPixels in config.ini)");
    parser.AddOption("o", "output",
                     "output file, folder or - for standard output (default); into a folder each picture keeps its "
                     "name with .txt or .html, and two pictures that would share an output name stop the run "
                     "before anything is written");
    parser.AddParam("picture", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_MULTIPLE | wxCMD_LINE_PARAM_OPTIONAL);
    parser.SetSwitchChars("-");
}

// A whole number given on the command line: the whole text must be one.
bool readOption(wxCmdLineParser& parser, const char* name, long low, long high, long& value)
{
    wxString text;
    if (!parser.Found(name, &text))
        return true;
    long number;
    if (!text.ToCLong(&number) || number < low || number > high) {
        wxLogError("--%s needs a whole number from %ld to %ld, not '%s'.", name, low, high, text);
        return false;
    }
    value = number;
    return true;
}

// Ramps: --light/--dark, else the gradient file, else config.ini in the
// working folder, else the built-in ones; an empty ramp falls back like an
// empty field in the dialog. config.ini is read only when a ramp is left to it.
bool chooseRamps(wxCmdLineParser& parser, commandRequest& request)
{
    wxString light, dark;
    wxString gradientPath;
    if (parser.Found("gradient", &gradientPath)) {
        std::string bytes;
        if (!readWholeFile(gradientPath, bytes))
            return false;
        const gradientPair ramps = parseGradientFile(bytes);
        light = textOfUtf8(ramps.light);
        dark = textOfUtf8(ramps.dark);
    }
    parser.Found("light", &light);
    parser.Found("dark", &dark);
    if (light.empty() || dark.empty()) {
        appSettings settings;
        settings.load(settingsFileName);
        if (light.empty())
            light = settings.lightGradient();
        if (dark.empty())
            dark = settings.darkGradient();
    }
    request.light = splitRamp(utf8Of(light));
    request.dark = splitRamp(utf8Of(dark));
    for (const auto& [name, ramp] : {std::pair{"light", &request.light}, std::pair{"dark", &request.dark}})
        if (ramp->size() > maxRampCharacters) {
            wxLogError("The %s ramp has %zu characters; a ramp has at most %zu, as in the dialog.", name,
                       ramp->size(), maxRampCharacters);
            return false;
        }
    return true;
}

bool readRequest(wxCmdLineParser& parser, commandRequest& request)
{
    wxString format;
    if (parser.Found("format", &format)) {
        if (format != "text" && format != "html") {
            wxLogError("--format is text or html, not '%s'.", format);
            return false;
        }
        request.html = format == "html";
    }
    long height = 0;
    const bool heightGiven = parser.Found("height");
    long lower = request.cutoffs.lower, median = request.cutoffs.median, upper = request.cutoffs.upper;
    if (!readOption(parser, "width", 0, 1'000'000'000, request.width) ||
        !readOption(parser, "height", 0, 1'000'000'000, height) || !readOption(parser, "lower", 0, 256, lower) ||
        !readOption(parser, "median", 0, 256, median) || !readOption(parser, "upper", 0, 256, upper))
        return false;
    long maxPixels = long(request.maxPixels);
    if (!readOption(parser, "max-pixels", 1, 1L << 40, maxPixels))
        return false;
    request.maxPixels = std::uint64_t(maxPixels);
    if (heightGiven)
        request.height = height;
    if (!(lower < median && median < upper)) {
        wxLogError("The cutoffs must rise: lower %ld < median %ld < upper %ld does not hold.", lower, median, upper);
        return false;
    }
    request.cutoffs = cutoffSet{int(lower), int(median), int(upper)};
    parser.Found("output", &request.output);
    return chooseRamps(parser, request);
}

// Into a folder, each picture keeps its name with the format's extension.
wxString outputPathFor(const wxString& input, const commandRequest& request, bool intoFolder)
{
    if (!intoFolder)
        return request.output;
    wxFileName name(input);
    name.SetPath(request.output);
    name.SetExt(request.html ? "html" : "txt");
    return name.GetFullPath();
}

void reportFailure(conversionStatus status, const wxString& name, const conversionRequest& job)
{
    const wxString input = readableName(name);
    switch (status) {
    case conversionStatus::gridTooLarge:
        wxLogError("'%s': an output of %ld lines of %ld characters is too large.", input, job.rows, job.columns);
        break;
    case conversionStatus::outOfMemory:
        wxLogError("'%s': not enough memory for %ld lines of %ld characters.", input, job.rows, job.columns);
        break;
    case conversionStatus::converted:
    case conversionStatus::outputFailed: // reported by the output itself
        break;
    }
}

bool convertOne(pictureLoader& loader, const wxString& input, const wxString& output, const commandRequest& request)
{
    // Only the grid comes back when the decoder can make it; Scale leaves a
    // picture of the grid's size as it is. An empty grid needs no picture
    // scaled, so the whole one is asked for.
    const bool emptyGrid = request.width <= 0 || (request.height && *request.height <= 0);
    const loadResult loaded =
        loader.load(input, emptyGrid ? gridRequest() : gridRequest{2 * request.width, request.height.value_or(0)});
    if (loaded.status != loadStatus::loaded) {
        wxLogError("%s", describeLoadFailure(loaded, input));
        return false;
    }
    const wxImage& picture = loaded.picture;
    conversionRequest job;
    job.rows = request.height ? *request.height : heightLinesFor(request.width, int(loaded.width), int(loaded.height));
    job.columns = 2 * request.width;
    job.cutoffs = request.cutoffs;
    job.light = request.light;
    job.dark = request.dark;
    job.format = request.html ? outputFormat::html : outputFormat::text;
    std::unique_ptr<outputTarget> target;
    if (output == "-")
        target = std::make_unique<standardOutputTarget>(readableName(input));
    else
        target = std::make_unique<fileTarget>(output);
    const conversionStatus status = convertPicture(picture, job, *target);
    reportFailure(status, input, job);
    return status == conversionStatus::converted;
}

void showProgress(std::size_t done, std::size_t total, const wxString& name)
{
    std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", done, total, utf8Of(readableName(wxFileName(name).GetFullName())).c_str());
    if (done == total)
        std::fputc('\n', stderr);
    std::fflush(stderr);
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

// Whether the output names a folder: one that exists, or a name ending in '/'.
bool namesFolder(const wxString& output)
{
    return output != "-" && (output.EndsWith("/") || wxFileName::DirExists(output));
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
            wxLogError("'%s' and '%s' would both be written to '%s'; nothing was converted.",
                       readableName(at->second), readableName(input), readableName(output));
            return true;
        }
    }
    return false;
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
    switch (parser.Parse(true)) {
    case -1:
        return exitOk; // help shown
    case 0:
        break;
    default:
        return exitUsage;
    }
    if (parser.Found("version")) {
        std::puts(versionText);
        return exitOk;
    }
    wxArrayString inputs;
    for (std::size_t i = 0; i < parser.GetParamCount(); ++i)
        inputs.push_back(parser.GetParam(i));
    if (inputs.empty()) {
        wxLogError("No picture given; --help shows how to use the converter.");
        return exitUsage;
    }
    commandRequest request;
    if (!readRequest(parser, request))
        return exitUsage;

    const bool several = inputs.size() > 1;
    if (several && request.output == "-") {
        wxLogError("Several pictures need --output=FOLDER.");
        return exitUsage;
    }
    if (several && !wxFileName::DirExists(request.output)) {
        wxLogError("'%s' is not a folder; several pictures need one.", readableName(request.output));
        return exitUsage;
    }
    const bool intoFolder = several || namesFolder(request.output);
    if (intoFolder && outputsCollide(inputs, request, intoFolder))
        return exitUsage;
    pictureLoader loader(loadLimits{request.maxPixels});
    const bool progress = several && isatty(STDERR_FILENO);
    int failures = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!convertOne(loader, inputs[i], outputPathFor(inputs[i], request, intoFolder), request))
            ++failures;
        if (progress)
            showProgress(i + 1, inputs.size(), inputs[i]);
    }
    return failures == 0 ? exitOk : exitSomeFailed;
}

// Messages go to standard error as plain lines, without time stamps.
class plainStderrLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Message)
            std::fprintf(stderr, "tessarine-convert: %s\n", utf8Of(message).c_str());
    }
};

} // namespace

int main(int argc, char** argv)
{
    wxInitializer toolkit; // the arguments are converted below, byte for byte
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "tessarine-convert: the toolkit could not start\n");
        return exitUsage;
    }
    useByteExactFileNames();
    delete wxLog::SetActiveTarget(new plainStderrLog);
    return run(argc, argv);
}
