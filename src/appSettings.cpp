#include "appSettings.h"

#include "core/numberText.h"
#include "core/textArt.h"
#include "fileAccess.h"

#include <wx/confbase.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

const char* const settingsFileName = "config.ini";
const gradientSetting lightGradientSetting = {"LightGradient", "*+~-. "};
const gradientSetting darkGradientSetting = {"DarkGradient", "#RP&$"};
const char* const textEditorKey = "TextEditor";
const char* const webBrowserKey = "WebBrowser";

namespace {

const char* const lightGradientKey = "LightGradient";
const char* const darkGradientKey = "DarkGradient";
const char* const showSaveDialogKey = "ShowSaveDialog";
const char* const maxPixelsKey = "MaxPixels";

// Larger settings files are refused unread, like gradient files.
constexpr off_t maxSettingsBytes = 1 << 20;

enum class readStatus { read, missing, notRegular, tooLarge, failed };

struct readOutcome {
    readStatus status;
    int error = 0;
};

class fileDescriptor {
public:
    explicit fileDescriptor(int descriptor) : fd(descriptor) {}
    ~fileDescriptor()
    {
        if (fd >= 0)
            close(fd);
    }
    fileDescriptor(const fileDescriptor&) = delete;
    fileDescriptor& operator=(const fileDescriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

// Reads a regular file of at most maxSettingsBytes. Opened without blocking
// and checked before the first read, so that a FIFO, a device (a link to
// /dev/zero) or a folder is refused at once instead of hanging the start or
// filling the memory. To be replaced by readWholeFile once that refuses such
// files itself.
readOutcome readSettingsBytes(const wxString& path, std::string& bytes)
{
    const fileDescriptor file(open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return {errno == ENOENT ? readStatus::missing : readStatus::failed, errno};
    struct stat info;
    if (fstat(file.get(), &info) != 0)
        return {readStatus::failed, errno};
    if (!S_ISREG(info.st_mode))
        return {readStatus::notRegular};
    if (info.st_size > maxSettingsBytes)
        return {readStatus::tooLarge};
    // The size is checked again while reading: the file may grow meanwhile.
    bytes.clear();
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = read(file.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {readStatus::failed, errno};
        if (got == 0)
            return {readStatus::read};
        if (bytes.size() + std::size_t(got) > std::size_t(maxSettingsBytes))
            return {readStatus::tooLarge};
        bytes.append(chunk, std::size_t(got));
    }
}

void reportUnusable(const wxString& path, const readOutcome& outcome)
{
    switch (outcome.status) {
    case readStatus::notRegular:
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
                   path, wxSysErrorMsgStr(outcome.error));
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
    const readOutcome outcome = readSettingsBytes(path, bytes);
    if (outcome.status == readStatus::missing)
        return;
    if (outcome.status != readStatus::read) {
        reportUnusable(path, outcome);
        complete = false;
        return;
    }
    lines = iniText(bytes);
    complete = lines.readInFull();
    reportLineProblems(path);
    readPixelLimit(path);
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
    if (!stored || stored->text.empty())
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

void appSettings::storeGradient(const char* key, const wxString& value)
{
    // An unchanged value keeps its line as written, Latin-1 bytes and quoting
    // included, as the toolkit's store kept it.
    const std::optional<iniValue> stored = lines.rootValue(key);
    if (stored && textOfBytes(stored->text) == value)
        return;
    if (!lines.setRootValue(key, utf8BytesOf(value)))
        unstorable = key;
}

void appSettings::setGradients(const wxString& light, const wxString& dark)
{
    unstorable = nullptr;
    storeGradient(lightGradientKey, light);
    storeGradient(darkGradientKey, dark);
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
    if (!complete) {
        wxLogError(_("The settings file '%s' was left unchanged, because it could not be read in full at start; the "
                     "gradients of this session were not saved."),
                   path);
        return false;
    }
    if (unstorable) {
        wxLogError(_("The settings file '%s' was left unchanged: %s is too long to be stored (more than %zu bytes)."),
                   path, unstorable, iniText::maxLineBytes);
        return false;
    }
    const std::string bytes = lines.bytes();
    atomicFileSink sink(path);
    return sink.isOpen() && sink.write(bytes.data(), bytes.size()) && sink.commit();
}

// ----------------------------------------------------------------------------
// The wxFileConfig functions, for the callers not yet moved to appSettings.
// ----------------------------------------------------------------------------

wxFileConfig* loadSettings(const wxString& path)
{
    // A first run has no settings file yet; that is not worth a message.
    if (wxFileName::Exists(path)) {
        wxFileInputStream in(path);
        if (in.IsOk()) {
            wxFileConfig* store;
            {
                // A line with an empty key ("=x") trips a toolkit assertion,
                // which would open a box; the store keeps the line as it is.
                const wxAssertHandler_t previous = wxSetAssertHandler(nullptr);
                store = new wxFileConfig(in, wxConvUTF8);
                wxSetAssertHandler(previous);
            }
            // The toolkit's own report does not name the file.
            if (in.GetLastError() == wxSTREAM_READ_ERROR)
                wxLogError(_("The settings file '%s' could not be read."), path);
            return store;
        }
    }
    wxMemoryInputStream nothing(nullptr, 0);
    return new wxFileConfig(nothing, wxConvUTF8);
}

bool saveSettings(wxFileConfig& store, const wxString& path)
{
    // Saved to memory, then through a temporary file renamed over the old
    // one; a failure leaves the old file and no temporary file behind.
    wxMemoryOutputStream buffer;
    if (!store.Save(buffer, wxConvUTF8)) {
        wxLogError(_("The settings could not be saved to '%s'."), path);
        return false;
    }
    std::string bytes(buffer.GetLength(), '\0');
    buffer.CopyTo(bytes.data(), bytes.size());
    atomicFileSink sink(path);
    return sink.isOpen() && sink.write(bytes.data(), bytes.size()) && sink.commit();
}

wxString readGradient(wxConfigBase& store, const gradientSetting& setting)
{
    // "$" is an ordinary ramp character: "#$HOME" must come back as written.
    const bool expanding = store.IsExpandingEnvVars();
    store.SetExpandEnvVars(false);
    wxString text;
    if (!store.Read(setting.key, &text) || text.empty())
        text = setting.fallback;
    store.SetExpandEnvVars(expanding);
    return text;
}

std::optional<wxString> readViewerCommand(wxConfigBase& store, const char* key)
{
    wxString command;
    if (!store.Read(key, &command))
        return std::nullopt;
    return command;
}

bool saveDialogWanted(wxConfigBase& store)
{
    return store.Read("ShowSaveDialog", wxString()) == "True";
}
