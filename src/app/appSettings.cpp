#include "app/appSettings.h"

#include "app/fileAccess.h"
#include "core/rule/textArt.h"
#include "core/size/numberText.h"
#include "core/text/utf8Text.h"
#include "platform/textBytes.h"

#include <wx/intl.h>
#include <wx/confbase.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

const char* const settingsFileName = "config.ini";

namespace {

const char* const textEditorKey = "TextEditor";
const char* const webBrowserKey = "WebBrowser";
const char* const lightGradientKey = "LightGradient";
const char* const darkGradientKey = "DarkGradient";
const char* const showSaveDialogKey = "ShowSaveDialog";
const char* const maxPixelsKey = "MaxPixels";

// A settings file that cannot be used at all: every key keeps its default.
void reportUnusable(const wxString& path, readStatus status, int error)
{
    switch (status) {
    case readStatus::folder:
    case readStatus::device:
    case readStatus::pipe:
    case readStatus::socket:
        wxLogError(_("The settings file '%s' is not a regular file; the default settings are used, and the file is "
                     "left as it is."),
                   path);
        break;
    case readStatus::tooLarge:
        wxLogError(_("The settings file '%s' is larger than 1 MiB; the default settings are used, and the file is "
                     "left as it is."),
                   path);
        break;
    default:
        wxLogError(_("The settings file '%s' cannot be read (%s); the default settings are used, and the file is "
                     "left as it is."),
                   path, wxSysErrorMsgStr(error));
        break;
    }
}

void reportLostLine(const wxString& path, const iniLineProblem& problem)
{
    if (problem.fault == iniLineFault::nulByte)
        wxLogError(_("The settings file '%s' cannot be read in full: line %zu holds a NUL byte. The other lines are "
                     "used, and the file is left as it is."),
                   path, problem.line);
    else
        wxLogError(_("The settings file '%s' cannot be read in full: line %zu is longer than %zu bytes. The other "
                     "lines are used, and the file is left as it is."),
                   path, problem.line, iniText::maxLineBytes);
}

void reportIgnoredLine(const wxString& path, const iniLineProblem& problem)
{
    if (problem.fault == iniLineFault::equalsExpected)
        wxLogWarning(_("The settings file '%s', line %zu: '=' expected; the line is ignored and kept as it is."), path,
                     problem.line);
    else if (problem.fault == iniLineFault::unclosedGroup)
        wxLogWarning(_("The settings file '%s', line %zu: the group name has no closing ']'; the line is ignored and "
                       "kept as it is."),
                     path, problem.line);
    else
        wxLogWarning(_("The settings file '%s', line %zu: the text after the group name is ignored and kept as it is."),
                     path, problem.line);
}

// Valid UTF-8 as such; anything else byte by byte as Latin-1, as gradient
// files are read. Decided per value, so that one Latin-1 comment or viewer
// command leaves UTF-8 ramps alone.
wxString textOfBytes(const std::string& bytes)
{
    const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.size());
    if (!utf8.empty() || bytes.empty())
        return utf8;
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}

std::string utf8BytesOf(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

} // namespace

void appSettings::load(const wxString& path)
{
    *this = appSettings();
    std::string bytes;
    // Regular files of at most 1 MiB only: a FIFO, a device (a link to
    // /dev/zero) or a folder is refused at once instead of hanging the start.
    int error = 0;
    const readStatus status = readSmallFile(path, bytes, smallFileLimit, &error);
    if (status == readStatus::missing)
        return;
    if (status != readStatus::ok) {
        reportUnusable(path, status, error);
        complete = false;
        return;
    }
    lines = iniText(bytes);
    complete = lines.readInFull();
    reportLineProblems(path);
    readPixelLimit(path);
    refuseControlCharacters(path, lightGradientKey);
    refuseControlCharacters(path, darkGradientKey);
}

// A ramp with a line break, ESC or BEL would break or take over whatever
// shows the art; the built-in ramp stands in for it.
void appSettings::refuseControlCharacters(const wxString& path, const char* key)
{
    const std::optional<iniValue> stored = lines.rootValue(key);
    if (!stored)
        return;
    const std::optional<std::string> control = firstControlCharacterName(utf8BytesOf(textOfBytes(stored->text)));
    if (!control)
        return;
    wxLogWarning(_("The settings file '%s', line %zu: %s holds a control character (%s); the built-in ramp is used "
                   "instead."),
                 readableName(path), stored->line, key, *control);
    refusedRamps.push_back(key);
}

// The first line that could not be read is the one worth a message; the file
// is kept whatever the others hold.
void appSettings::reportLineProblems(const wxString& path) const
{
    bool lossReported = false;
    for (const iniLineProblem& problem : lines.problems()) {
        if (!losesContent(problem.fault))
            reportIgnoredLine(path, problem);
        else if (!lossReported)
            reportLostLine(path, problem);
        lossReported = lossReported || losesContent(problem.fault);
    }
}

void appSettings::readPixelLimit(const wxString& path)
{
    const std::optional<iniValue> stored = lines.rootValue(maxPixelsKey);
    if (!stored)
        return;
    const wxString text = wxExpandEnvVars(textOfBytes(stored->text));
    const long limit = readWholeNumber(utf8BytesOf(text));
    if (limit > 0) {
        pixelLimit = std::uint64_t(limit);
        return;
    }
    wxLogWarning(_("The settings file '%s', line %zu: MaxPixels '%s' is not a whole number above 0; the limit stays "
                   "at %llu pixels."),
                 path, stored->line, text, static_cast<unsigned long long>(defaultMaxPixels));
}

wxString appSettings::gradient(const char* key, const char* fallback) const
{
    const std::optional<iniValue> stored = lines.rootValue(key);
    const bool refused = std::find(refusedRamps.begin(), refusedRamps.end(), key) != refusedRamps.end();
    if (!stored || stored->text.empty() || refused)
        return fallback;
    return textOfBytes(stored->text);
}

wxString appSettings::lightGradient() const
{
    return gradient(lightGradientKey, defaultLightRamp);
}

wxString appSettings::darkGradient() const
{
    return gradient(darkGradientKey, defaultDarkRamp);
}

namespace {

// Sets a gradient line; false when the line would be too long. An unchanged
// value keeps its line as written, Latin-1 bytes and quoting included, as the
// toolkit's store kept it.
bool storeGradient(iniText& into, const char* key, const wxString& value)
{
    const std::optional<iniValue> stored = into.rootValue(key);
    if (stored && textOfBytes(stored->text) == value)
        return true;
    return into.setRootValue(key, utf8BytesOf(value));
}

} // namespace

void appSettings::setGradients(const wxString& light, const wxString& dark)
{
    gradientsToSave = {light, dark};
    unstorable = nullptr;
    if (!storeGradient(lines, lightGradientKey, light))
        unstorable = lightGradientKey;
    if (!storeGradient(lines, darkGradientKey, dark))
        unstorable = darkGradientKey;
}

std::optional<wxString> appSettings::expanded(const char* key) const
{
    const std::optional<iniValue> stored = lines.rootValue(key);
    if (!stored)
        return std::nullopt;
    return wxExpandEnvVars(textOfBytes(stored->text));
}

std::optional<wxString> appSettings::textEditor() const
{
    return expanded(textEditorKey);
}

std::optional<wxString> appSettings::webBrowser() const
{
    return expanded(webBrowserKey);
}

bool appSettings::showSaveDialog() const
{
    return expanded(showSaveDialogKey).value_or(wxString()) == "True";
}

bool appSettings::save(const wxString& path) const
{
    // The file as it is now: lines that someone else added, changed or
    // removed while this program ran stay as they are now.
    std::string now;
    const readStatus status = readSmallFile(path, now);
    iniText current(status == readStatus::ok ? now : std::string());
    if ((status != readStatus::ok && status != readStatus::missing) || !current.readInFull()) {
        wxLogError(_("The settings file '%s' was left unchanged, because it could not be read in full; the "
                     "gradients of this session were not saved."),
                   readableName(path));
        return false;
    }
    const char* tooLong = unstorable;
    if (gradientsToSave && !storeGradient(current, lightGradientKey, gradientsToSave->first))
        tooLong = lightGradientKey;
    if (gradientsToSave && !storeGradient(current, darkGradientKey, gradientsToSave->second))
        tooLong = darkGradientKey;
    if (tooLong) {
        wxLogError(_("The settings file '%s' was left unchanged: %s is too long to be stored (more than %zu bytes)."),
                   readableName(path), tooLong, iniText::maxLineBytes);
        return false;
    }
    const std::string bytes = current.bytes();
    atomicFileSink sink(path);
    return sink.isOpen() && sink.write(bytes.data(), bytes.size()) && sink.commit();
}
