#include "app/conversionPipeline.h"

#include "core/rule/htmlPage.h"
#include "core/size/outputSize.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>
#include <cstdio>

byteSink* fileTarget::open()
{
    sink = std::make_unique<atomicFileSink>(path);
    return sink->isOpen() ? sink.get() : nullptr;
}

bool fileTarget::commit()
{
    return sink && sink->commit();
}

wxString fileTarget::describeFailure() const
{
    return sink ? describeWriteFailure(sink->failure()) : wxString();
}

wxString fileTarget::describeInPlaceWrite() const
{
    return sink ? sink->describeInPlaceWrite() : wxString();
}

bool standardOutputTarget::write(const char* data, std::size_t size)
{
    if (std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0)
        return true;
    if (!failed)
        failure = errno;
    failed = true;
    return false;
}

bool standardOutputTarget::commit()
{
    return !failed;
}

wxString standardOutputTarget::describeFailure() const
{
    if (!failed)
        return wxString();
    return wxString::Format(_("Writing '%s' to standard output failed (%s)."), shownName, wxSysErrorMsgStr(failure));
}

namespace {

bool writeGrid(const pixelGrid& grid, conversionRequest& request, byteSink& out)
{
    switch (request.format) {
    case outputFormat::html:
        return writeHtmlPage(grid, request.columns, request.rows, request.cutoffs, out);
    case outputFormat::ansi:
        return writeAnsiArt(grid, request.columns, request.rows, request.cutoffs, request.light, request.dark,
                            request.colours, out);
    case outputFormat::text:
        break;
    }
    return writeTextArt(grid, request.columns, request.rows, request.cutoffs, request.light, request.dark, out);
}

} // namespace

conversionStatus convertGrid(const pixelGrid& working, conversionRequest& request, outputTarget& target)
{
    if (!gridSizeFits(request.columns, request.rows))
        return conversionStatus::gridTooLarge;
    byteSink* out = target.open();
    if (!out)
        return conversionStatus::outputFailed;
    if (!writeGrid(working, request, *out) || !target.commit())
        return conversionStatus::outputFailed;
    return conversionStatus::converted;
}
