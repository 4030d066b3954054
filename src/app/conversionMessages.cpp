#include "app/conversionMessages.h"

#include <wx/intl.h>

wxString describeConversionFailure(conversionStatus status, const conversionRequest& request,
                                   const outputTarget& target, const wxString& shownPicture)
{
    const bool named = !shownPicture.empty();
    switch (status) {
    case conversionStatus::gridTooLarge:
        if (named)
            return wxString::Format(_("'%s': an output of %ld lines of %ld characters is too large."), shownPicture,
                                    request.rows, request.columns);
        return wxString::Format(_("An output of %ld lines of %ld characters is too large; nothing was written."),
                                request.rows, request.columns);
    case conversionStatus::outOfMemory:
        if (named)
            return wxString::Format(_("'%s': not enough memory for %ld lines of %ld characters."), shownPicture,
                                    request.rows, request.columns);
        return wxString::Format(_("Not enough memory for an output of %ld lines of %ld characters; nothing was "
                                  "written."),
                                request.rows, request.columns);
    case conversionStatus::outputFailed:
        return target.describeFailure();
    case conversionStatus::converted:
        break;
    }
    return wxString();
}
