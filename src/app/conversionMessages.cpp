// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/conversionMessages.h"

#include <wx/intl.h>

// Each failing status gets one sentence, in two forms. With a picture name, the sentence starts
// with that name. Without one, it ends by saying nothing was written. A failed output is the
// exception: its wording comes from the target alone.
wxString describeConversionFailure(conversionStatus status, const conversionRequest& request,
                                   const outputTarget& target, const wxString& shownPicture)
{
    // The converter passes the picture's name and the dialog passes none, so an empty name selects
    // the unnamed form of each sentence.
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
        // The target words this failure itself and names the destination. A fileTarget that was
        // never opened has no sink, so this returns an empty string.
        return target.describeFailure();
    case conversionStatus::noFont:
        if (named)
            return wxString::Format(_("'%s': no monospace font was found to draw the art with (Debian's "
                                      "fonts-dejavu-core has the one it is made for)."),
                                    shownPicture);
        return _("No monospace font was found to draw the art with (Debian's fonts-dejavu-core has the one it is "
                 "made for); nothing was written.");
    case conversionStatus::unreadableFont:
        if (named)
            return wxString::Format(_("'%s': the font '%s' could not be read."), shownPicture,
                                    wxString::FromUTF8(request.fontFile));
        return wxString::Format(_("The font '%s' could not be read; nothing was written."),
                                wxString::FromUTF8(request.fontFile));
    case conversionStatus::pictureTooLarge:
        // The sentence shows the grid size, the cell size and the maxPictureSide limit, so the
        // user can see which one to reduce.
        if (named)
            return wxString::Format(_("'%s': a picture of %ld lines of %ld characters in cells of %d x %d pixels "
                                      "would be more than %ld pixels on a side."),
                                    shownPicture, request.rows, request.columns, request.cells.width,
                                    request.cells.height, maxPictureSide);
        return wxString::Format(_("A picture of %ld lines of %ld characters in cells of %d x %d pixels would be more "
                                  "than %ld pixels on a side; nothing was written."),
                                request.rows, request.columns, request.cells.width, request.cells.height,
                                maxPictureSide);
    // Success has no sentence and leaves the switch.
    case conversionStatus::converted:
        break;
    }
    // Reached for converted, giving the empty string the header promises for success.
    return wxString();
}
