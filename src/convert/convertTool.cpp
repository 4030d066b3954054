// tessarine-convert: the dialog's conversions on the command line, for one
// picture or many, with the same rules and byte-identical output; on a
// terminal the art fits the screen, and it can come in colour.

#include "app/fileAccess.h"
#include "app/gradientPresets.h"
#include "app/temporaryPictureCopy.h"
#include "app/translations.h"
#include "convert/convertBatch.h"
#include "convert/convertJob.h"
#include "convert/convertOptions.h"
#include "convert/convertRequest.h"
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
#include <cerrno>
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

// Several pictures, or an output ending in a slash, go into a folder, which
// must be there: one that is missing is named as missing, not as no folder.
bool outputFolderReady(const wxString& output, bool several)
{
    if (output == standardStream || (!several && !output.EndsWith("/")))
        return true;
    struct stat info;
    const bool found = stat(fileNameBytes(output).c_str(), &info) == 0;
    if (found && S_ISDIR(info.st_mode))
        return true;
    if (!found && errno == ENOENT && several)
        wxLogError(_("The output folder '%s' does not exist; several pictures go into an existing folder or to "
                     "standard output."),
                   readableName(output));
    else if (!found && errno == ENOENT)
        wxLogError(_("The output folder '%s' does not exist; nothing was converted."), readableName(output));
    else if (several)
        wxLogError(_("'%s' is not a folder; several pictures go into a folder or to standard output."),
                   readableName(output));
    else
        wxLogError(_("'%s' is not a folder; nothing was converted."), readableName(output));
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

// The terminal's answer, else what COLORFGBG says, else light: the ramps as
// they are, as on a terminal that tells nothing.
backgroundShade terminalShade(backgroundQuery& question)
{
    if (const std::optional<backgroundShade> answered = question.ask())
        return *answered;
    return shadeOfColourVariable(std::getenv("COLORFGBG")).value_or(backgroundShade::light);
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
        wxLogError(_("%s; --help shows how to use the converter."), noPictureComplaint(arguments));
        return exitUsage;
    }
    commandRequest request;
    if (!readRequest(parser, request) || !standardInputUsable(inputs))
        return exitUsage;

    const bool several = inputs.size() > 1;
    const bool toStandardOutput = request.output == standardStream;
    if (!outputFolderReady(request.output, several))
        return exitUsage;
    const bool intoFolder = !toStandardOutput && (several || namesFolder(request.output));
    if ((intoFolder && outputsCollide(inputs, request, intoFolder)) ||
        outputOverwritesInput(inputs, request, intoFolder))
        return exitUsage;
    const std::optional<terminalArea> screen = toStandardOutput ? terminalBehind(STDOUT_FILENO) : std::nullopt;
    backgroundQuery question(STDIN_FILENO, STDOUT_FILENO, routeFor(std::getenv("TMUX")));
    if (page == pageChoice::ask && screen && request.format != outputFormat::html &&
        sameTerminal(STDIN_FILENO, STDOUT_FILENO))
        page = terminalShade(question) == backgroundShade::dark ? pageChoice::dark : pageChoice::light;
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
