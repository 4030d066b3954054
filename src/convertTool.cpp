// tessarine-convert: the dialog's conversions on the command line, for one
// picture or many, with the same rules and byte-identical output; on a
// terminal the art fits the screen, and it can come in colour.

#include "appSettings.h"
#include "conversionPipeline.h"
#include "core/gradientFile.h"
#include "core/outputSize.h"
#include "core/textArt.h"
#include "fileAccess.h"
#include "gradientPresets.h"
#include "imageOps.h"
#include "pictureLoader.h"
#include "temporaryPictureCopy.h"
#include "terminalSize.h"
#include "textBytes.h"
#include "version.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* const versionText = "tessarine-convert " TESSARINE_VERSION;

enum exitCode { exitOk = 0, exitSomeFailed = 1, exitUsage = 2 };

// "-" as a picture is standard input, as the output "-" is standard output.
const wxString standardStream = "-";
const wxString standardInputName = "standard input"; // in messages and headers
const wxString standardInputFile = "stdin";          // its output's name in a folder

struct commandRequest {
    outputFormat format = outputFormat::text;
    colourDepth colours = colourDepth::trueColour;
    std::optional<long> width;
    std::optional<long> height;
    cutoffSet cutoffs;
    rampText light;
    rampText dark;
    wxString output = standardStream; // a file, a folder, or "-" for standard output
    std::uint64_t maxPixels = defaultMaxPixels;
    long jobs = 1; // pictures converted at once
};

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

const char* const examples = R"(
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
)";

void describeOptions(wxCmdLineParser& parser)
{
    parser.SetLogo("Converts pictures into text art: plain text, text in terminal colours, or an HTML page of "
                   "coloured asterisks.");
    parser.AddSwitch("h", "help", "show this help and exit", wxCMD_LINE_OPTION_HELP);
    parser.AddSwitch("V", "version", "show the version and exit");
    parser.AddOption("f", "format",
                     "output format: text, ansi (text in terminal colours) or html; default: from the output "
                     "file's extension (.txt, .ans, .html), else text");
    parser.AddOption("", "colors", "colours of ansi: 16, 256 or truecolor (default: from COLORTERM and TERM)");
    parser.AddOption("w", "width",
                     "width in characters, each taking two cells of a line (default: to standard output on a "
                     "terminal, the terminal's width; else 60, or from --height)");
    parser.AddOption("H", "height",
                     "height in lines (default: from the picture's proportions, as the dialog does, and on a "
                     "terminal within its height)");
    parser.AddOption("", "lower", "lower intensity cutoff (default 0)");
    parser.AddOption("", "median", "median intensity (default 100)");
    parser.AddOption("", "upper", "upper intensity cutoff (default 256)");
    parser.AddOption("", "light", "light ramp, darkest character first");
    parser.AddOption("", "dark", "dark ramp, darkest character first");
    parser.AddOption("g", "gradient", "gradient file with both ramps, or the name of a preset");
    parser.AddSwitch("i", "invert", "turn the ramps around, for art on a dark background");
    parser.AddSwitch("", "list-gradients", "list the preset ramps with a sample of each and exit");
    parser.AddOption("", "max-pixels",
                     "refuse pictures of more pixels than this (default 268435456, 16384 x 16384; the dialog "
                     "takes its limit from MaxPixels in config.ini)");
    parser.AddOption("o", "output",
                     "output file, folder or - for standard output (default); into a folder each picture keeps its "
                     "name with .txt, .ans or .html, and two pictures that would share an output name stop the run "
                     "before anything is written");
    parser.AddOption("j", "jobs",
                     "pictures converted at once, each by its own decoder (default: the number of processors); "
                     "output and messages still come in the order of the pictures");
    parser.AddParam("picture (- reads standard input)", wxCMD_LINE_VAL_STRING,
                    wxCMD_LINE_PARAM_MULTIPLE | wxCMD_LINE_PARAM_OPTIONAL);
    parser.AddUsageText(examples);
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
bool readNamed(const wxString& text, const char* option, const char* choices,
               const std::pair<const char*, value> (&names)[count], value& chosen)
{
    const std::optional<value> named = valueNamed(text, names);
    if (!named) {
        wxLogError("--%s is %s, not '%s'.", option, choices, text);
        return false;
    }
    chosen = *named;
    return true;
}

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
    return output != standardStream && (output.EndsWith("/") || wxFileName::DirExists(output));
}

// --format, else the output file's extension, else text.
bool readFormat(wxCmdLineParser& parser, commandRequest& request)
{
    wxString text;
    if (parser.Found("format", &text))
        return readNamed(text, "format", "text, ansi or html", formatNames, request.format);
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
    wxLogError("'%s' is neither a gradient file nor a preset; --list-gradients shows the presets.",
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

// Ramps: --light/--dark, else the gradient file or preset, else config.ini in
// the working folder, else the built-in ones; an empty ramp falls back like an
// empty field in the dialog. config.ini is read only when a ramp is left to it.
bool chooseRamps(wxCmdLineParser& parser, commandRequest& request)
{
    wxString light, dark;
    wxString gradient;
    if (parser.Found("gradient", &gradient)) {
        const std::optional<wxString> path = gradientFileOf(gradient);
        if (!path || !readGradientFile(*path, light, dark))
            return false;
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
    if (parser.Found("invert"))
        invertRamps(request.light, request.dark);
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

bool readRequest(wxCmdLineParser& parser, commandRequest& request)
{
    parser.Found("output", &request.output);
    long lower = request.cutoffs.lower, median = request.cutoffs.median, upper = request.cutoffs.upper;
    if (!readFormat(parser, request) || !readColours(parser, request) || !readSize(parser, "width", request.width) ||
        !readSize(parser, "height", request.height) || !readOption(parser, "lower", 0, 256, lower) ||
        !readOption(parser, "median", 0, 256, median) || !readOption(parser, "upper", 0, 256, upper))
        return false;
    long maxPixels = long(request.maxPixels);
    if (!readOption(parser, "max-pixels", 1, 1L << 40, maxPixels))
        return false;
    request.maxPixels = std::uint64_t(maxPixels);
    request.jobs = processorCount();
    if (!readOption(parser, "jobs", 1, maxJobs, request.jobs))
        return false;
    if (!(lower < median && median < upper)) {
        wxLogError("The cutoffs must rise: lower %ld < median %ld < upper %ld does not hold.", lower, median, upper);
        return false;
    }
    request.cutoffs = cutoffSet{int(lower), int(median), int(upper)};
    return chooseRamps(parser, request);
}

wxString shownNameOf(const wxString& input)
{
    return input == standardStream ? standardInputName : input;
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

// The picture (or just `grid` of it, when the decoder can make it) from
// `file`, or nothing when it could not be had (already reported).
std::optional<loadResult> loadFile(pictureLoader& loader, const wxString& input, const wxString& file,
                                   const gridRequest& grid)
{
    loadResult loaded = loader.load(file, grid);
    if (loaded.status != loadStatus::loaded) {
        wxLogError("%s", describeLoadFailure(loaded, shownNameOf(input)));
        return std::nullopt;
    }
    return loaded;
}

// Where the art of each picture goes and how it is sized there.
struct destination {
    wxString output;
    std::optional<terminalArea> terminal; // when it is shown on a terminal
    bool header = false;                  // one of several on standard output
    bool firstHeader = false;
};

// One picture to convert and where its art goes. The loader reads `readFrom`:
// the picture itself, or a copy of standard input made before the batch was
// shared out; unless standard input is still to be copied when its turn comes.
struct pictureJob {
    wxString input;
    wxString readFrom;
    bool copyStandardInput = false;
    destination to;
};

// A picture from standard input copied when its turn comes lives in a
// temporary copy just while it loads.
std::optional<loadResult> loadInput(pictureLoader& loader, const pictureJob& job, const gridRequest& grid)
{
    if (!job.copyStandardInput)
        return loadFile(loader, job.input, job.readFrom, grid);
    temporaryPictureCopy copy;
    if (!copy.copyFrom(STDIN_FILENO))
        return std::nullopt;
    return loadFile(loader, job.input, copy.path(), grid);
}

// The grid to ask the decoder for, when the art's size does not depend on
// the picture in any other way than the dialog's height rule; otherwise (and
// for an empty grid, which needs no scaling) the whole picture.
gridRequest gridToAskFor(const commandRequest& request, const destination& to)
{
    if (!request.width && (request.height || to.terminal))
        return gridRequest();
    const long width = request.width.value_or(defaultWidthCharacters);
    if (width <= 0 || (request.height && *request.height <= 0))
        return gridRequest();
    return gridRequest{2 * width, request.height.value_or(0)};
}

// Before each picture's art when several go to standard output, as head(1)
// separates files; control characters of the name are not sent to a terminal.
void writeHeader(const wxString& input, bool first)
{
    std::string name = utf8Of(readableName(shownNameOf(input)));
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    std::printf("%s==> %s <==\n", first ? "" : "\n", name.c_str());
}

// One picture's share of a batch's output while pictures are converted at
// once: held until the pictures before it are out, then written as a run of
// one picture at a time would have written it.
struct heldPicture {
    bool header = false;  // its art comes under a header, whose form depends on the pictures before it
    std::string art;      // for standard output
    std::string messages; // for standard error, worded as the log words them
    bool converted = false;
};

// Art for standard output, kept in memory until its picture's turn.
class heldArtTarget : public outputTarget, private byteSink {
public:
    heldArtTarget(std::string& into, const wxString& name) : art(into), shownName(name) {}
    byteSink* open() override { return this; }
    bool commit() override { return !failed; }

private:
    bool write(const char* data, std::size_t size) override
    {
        try {
            art.append(data, size);
            return true;
        } catch (const std::bad_alloc&) {
            art = std::string();
            failed = true;
            wxLogError("'%s': not enough memory to hold its art until the pictures before it are written.",
                       shownName);
            return false;
        }
    }
    std::string& art;
    wxString shownName;
    bool failed = false;
};

// Standard output now, into a held picture, or a file.
std::unique_ptr<outputTarget> targetFor(const wxString& input, const destination& to, heldPicture* held)
{
    const wxString shownName = readableName(shownNameOf(input));
    if (to.output != standardStream)
        return std::make_unique<fileTarget>(to.output);
    if (held)
        return std::make_unique<heldArtTarget>(held->art, shownName);
    return std::make_unique<standardOutputTarget>(shownName);
}

// Converts one picture, writing to standard output as it goes, or, given
// `held`, keeping what is meant for it there.
bool convertOne(pictureLoader& loader, const pictureJob& picture, const commandRequest& request,
                heldPicture* held = nullptr)
{
    const wxString& input = picture.input;
    const destination& to = picture.to;
    const std::optional<loadResult> loaded = loadInput(loader, picture, gridToAskFor(request, to));
    if (!loaded)
        return false;
    // Sized by the whole picture, whose size comes back with a grid too.
    const artSize size = chooseArtSize(sizeRequest{request.width, request.height, to.terminal}, int(loaded->width),
                                       int(loaded->height));
    conversionRequest job;
    job.rows = size.rows;
    job.columns = 2 * size.width;
    job.cutoffs = request.cutoffs;
    job.light = request.light;
    job.dark = request.dark;
    job.format = request.format;
    job.colours = request.colours;
    const std::unique_ptr<outputTarget> target = targetFor(input, to, held);
    if (to.header && held)
        held->header = true;
    else if (to.header)
        writeHeader(input, to.firstHeader);
    const conversionStatus status = convertPicture(loaded->picture, job, *target);
    reportFailure(status, shownNameOf(input), job);
    return status == conversionStatus::converted;
}

// A message as a plain line for standard error, without a time stamp;
// nothing for the debugging levels.
std::string logLine(wxLogLevel level, const wxString& message)
{
    if (level > wxLOG_Message)
        return std::string();
    return "tessarine-convert: " + std::string(utf8Of(message).c_str()) + "\n";
}

class plainStderrLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        std::fputs(logLine(level, message).c_str(), stderr);
    }
};

// A worker's log: its messages join those of the picture it converts. The
// toolkit would otherwise keep a thread's messages until the main thread is
// idle, which in this program it never is.
class heldLog : public wxLog {
public:
    void holdIn(std::string* messages) { into = messages; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        if (into)
            *into += logLine(level, message);
        else
            std::fputs(logLine(level, message).c_str(), stderr);
    }

private:
    std::string* into = nullptr;
};

void showProgress(std::size_t done, std::size_t total, const wxString& name)
{
    const wxString shown = name == standardStream ? standardInputName : wxFileName(name).GetFullName();
    std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", done, total, utf8Of(readableName(shown)).c_str());
    if (done == total)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Shares a batch's pictures out to the workers in input order and hands
// their results back in the same order. No picture is started until it lies
// within `window` of the next one to be written, so that at most `window`
// pictures' results are held at once, however late the earliest one comes.
// Nothing is handed out before start().
class batchTurns {
public:
    explicit batchTurns(std::vector<pictureJob> pictures) : jobs(std::move(pictures)), results(jobs.size()) {}

    // Before start(): a picture whose result is already known, or a file to
    // read a picture from instead of its name.
    void settle(std::size_t index, heldPicture result)
    {
        const std::lock_guard<std::mutex> hold(lock);
        results[index] = std::move(result);
    }
    void readFrom(std::size_t index, const wxString& file)
    {
        const std::lock_guard<std::mutex> hold(lock);
        jobs[index].readFrom = file;
        jobs[index].copyStandardInput = false;
    }

    void start(std::size_t chosenWindow)
    {
        const std::lock_guard<std::mutex> hold(lock);
        window = chosenWindow;
        changed.notify_all();
    }

    // The next picture to convert, as its index and its own copy of the job;
    // nothing once all are taken.
    std::optional<std::pair<std::size_t, pictureJob>> take()
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] {
            while (next < jobs.size() && results[next])
                ++next;
            return next == jobs.size() || next < written + window;
        });
        if (next == jobs.size())
            return std::nullopt;
        const std::size_t index = next++;
        return std::pair{index, std::move(jobs[index])};
    }

    void finish(std::size_t index, heldPicture result)
    {
        const std::lock_guard<std::mutex> hold(lock);
        results[index] = std::move(result);
        changed.notify_all();
    }

    // Picture `index`'s result, once it is there; pictures are collected in
    // input order, each after the one before it was written.
    heldPicture collect(std::size_t index)
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return results[index].has_value(); });
        heldPicture result = std::move(*results[index]);
        results[index].reset();
        return result;
    }

    void writtenUpTo(std::size_t index)
    {
        const std::lock_guard<std::mutex> hold(lock);
        written = index + 1;
        changed.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<pictureJob> jobs;
    std::vector<std::optional<heldPicture>> results;
    std::size_t next = 0;
    std::size_t written = 0;
    std::size_t window = 0;
};

// A worker converts the pictures it takes with its own decoder, its own copy
// of the request and its own log: toolkit strings and pictures are not safe
// to share between threads, not even to read (a string caches conversions).
void convertTaken(batchTurns& turns, const commandRequest request)
{
    heldLog log;
    wxLog::SetThreadActiveTarget(&log);
    {
        pictureLoader loader(loadLimits{request.maxPixels});
        while (std::optional<std::pair<std::size_t, pictureJob>> taken = turns.take()) {
            heldPicture held;
            log.holdIn(&held.messages);
            held.converted = convertOne(loader, taken->second, request, &held);
            log.holdIn(nullptr);
            turns.finish(taken->first, std::move(held));
        }
    }
    wxLog::SetThreadActiveTarget(nullptr);
}

// Writes a held picture as converting it there and then would have: the
// header and art to standard output, then its messages.
bool writeHeld(const wxString& input, const heldPicture& held, bool firstHeader)
{
    if (held.header)
        writeHeader(input, firstHeader);
    bool written = true;
    if (!held.art.empty()) {
        standardOutputTarget out(readableName(shownNameOf(input)));
        written = out.open()->write(held.art.data(), held.art.size()) && out.commit();
    }
    std::fwrite(held.messages.data(), 1, held.messages.size(), stderr);
    std::fflush(stderr);
    return held.converted && written;
}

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

// One picture after another, each written as it is converted; the failures.
int convertInOrder(std::vector<pictureJob> jobs, const commandRequest& request, bool progress)
{
    pictureLoader loader(loadLimits{request.maxPixels});
    bool firstHeader = true;
    int failures = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].to.firstHeader = firstHeader;
        if (convertOne(loader, jobs[i], request))
            firstHeader = false;
        else
            ++failures;
        if (progress)
            showProgress(i + 1, jobs.size(), jobs[i].input);
    }
    return failures;
}

// Standard input is read once, before the workers start: a failed copy is the
// picture's whole result, its messages kept for its turn.
void copyStandardInput(batchTurns& turns, std::size_t index, temporaryPictureCopy& copy)
{
    heldPicture failed;
    heldLog capture;
    capture.holdIn(&failed.messages);
    wxLog* const previous = wxLog::SetActiveTarget(&capture);
    const bool copied = copy.copyFrom(STDIN_FILENO);
    wxLog::SetActiveTarget(previous);
    if (!copied) {
        turns.settle(index, std::move(failed));
        return;
    }
    turns.readFrom(index, copy.path());
}

// Up to `workers` pictures at once, written in input order; the failures.
int convertAtOnce(const std::vector<pictureJob>& jobs, const commandRequest& request, bool progress,
                  std::size_t workers)
{
    batchTurns turns(jobs);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            threads.emplace_back(convertTaken, std::ref(turns), request);
        } catch (const std::system_error&) {
            break; // the system has no more threads to give; those started do the work
        }
    }
    if (threads.empty())
        return convertInOrder(jobs, request, progress);
    temporaryPictureCopy piped;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (jobs[i].copyStandardInput)
            copyStandardInput(turns, i, piped);
    turns.start(threads.size());
    bool firstHeader = true;
    int failures = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (writeHeld(jobs[i].input, turns.collect(i), firstHeader))
            firstHeader = false;
        else
            ++failures;
        turns.writtenUpTo(i);
        if (progress)
            showProgress(i + 1, jobs.size(), jobs[i].input);
    }
    for (std::thread& thread : threads)
        thread.join();
    return failures;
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
            wxLogError("'%s' and '%s' would both be written to '%s'; nothing was converted.",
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
    const auto uses = std::count(inputs.begin(), inputs.end(), standardStream);
    if (uses > 1) {
        wxLogError("Standard input holds one picture; '-' is given %ld times.", long(uses));
        return false;
    }
    if (uses == 1 && isatty(STDIN_FILENO)) {
        wxLogError("Standard input is a terminal; send a picture into it, as in: tessarine-convert - < photo.jpg");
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
    writeTextArt(pixelGrid{cells, 1, pixels.data()}, cells, 1, cutoffs, light, dark, line);
    return line.bytes.substr(0, line.bytes.find("\r\n"));
}

int listGradients(bool inverted)
{
    const std::vector<gradientPreset> presets = listGradientPresets();
    if (presets.empty()) {
        wxString folders;
        for (const std::string& folder : gradientFolders())
            folders += (folders.empty() ? "'" : ", '") + readableName(argumentText(folder.c_str())) + "'";
        wxLogError("No gradient presets were found in %s.", folders);
        return exitSomeFailed;
    }
    std::size_t widest = 0;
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
    switch (parser.Parse(false)) {
    case -1:
        std::fputs(utf8Of(parser.GetUsageString()).c_str(), stdout);
        return exitOk;
    case 0:
        return std::nullopt;
    default:
        wxLogError("--help shows how to use the converter.");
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
        return exitOk;
    }
    if (parser.Found("list-gradients"))
        return listGradients(parser.Found("invert"));
    wxArrayString inputs;
    for (std::size_t i = 0; i < parser.GetParamCount(); ++i)
        inputs.push_back(parser.GetParam(i));
    if (inputs.empty()) {
        wxLogError("No picture given; --help shows how to use the converter.");
        return exitUsage;
    }
    commandRequest request;
    if (!readRequest(parser, request) || !standardInputUsable(inputs))
        return exitUsage;

    const bool several = inputs.size() > 1;
    const bool toStandardOutput = request.output == standardStream;
    if (several && !toStandardOutput && !wxFileName::DirExists(request.output)) {
        wxLogError("'%s' is not a folder; several pictures go into a folder or to standard output.",
                   readableName(request.output));
        return exitUsage;
    }
    const bool intoFolder = !toStandardOutput && (several || namesFolder(request.output));
    if (intoFolder && outputsCollide(inputs, request, intoFolder))
        return exitUsage;
    destination to;
    to.terminal = toStandardOutput ? terminalBehind(STDOUT_FILENO) : std::nullopt;
    to.header = several && toStandardOutput;
    std::vector<pictureJob> jobs = jobsOf(inputs, request, intoFolder, to);
    const bool progress = several && intoFolder && isatty(STDERR_FILENO);
    const std::size_t workers = std::min(std::size_t(request.jobs), inputs.size());
    const int failures = workers > 1 ? convertAtOnce(jobs, request, progress, workers)
                                     : convertInOrder(std::move(jobs), request, progress);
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
    delete wxLog::SetActiveTarget(new plainStderrLog);
    return run(argc, argv);
}
