// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appSettings.h"

#include "app/fileAccess.h"
#include "app/pathsOnDisk.h"
#include "core/rule/textArt.h"
#include "core/size/numberText.h"
#include "core/text/utf8Text.h"
#include "platform/textBytes.h"

#include <wx/intl.h>
#include <wx/log.h> // wxSysErrorMsgStr
#include <wx/confbase.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Loads and saves the program's settings file, kept as raw INI lines so that saving changes only
// the gradient lines. load resets the object, refuses a file that another user may have planted or
// that is not a small regular file, then parses it and records notices for faulty lines, a bad
// pixel limit and ramps holding control characters; the getters read values from those lines on
// demand. setGradients applies the new ramps and remembers them, and save rereads the file as it
// is at that moment, applies just those ramps and writes it through an atomic sink, reporting any
// problem as one settingsNotice. The foreign flag set at load makes save refuse at once.
const char* const settingsFileName = "config.ini";

namespace {

const char* const textEditorKey = "TextEditor";
const char* const webBrowserKey = "WebBrowser";
const char* const lightGradientKey = "LightGradient";
const char* const darkGradientKey = "DarkGradient";
const char* const showSaveDialogKey = "ShowSaveDialog";
const char* const maxPixelsKey = "MaxPixels";

// Folder, device, pipe and socket all become notRegularFile, tooLarge keeps its own kind, and
// every other failed status becomes unreadable; load returns on a missing file before calling
// this.
settingsNotice::kind unusableKind(readStatus status)
{
    switch (status) {
    case readStatus::folder:
    case readStatus::device:
    case readStatus::pipe:
    case readStatus::socket:
        return settingsNotice::kind::notRegularFile;
    case readStatus::tooLarge:
        return settingsNotice::kind::tooLarge;
    default:
        return settingsNotice::kind::unreadable;
    }
}

// One notice kind per parser fault; the return after the switch serves textAfterGroup and also any
// value outside the listed faults.
settingsNotice::kind kindOfLineFault(iniLineFault fault)
{
    switch (fault) {
    case iniLineFault::nulByte:
        return settingsNotice::kind::nulByte;
    case iniLineFault::tooLong:
        return settingsNotice::kind::lineTooLong;
    case iniLineFault::equalsExpected:
        return settingsNotice::kind::equalsExpected;
    case iniLineFault::unclosedGroup:
        return settingsNotice::kind::unclosedGroup;
    case iniLineFault::textAfterGroup:
        break;
    }
    return settingsNotice::kind::textAfterGroup;
}

// Valid UTF-8 as such; anything else byte by byte as Latin-1, as gradient
// files are read. Decided per value, so that one Latin-1 comment or viewer
// command leaves UTF-8 ramps alone.
wxString textOfBytes(const std::string& bytes)
{
    const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.size());
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8, so an empty result from
    // non-empty bytes selects the Latin-1 reading: "caf\xE9" fails as UTF-8 and comes back as
    // "café".
    if (!utf8.empty() || bytes.empty())
        return utf8;
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}

std::string utf8BytesOf(const wxString& text)
{
    // The length comes from the buffer, not from a terminator, so the whole encoded text is kept.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

// A folder any user may add files to, or replace them in: without the
// sticky bit, another user can swap the file at any moment.
bool openToEveryone(const std::string& folder)
{
    struct stat info;
    // A failed stat counts as not open. A folder of mode 0777 counts; one of mode 1777, where the
    // sticky bit lets only owners remove or rename their files, does not.
    return stat(folder.c_str(), &info) == 0 && (info.st_mode & S_IWOTH) && !(info.st_mode & S_ISVTX);
}

bool trustedOwner(uid_t owner)
{
    // Only the effective user's own files and root's pass.
    return owner == geteuid() || owner == 0;
}

// Always returns a notice; the optional return type lets callers assign it straight to an optional
// result.
std::optional<settingsNotice> foreignOwner(uid_t owner)
{
    settingsNotice foreign;
    foreign.what = settingsNotice::kind::ownedByOther;
    foreign.owner = unsigned(owner);
    return foreign;
}

// Why the settings at `path` may have been planted by someone else, as git
// refuses a repository another user owns: the file, or any link that leads
// to it, is neither this user's nor root's, or one of them lies in a folder
// open to everyone without the sticky bit. Nothing for a file of our own, or
// for none at all.
std::optional<settingsNotice> plantedBySomeoneElse(const wxString& path)
{
    // found keeps the first reason seen; inOpenFolder sets it and returns true when the folder
    // holding `name` is open to everyone.
    std::optional<settingsNotice> found;
    const auto inOpenFolder = [&found](const std::string& name) {
        if (!openToEveryone(folderOf(name)))
            return false;
        found = settingsNotice{};
        found->what = settingsNotice::kind::inOpenFolder;
        found->detail = wxString::FromUTF8(folderOf(name));
        return true;
    };
    // The callback runs for each link on the way to the file; returning false stops the walk as
    // soon as a reason exists. A foreign owner short-circuits the folder check, so an owner reason
    // is never overwritten by a folder one.
    const linkChainEnd chain = walkLinks(systemName(path), [&](const std::string& link, const struct stat& info) {
        if (!trustedOwner(info.st_uid))
            found = foreignOwner(info.st_uid);
        return !found && !inOpenFolder(link);
    });
    // A reason from a link returns here, and so does a chain that does not end at an existing
    // entry, which gives nothing for a missing file.
    if (found || chain.how != chainEnd::entry)
        return found;
    // The file itself gets the same two checks, its owner first and then its folder.
    if (!trustedOwner(chain.info.st_uid))
        return foreignOwner(chain.info.st_uid);
    inOpenFolder(chain.path);
    return found;
}

} // namespace

// Errors are the kinds where the file is not used or not written in full; line faults that only
// skip a line, a refused ramp, a bad MaxPixels and an in-place write are not.
bool settingsNotice::isError() const
{
    switch (what) {
    case kind::notRegularFile:
    case kind::ownedByOther:
    case kind::inOpenFolder:
    case kind::tooLarge:
    case kind::unreadable:
    case kind::nulByte:
    case kind::lineTooLong:
    case kind::notReadInFullAtSave:
    case kind::tooLongToStore:
    case kind::writeFailed:
        return true;
    default:
        return false;
    }
}

// Each kind becomes one translated sentence; writtenInPlace passes on the sink's own description,
// and the empty string after the switch covers values outside the kinds.
wxString describeSettingsNotice(const settingsNotice& notice, const wxString& path)
{
    using kind = settingsNotice::kind;
    switch (notice.what) {
    case kind::notRegularFile:
        return wxString::Format(_("The settings file '%s' is not a regular file; the default settings are used, and "
                                  "the file is left as it is."),
                                path);
    case kind::ownedByOther:
        return wxString::Format(_("The settings file '%s' belongs to another user (user ID %u), who may have put it "
                                  "there; it is neither used nor written, and the default settings are used."),
                                readableName(path), notice.owner);
    case kind::inOpenFolder:
        return wxString::Format(_("The settings file '%s' lies in a folder that any user may change ('%s'); it is "
                                  "neither used nor written, and the default settings are used."),
                                readableName(path), readableName(notice.detail));
    case kind::tooLarge:
        return wxString::Format(_("The settings file '%s' is larger than 1 MiB; the default settings are used, and "
                                  "the file is left as it is."),
                                path);
    case kind::unreadable:
        return wxString::Format(_("The settings file '%s' cannot be read (%s); the default settings are used, and the "
                                  "file is left as it is."),
                                path, wxSysErrorMsgStr(notice.error));
    case kind::nulByte:
        return wxString::Format(_("The settings file '%s' cannot be read in full: line %zu holds a NUL byte. The "
                                  "other lines are used, and the file is left as it is."),
                                path, notice.line);
    case kind::lineTooLong:
        return wxString::Format(_("The settings file '%s' cannot be read in full: line %zu is longer than %zu bytes. "
                                  "The other lines are used, and the file is left as it is."),
                                path, notice.line, iniText::maxLineBytes);
    case kind::equalsExpected:
        return wxString::Format(_("The settings file '%s', line %zu: '=' expected; the line is ignored and kept as it "
                                  "is."),
                                path, notice.line);
    case kind::unclosedGroup:
        return wxString::Format(_("The settings file '%s', line %zu: the group name has no closing ']'; the line is "
                                  "ignored and kept as it is."),
                                path, notice.line);
    case kind::textAfterGroup:
        return wxString::Format(_("The settings file '%s', line %zu: the text after the group name is ignored and "
                                  "kept as it is."),
                                path, notice.line);
    case kind::controlCharacter:
        return wxString::Format(_("The settings file '%s', line %zu: %s holds a control character (%s); the built-in "
                                  "ramp is used instead."),
                                readableName(path), notice.line, notice.key, notice.detail);
    case kind::badMaxPixels:
        return wxString::Format(_("The settings file '%s', line %zu: MaxPixels '%s' is not a whole number above 0; "
                                  "the limit stays at %llu pixels."),
                                path, notice.line, notice.detail, static_cast<unsigned long long>(defaultMaxPixels));
    case kind::notReadInFullAtSave:
        return wxString::Format(_("The settings file '%s' was left unchanged, because it could not be read in full; "
                                  "the gradients of this session were not saved."),
                                readableName(path));
    case kind::tooLongToStore:
        return wxString::Format(_("The settings file '%s' was left unchanged: %s is too long to be stored (more than "
                                  "%zu bytes)."),
                                readableName(path), notice.key, iniText::maxLineBytes);
    case kind::writeFailed:
        return describeWriteFailure(notice.output);
    case kind::writtenInPlace:
        return notice.detail;
    }
    return wxString();
}

// Starts from a default-constructed object, so a second load drops earlier notices, refused ramps,
// lines and pixel limit.
void appSettings::load(const wxString& path)
{
    *this = appSettings();
    // A possibly planted file is not read at all.
    if (std::optional<settingsNotice> planted = plantedBySomeoneElse(path)) {
        found.push_back(*planted);
        complete = false;
        foreign = true;
        return;
    }
    std::string bytes;
    // Regular files of at most 1 MiB only: a FIFO, a device (a link to
    // /dev/zero) or a folder is refused at once instead of hanging the start.
    int error = 0;
    const readStatus status = readSmallFile(path, bytes, smallFileLimit, &error);
    // A missing file is not a fault: the defaults stay and no notice is added.
    if (status == readStatus::missing)
        return;
    if (status != readStatus::ok) {
        settingsNotice unusable;
        unusable.what = unusableKind(status);
        unusable.error = error;
        found.push_back(unusable);
        complete = false;
        return;
    }
    // Notices land in found in this order: line faults, then MaxPixels, then the light ramp and
    // the dark ramp.
    lines = iniText(bytes);
    complete = lines.readInFull();
    noteLineProblems();
    readPixelLimit();
    refuseControlCharacters(lightGradientKey);
    refuseControlCharacters(darkGradientKey);
}

// A ramp with a line break, ESC or BEL would break or take over whatever
// shows the art; the built-in ramp stands in for it.
void appSettings::refuseControlCharacters(const char* key)
{
    const std::optional<iniValue> stored = lines.rootValue(key);
    if (!stored)
        return;
    // The stored bytes are decoded as textOfBytes does and encoded back to UTF-8, so a ramp stored
    // as Latin-1 is checked character by character; the name of the first control character found
    // goes into the notice.
    const std::optional<std::string> control = firstControlCharacterName(utf8BytesOf(textOfBytes(stored->text)));
    if (!control)
        return;
    settingsNotice refused;
    refused.what = settingsNotice::kind::controlCharacter;
    refused.line = stored->line;
    refused.key = key;
    refused.detail = *control;
    found.push_back(refused);
    // The stored line itself stays in lines; gradient() consults this list and hands out the
    // built-in ramp instead.
    refusedRamps.push_back(key);
}

// The first line that could not be read is the one worth a message; the file
// is kept whatever the others hold.
void appSettings::noteLineProblems()
{
    bool lossNoted = false;
    for (const iniLineProblem& problem : lines.problems()) {
        if (!losesContent(problem.fault) || !lossNoted) {
            settingsNotice notice;
            notice.what = kindOfLineFault(problem.fault);
            notice.line = problem.line;
            found.push_back(notice);
        }
        lossNoted = lossNoted || losesContent(problem.fault);
    }
}

void appSettings::readPixelLimit()
{
    const std::optional<iniValue> stored = lines.rootValue(maxPixelsKey);
    if (!stored)
        return;
    // Environment variables are expanded before the number is read. Only a result above zero
    // replaces pixelLimit; zero, a negative number or anything readWholeNumber does not turn into
    // a positive number leaves the limit as it was and records the expanded text.
    const wxString text = wxExpandEnvVars(textOfBytes(stored->text));
    const long limit = readWholeNumber(utf8BytesOf(text));
    if (limit > 0) {
        pixelLimit = std::uint64_t(limit);
        return;
    }
    settingsNotice notANumber;
    notANumber.what = settingsNotice::kind::badMaxPixels;
    notANumber.line = stored->line;
    notANumber.detail = text;
    found.push_back(notANumber);
}

wxString appSettings::gradient(const char* key, const char* fallback) const
{
    const std::optional<iniValue> stored = lines.rootValue(key);
    const bool refused = std::find(refusedRamps.begin(), refusedRamps.end(), key) != refusedRamps.end();
    // An absent key, an empty value and a refused ramp all give the fallback.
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
    // The comparison is on decoded text, so a ramp stored as Latin-1 or quoted matches its own
    // displayed value and its line is left untouched; setRootValue stores UTF-8.
    if (stored && textOfBytes(stored->text) == value)
        return true;
    return into.setRootValue(key, utf8BytesOf(value));
}

} // namespace

void appSettings::setGradients(const wxString& light, const wxString& dark)
{
    // Both ramps are applied to the loaded lines now and remembered for save to apply again to the
    // file as it is then; unstorable holds the last key that did not fit, the dark one when both
    // fail.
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
    // A missing key gives nullopt, which callers can tell apart from an empty value.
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
    // Only the exact text "True" after expansion turns the dialog on; "true", "1" or a missing key
    // give false.
    return expanded(showSaveDialogKey).value_or(wxString()) == "True";
}

bool appSettings::save(const wxString& path, std::optional<settingsNotice>& notice) const
{
    notice.reset();
    if (foreign) // said at load
        return false;
    // Ownership and folders are checked again, as the file or its links may have changed since
    // load.
    if ((notice = plantedBySomeoneElse(path)))
        return false;
    // The file as it is now: lines that someone else added, changed or
    // removed while this program ran stay as they are now.
    std::string now;
    const readStatus status = readSmallFile(path, now);
    // A missing file starts from empty text, so save creates a file holding only the gradient
    // lines.
    iniText current(status == readStatus::ok ? now : std::string());
    if ((status != readStatus::ok && status != readStatus::missing) || !current.readInFull()) {
        notice = settingsNotice{};
        notice->what = settingsNotice::kind::notReadInFullAtSave;
        return false;
    }
    // The save is refused when a ramp did not fit at setGradients or does not fit in the reread
    // file; the file is then left unchanged.
    const char* tooLong = unstorable;
    if (gradientsToSave && !storeGradient(current, lightGradientKey, gradientsToSave->first))
        tooLong = lightGradientKey;
    if (gradientsToSave && !storeGradient(current, darkGradientKey, gradientsToSave->second))
        tooLong = darkGradientKey;
    if (tooLong) {
        notice = settingsNotice{};
        notice->what = settingsNotice::kind::tooLongToStore;
        notice->key = tooLong;
        return false;
    }
    const std::string bytes = current.bytes();
    atomicFileSink sink(path);
    // A failure to open, write or commit is reported through the sink's own failure description.
    if (!sink.isOpen() || !sink.write(bytes.data(), bytes.size()) || !sink.commit()) {
        notice = settingsNotice{};
        notice->what = settingsNotice::kind::writeFailed;
        notice->output = sink.failure();
        return false;
    }
    // Writing in place still counts as success, but carries a notice with the sink's description;
    // isError does not count it as an error.
    if (sink.writtenInPlace()) {
        notice = settingsNotice{};
        notice->what = settingsNotice::kind::writtenInPlace;
        notice->detail = sink.describeInPlaceWrite();
    }
    return true;
}
