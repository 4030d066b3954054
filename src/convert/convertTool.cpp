// SPDX-License-Identifier: GPL-3.0-or-later
// tessarine-convert: the dialog's conversions on the command line, for one
// picture or many, with the same rules and byte-identical output; on a
// terminal the art fits the screen, and it can come in colour.

#include "app/fileAccess.h"
#include "app/gradientPresets.h"
#include "app/pathsOnDisk.h"
#include "app/temporaryPictureCopy.h"
#include "app/translations.h"
#include "convert/convertBatch.h"
#include "convert/convertJob.h"
#include "convert/convertOptions.h"
#include "convert/convertRequest.h"
#include "core/fine/fineArt.h"
#include "core/fine/styledText.h"
#include "convert/outputFormats.h"
#include "core/rule/autoLevels.h"
#include "core/rule/textArt.h"
#include "core/size/outputSize.h"
#include "core/size/columnWidth.h"
#include "core/text/gradientFile.h"
#include "core/text/utf8Text.h"
#include "loader/loadFailure.h"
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
#include <cctype>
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

// A picture is not for a terminal, nor one of several in a stream, and the
// font it is drawn in is found once for all of them.
bool choosePictureFont(commandRequest& request, bool toTerminal, bool severalToStandardOutput)
{
    if (toTerminal) {
        wxLogError(_("A PNG picture is not shown on a terminal; give a file with -o or send it into a pipe."));
        return false;
    }
    if (severalToStandardOutput) {
        wxLogError(_("Several PNG pictures make no one picture on standard output; give a folder with -o."));
        return false;
    }
    request.fontFile = defaultArtFont();
    return true;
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
    // Asked once a folder: whether its volume takes Shot.txt and shot.txt as one.
    std::map<std::string, bool> ignoresCase;
    for (const wxString& input : inputs) {
        const wxString output = outputPathFor(input, request, intoFolder);
        std::string key = fileNameBytes(output);
        const std::string folder = folderOf(key);
        const auto [known, unasked] = ignoresCase.emplace(folder, false);
        if (unasked)
            known->second = folderIgnoresCase(folder);
        const std::size_t slash = key.rfind('/');
        const auto name = key.begin() + std::ptrdiff_t(slash == std::string::npos ? 0 : slash + 1);
        if (known->second)
            std::transform(name, key.end(), name, [](unsigned char c) { return char(std::tolower(c)); });
        const auto [at, isNew] = firstInputOf.emplace(key, input);
        if (!isNew) {
            wxLogError(_("'%s' and '%s' would both be written to '%s'; nothing was converted."),
                       readableName(shownNameOf(at->second)), readableName(shownNameOf(input)), readableName(output));
            return true;
        }
    }
    return false;
}

// An output that is one of the pictures (by name, through a link, a hard
// link, or as a name inside the output folder) would destroy it, and in a
// batch one picture's output could become another's input: the run stops
// before anything is written. Standard output counts by the file the shell
// opened for it (`>> picture`, `1<> picture`), as cat's check does, and
// standard input's picture by its file.
bool outputOverwritesInput(const wxArrayString& inputs, const commandRequest& request, bool intoFolder)
{
    std::vector<std::pair<wxString, fileIdentity>> pictures;
    for (const wxString& input : inputs)
        pictures.emplace_back(input, input == standardStream ? identityOfDescriptor(STDIN_FILENO) : identityOf(input));
    for (const wxString& input : inputs) {
        const wxString output = outputPathFor(input, request, intoFolder);
        const bool toStandardOutput = output == standardStream;
        const fileIdentity written = toStandardOutput ? identityOfDescriptor(STDOUT_FILENO) : identityOf(output);
        for (const auto& [picture, identity] : pictures) {
            if (!isSameFile(written, identity))
                continue;
            const wxString shownPicture = readableName(shownNameOf(picture));
            if (toStandardOutput)
                wxLogError(_("Standard output is the picture '%s'; nothing was converted."), shownPicture);
            else
                wxLogError(_("The output '%s' would overwrite the picture '%s'; nothing was converted."),
                           readableName(output), shownPicture);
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

// A line of each preset's art of a left-to-right ramp from black to white,
// in the fine style: the preset's characters by their ink.
std::string sampleLine(const rampText& light, const rampText& dark, bool inverted)
{
    constexpr int cells = 48;
    std::vector<unsigned char> pixels;
    for (int x = 0; x < cells; ++x)
        pixels.insert(pixels.end(), 3, static_cast<unsigned char>(x * 255 / (cells - 1)));
    fineSettings settings;
    settings.lightPage = !inverted;
    settings.ramp = glyphsOf(light);
    const std::vector<char32_t> darkGlyphs = glyphsOf(dark);
    settings.ramp.insert(settings.ramp.end(), darkGlyphs.begin(), darkGlyphs.end());
    stringSink line;
    // A string takes every byte: the writer cannot fail here.
    (void)writeStyledText(makeFineArt(pixelGrid{cells, 1, pixels.data()}, cells, 1, settings), "\n", line);
    return line.bytes.substr(0, line.bytes.find('\n'));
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
    if (const std::optional<int> finished = parseCommandLine(parser, arguments))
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
    if (request.format == outputFormat::png &&
        !choosePictureFont(request, screen.has_value(), several && toStandardOutput))
        return exitUsage;
    backgroundQuery question(STDIN_FILENO, STDOUT_FILENO, routeFor(std::getenv("TMUX")));
    if (page == pageChoice::ask && screen && request.format != outputFormat::html &&
        sameTerminal(STDIN_FILENO, STDOUT_FILENO))
        page = terminalShade(question) == backgroundShade::dark ? pageChoice::dark : pageChoice::light;
    if (page == pageChoice::dark)
        invertRamps(request.light, request.dark);
    // A page or a picture is the dialog's unless asked: only text on a
    // terminal defaults to the fine style.
    const bool textOnTerminal =
        screen && (request.format == outputFormat::text || request.format == outputFormat::ansi);
    if (!request.style)
        request.style = textOnTerminal ? artStyle::fine : artStyle::dialog;
    request.fine.lightPage = page != pageChoice::dark;
    request.darkPage = page == pageChoice::dark;
    destination to;
    // The fine style draws only the font table's glyphs, one column each.
    to.terminal = areaToFit(screen, request.style == artStyle::fine ? 1 : cellColumns(request.light, request.dark));
    to.header = several && toStandardOutput;
    std::vector<pictureJob> jobs = jobsOf(inputs, request, intoFolder, to);
    const bool progress = several && intoFolder && isatty(STDERR_FILENO);
    const std::size_t workers = workersThatFit(std::min(std::size_t(request.jobs), inputs.size()), request);
    // The processors left to each picture make its fine-style rows at once.
    request.fine.threads = unsigned(std::max<long>(1, processorsAvailable() / long(workers)));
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
