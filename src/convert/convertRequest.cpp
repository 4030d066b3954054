// SPDX-License-Identifier: GPL-3.0-or-later
// tessarine-convert's options read into the request for its pictures:
// sizes, cutoffs, ramps, formats, colours and the page, each refused with a
// message that names the option.

#include "convert/convertRequest.h"

#include "app/appSettings.h"
#include "app/conversionPipeline.h"
#include "app/fileAccess.h"
#include "app/gradientPresets.h"
#include "core/fine/glyphSet.h"
#include "convert/outputFormats.h"
#include "core/rule/autoLevels.h"
#include "core/rule/textArt.h"
#include "core/size/columnWidth.h"
#include "core/size/outputSize.h"
#include "core/text/gradientFile.h"
#include "core/text/utf8Text.h"
#include "platform/textBytes.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Far more than any machine has processors; more would only exhaust the
// system's processes and memory with decoders.
constexpr long maxJobs = 256;

const std::pair<const char*, colourDepth> colourNames[] = {{"16", colourDepth::basic16},
                                                           {"256", colourDepth::palette256},
                                                           {"truecolor", colourDepth::trueColour},
                                                           {"24bit", colourDepth::trueColour}};

const std::pair<const char*, artStyle> styleNames[] = {{"fine", artStyle::fine}, {"dialog", artStyle::dialog}};
const std::pair<const char*, symbolSet> symbolNames[] = {{"ascii", symbolSet::ascii},
                                                         {"blocks", symbolSet::blocks},
                                                         {"braille", symbolSet::braille},
                                                         {"all", symbolSet::all}};
const std::pair<const char*, ditherMode> ditherNames[] = {
    {"none", ditherMode::none}, {"ordered", ditherMode::ordered}, {"diffusion", ditherMode::diffusion}};

const std::pair<const char*, pageChoice> pageNames[] = {
    {"dark", pageChoice::dark}, {"light", pageChoice::light}, {"auto", pageChoice::ask}};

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
template <typename value, typename namedValues>
std::optional<value> valueNamed(const wxString& text, const namedValues& names)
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
template <typename value, typename namedValues>
bool readNamed(const wxString& text, const char* option, const wxString& choices, const namedValues& names,
               value& chosen)
{
    const std::optional<value> named = valueNamed<value>(text, names);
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

// --format, else the output file's extension, else text.
bool readFormat(wxCmdLineParser& parser, commandRequest& request)
{
    wxString text;
    if (parser.Found("format", &text))
        // TRANSLATORS: the values are typed as they are; only the words between them are translated.
        return readNamed(text, "format", _("text, ansi, html or png"), outputFormatNames(), request.format);
    if (request.output == standardStream || namesFolder(request.output))
        return true;
    request.format = valueNamed<outputFormat>(wxFileName(request.output).GetExt(), outputFormatExtensions())
                         .value_or(outputFormat::text);
    return true;
}

// --style, --symbols and --dither.
bool readFineStyle(wxCmdLineParser& parser, commandRequest& request)
{
    wxString text;
    if (parser.Found("style", &text)) {
        artStyle style = artStyle::dialog;
        // TRANSLATORS: the values are typed as they are; only the words between them are translated.
        if (!readNamed(text, "style", _("fine or dialog"), styleNames, style))
            return false;
        request.style = style;
    }
    if (parser.Found("symbols", &text)) {
        // TRANSLATORS: the values are typed as they are; only the words between them are translated.
        if (!readNamed(text, "symbols", _("ascii, blocks, braille or all"), symbolNames, request.fine.shapes))
            return false;
    } else if (request.format == outputFormat::ansi) {
        // Split between two colours, blocks look most like the picture.
        request.fine.shapes = symbolSet::blocks;
    }
    // TRANSLATORS: the values are typed as they are; only the words between them are translated.
    return !parser.Found("dither", &text) ||
           readNamed(text, "dither", _("none, ordered or diffusion"), ditherNames, request.fine.dither);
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
        for (const settingsNotice& notice : settings.notices())
            wxLogGeneric(notice.isError() ? wxLOG_Error : wxLOG_Warning, "%s",
                         describeSettingsNotice(notice, settingsFileName));
        if (light.text.empty())
            light = {settings.lightGradient(), wxString::Format(_("LightGradient in '%s'"), settingsFileName)};
        if (dark.text.empty())
            dark = {settings.darkGradient(), wxString::Format(_("DarkGradient in '%s'"), settingsFileName)};
    }
    if (!freeOfControlCharacters(light) || !freeOfControlCharacters(dark))
        return false;
    request.light = splitRamp(utf8Of(light.text));
    request.dark = splitRamp(utf8Of(dark.text));
    if (parser.Found("gradient") || parser.Found("light") || parser.Found("dark")) {
        request.fine.ramp = glyphsOf(request.light);
        const std::vector<char32_t> dark32 = glyphsOf(request.dark);
        request.fine.ramp.insert(request.fine.ramp.end(), dark32.begin(), dark32.end());
        request.fine.rampOnly = !parser.Found("symbols");
        if (rampByInk(request.fine.ramp).empty() && parser.Found("style"))
            wxLogWarning(_("The fine style knows the ink of none of the ramps' characters; it takes its own."));
    }
    for (const auto& [name, ramp] : {std::pair{"light", &request.light}, std::pair{"dark", &request.dark}})
        if (ramp->size() > maxRampCharacters) {
            wxLogError(_("The %s ramp has %zu characters; a ramp has at most %zu, as in the dialog."), name,
                       ramp->size(), maxRampCharacters);
            return false;
        }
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

} // namespace

long processorsAvailable()
{
    if (const unsigned counted = std::thread::hardware_concurrency(); counted > 0)
        return std::min<long>(counted, maxJobs);
    return std::clamp(sysconf(_SC_NPROCESSORS_ONLN), 1L, maxJobs);
}

namespace {

// "#rrggbb", or a name of a plain colour.
std::optional<backgroundColour> colourNamed(const wxString& text)
{
    const std::pair<const char*, backgroundColour> named[] = {
        {"black", {0, 0, 0}}, {"white", {255, 255, 255}}, {"grey", {128, 128, 128}}, {"gray", {128, 128, 128}}};
    for (const auto& [name, colour] : named)
        if (text.IsSameAs(name, false))
            return colour;
    unsigned long value = 0;
    if (text.length() != 7 || !text.StartsWith("#") ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != wxString::npos || !text.Mid(1).ToULong(&value, 16))
        return std::nullopt;
    return backgroundColour{std::uint8_t(value >> 16), std::uint8_t(value >> 8 & 0xFF), std::uint8_t(value & 0xFF)};
}

// --cell-size=WxH, each side from 1 to maxCellSide pixels.
bool readCellSize(wxCmdLineParser& parser, commandRequest& request)
{
    wxString text;
    if (!parser.Found("cell-size", &text))
        return true;
    long width = 0, height = 0;
    const wxString widthText = text.BeforeFirst('x'), heightText = text.AfterFirst('x');
    if (!text.Contains("x") || !widthText.ToCLong(&width) || !heightText.ToCLong(&height) || width < 1 || height < 1 ||
        width > maxCellSide || height > maxCellSide) {
        wxLogError(_("--cell-size needs a width and a height in pixels from 1 to %d, as 8x16, not '%s'."), maxCellSide,
                   readableName(text));
        return false;
    }
    request.cells = cellSize{int(width), int(height)};
    return true;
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

} // namespace

std::vector<char32_t> glyphsOf(const rampText& ramp)
{
    std::vector<char32_t> glyphs;
    for (const std::string& character : ramp) {
        const wxString text = wxString::FromUTF8(character.data(), character.size());
        if (text.length() == 1)
            glyphs.push_back(char32_t(text[0].GetValue()));
    }
    return glyphs;
}

bool namesFolder(const wxString& output)
{
    return output != standardStream && (output.EndsWith("/") || wxFileName::DirExists(output));
}

bool readGradientFile(const wxString& path, wxString& light, wxString& dark)
{
    std::string bytes;
    if (const std::optional<wxString> failure = readSmallFileOrExplain(path, bytes)) {
        wxLogError("%s", *failure);
        return false;
    }
    const gradientPair ramps = parseGradientFile(bytes);
    light = textOfUtf8(ramps.light);
    dark = textOfUtf8(ramps.dark);
    return true;
}

void invertRamps(rampText& light, rampText& dark)
{
    std::reverse(light.begin(), light.end());
    std::reverse(dark.begin(), dark.end());
    std::swap(light, dark);
}

bool freeOfControlCharacters(const chosenRamp& ramp)
{
    const std::optional<std::string> control = firstControlCharacterName(utf8Of(ramp.text));
    if (!control)
        return true;
    wxLogError(_("%s holds a control character (%s); a ramp can't hold one."), ramp.source, *control);
    return false;
}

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

bool readRequest(wxCmdLineParser& parser, commandRequest& request)
{
    parser.Found("output", &request.output);
    if (!readFormat(parser, request) || !readColours(parser, request) || !readSize(parser, "width", request.width) ||
        !readSize(parser, "height", request.height) || !readCutoffs(parser, request) ||
        !readBackground(parser, request) || !readCellSize(parser, request) || !readFineStyle(parser, request))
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
    request.jobs = processorsAvailable();
    if (!readOption(parser, "jobs", 1, maxJobs, request.jobs))
        return false;
    return chooseRamps(parser, request) && readColumns(parser, cellColumns(request.light, request.dark), request);
}
