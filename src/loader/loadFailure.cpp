// SPDX-License-Identifier: GPL-3.0-or-later
#include "loader/loadFailure.h"

#include "core/text/utf8Text.h"
#include "loader/confinedStart.h"
#include "platform/textBytes.h"
#include "protocol/decoderGreeting.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <sys/stat.h>
#include <utility>

namespace {

wxString kindOfFile(unsigned mode)
{
    // Only the file-type bits of the mode are compared.
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return _("a folder");
    case S_IFIFO:
        return _("a named pipe");
    case S_IFCHR:
    case S_IFBLK:
        return _("a device");
    case S_IFSOCK:
        return _("a socket");
    }
    // Any other type, a regular file or a symbolic link included, gets the general phrase.
    return _("not a regular file");
}

// The loader's own cases, in the words of describeLoadFailure.
wxString describeLoaderCase(loaderCase seen, const pixelLoad& result, const wxString& shownName, const wxString& reason)
{
    switch (seen) {
    // Cancelled breaks out to the empty string at the end.
    case loaderCase::cancelled: // asked for, so nothing to tell
        break;
    case loaderCase::decoderStopped:
        // error holds a signal number only when exchange saw the decoder die on a signal other
        // than SIGKILL; otherwise it is 0 and the shorter sentence is used.
        if (result.error > 0)
            return wxString::Format(_("'%s' cannot be read as a picture: it made the decoder fail (signal %d)."),
                                    shownName, result.error);
        return wxString::Format(_("'%s' cannot be read as a picture: it made the decoder fail."), shownName);
    // Here timeLimit is the processor seconds; for timedOut, exchange sets it to the wall-clock
    // limit.
    case loaderCase::outOfCpuTime:
        return wxString::Format(_("'%s' took too long to decode: it used more than the limit of %d s of processor "
                                  "time."),
                                shownName, result.timeLimit);
    case loaderCase::timedOut:
        return wxString::Format(_("'%s' took too long to decode: it was not done within the limit of %d s of "
                                  "wall-clock time."),
                                shownName, result.timeLimit);
    case loaderCase::noDecoder:
        // reason is the already escaped text from a failed start, a failed answer buffer or
        // notStarted.
        return wxString::Format(_("'%s' cannot be read: the picture decoder could not be started (%s)."), shownName,
                                reason);
    }
    return wxString();
}

} // namespace

wxString describeLoadFailure(const pixelLoad& result, const wxString& name)
{
    // The decoder's words may quote the picture's own bytes.
    wxString reason = textOfUtf8(escapeControlCharacters(result.reason));
    // Trailing whitespace and one trailing period go, so "bad header. " becomes "bad header" and
    // the format's own period is not doubled.
    reason.Trim().RemoveLast(reason.EndsWith(".") ? 1 : 0); // the sentence adds its own
    const wxString shownName = readableName(name);
    if (const std::optional<loaderCase> seen = result.status.loaderSaw())
        return describeLoaderCase(*seen, result, shownName, reason);
    // loadStatus holds exactly one of the two, so with no loader case the verdict is always
    // present.
    switch (*result.status.decoderSaid()) {
    case decoderVerdict::decoded:
    // Both fall through to the empty string at the end.
    case decoderVerdict::declined: // never a load's outcome
        break;
    case decoderVerdict::cannotOpen:
        // error here is the errno of opening the file.
        return wxString::Format(_("'%s' cannot be opened: %s."), shownName, wxSysErrorMsgStr(result.error));
    case decoderVerdict::notRegular:
        return wxString::Format(_("'%s' is %s, not a picture file."), shownName, kindOfFile(result.fileMode));
    case decoderVerdict::unknownFormat:
        return wxString::Format(_("'%s' is not a picture in any format this program reads."), shownName);
    case decoderVerdict::empty:
        return wxString::Format(_("'%s' is empty: it holds no picture."), shownName);
    case decoderVerdict::tooLarge:
        return wxString::Format(_("'%s' is %llu x %llu pixels, more than the limit of %llu pixels (MaxPixels)."),
                                shownName, (unsigned long long)result.width, (unsigned long long)result.height,
                                (unsigned long long)result.limit);
    case decoderVerdict::damaged:
        return wxString::Format(_("'%s' is damaged: %s."), shownName, reason);
    case decoderVerdict::tooManyScans:
        // exchange moved the scan count from the reply's error field into parts, and the limit
        // from its fileMode field, into limit; the same holds for tiles below.
        return wxString::Format(_("'%s' is a progressive JPEG of %llu scans, more than the limit of %llu."), shownName,
                                (unsigned long long)result.parts, (unsigned long long)result.limit);
    case decoderVerdict::tooManyTiles:
        return wxString::Format(_("'%s' needs more memory to decode than its limit allows: it is an AVIF of %llu "
                                  "tiles, each decoded on its own, and the limit holds %llu."),
                                shownName, (unsigned long long)result.parts, (unsigned long long)result.limit);
    case decoderVerdict::undecodable:
        return wxString::Format(_("'%s' cannot be read as a picture: %s."), shownName, reason);
    }
    return wxString();
}

namespace {

// The layers are joined in a fixed order: seccomp, landlock, namespaces. For example, seccomp and
// namespaces set gives "seccomp, namespaces", and no bits set gives "nothing".
std::string confinementNames(std::uint32_t layers)
{
    const std::pair<std::uint32_t, const char*> names[] = {
        {decoderGreeting::seccomp, "seccomp"},
        {decoderGreeting::landlock, "landlock"},
        {decoderGreeting::namespaces, "namespaces"},
    };
    std::string named;
    for (const auto& [layer, name] : names)
        if (layers & layer)
            named += (named.empty() ? "" : ", ") + std::string(name);
    return named.empty() ? "nothing" : named;
}

} // namespace

wxString describeDecoderConfinement()
{
    // availableConfinement probes the kernel once and caches the result for later calls.
    return wxString::Format(_("decoders confined by: %s"), confinementNames(availableConfinement()));
}
