// SPDX-License-Identifier: GPL-3.0-or-later
// The main dialog's conversion controls: the cutoff slider and its filter,
// the output size fields, and the two Convert buttons.

#include "dialog/mainDialog.h"

#include "app/conversionMessages.h"
#include "app/conversionPipeline.h"
#include "app/fileAccess.h"
#include "core/size/numberText.h"
#include "core/text/utf8Text.h"
#include "dialog/imageOps.h"
#include "dialog/viewerLaunch.h"
#include "platform/textBytes.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

const char* const textFileName = "/tempfile.txt";
const char* const htmlFileName = "/tempfile.html";

long wholeNumberIn(const wxTextCtrl* field)
{
    return readWholeNumber(utf8Of(field->GetValue()));
}

double decimalNumberIn(const wxTextCtrl* field)
{
    return readDecimalNumber(utf8Of(field->GetValue()));
}

// Writes a field only when its text would change; the write raises the
// field's text event, an unchanged field raises none.
void setIfDifferent(wxTextCtrl* field, const wxString& text)
{
    if (field->GetValue() != text)
        field->SetValue(text);
}

} // namespace

int* mainDialogBox::namedCutoff(cutoffName* name)
{
    cutoffName named;
    if (!cutoffAtFilterEntry(selectFilter->GetSelection(), &named))
        return nullptr;
    if (name)
        *name = named;
    switch (named) {
    case cutoffName::lower:
        return &lowerCutoff;
    case cutoffName::median:
        return &medianCutoff;
    case cutoffName::upper:
        break;
    }
    return &upperCutoff;
}

void mainDialogBox::renderPreview()
{
    imagePreview->SetBitmap(wxBitmap(makePreview(sourceImage, cutoffs())));
}

void mainDialogBox::colorSelectUpdate(wxUpdateUIEvent& event)
{
    currentValue->SetValue(formatWhole(colorSelect->GetValue()));
    bool changed = false;
    cutoffName name;
    int* cutoff = namedCutoff(&name);
    if (cutoff && colorSelect->GetValue() != *cutoff) {
        if (!cutoffAccepts(name, colorSelect->GetValue(), cutoffs()))
            colorSelect->SetValue(*cutoff);
        *cutoff = colorSelect->GetValue();
        changed = true;
    }
    if (changed && sourceImage.IsOk())
        renderPreview();
    event.Skip();
}

void mainDialogBox::selectFilterUpdated(wxCommandEvent& event)
{
    if (int* cutoff = namedCutoff())
        colorSelect->SetValue(*cutoff);
    event.Skip();
}

void mainDialogBox::currentValueUpdated(wxCommandEvent& event)
{
    if (currentValue && colorSelect)
        colorSelect->SetValue(int(std::clamp(wholeNumberIn(currentValue), 0L, 256L)));
    event.Skip();
}

// ----------------------------------------------------------------------------
// output size fields
// ----------------------------------------------------------------------------

// The four handlers differ on purpose, and the differences are the dialog's
// behaviour: the width handlers count the guard down where the height ones
// clear it, and the character width writes its percent even when the text is
// equal while the other three write only a changed text (so an equal text
// raises no event and leaves the guard up for the next one). Made alike, they
// would change which typed value is echoed; tests/dialog/sizeFieldsTest.cpp
// pins each case (theGuardSwallowsOneEventAfterAnEqualText,
// loadingTheSamePictureTwiceLeavesTheGuardRaised).

void mainDialogBox::scaleToPixelWidthUpdated(wxCommandEvent& event)
{
    if (sourceImage.IsOk()) {
        if (scaleUpdateGuard != 0) {
            --scaleUpdateGuard;
        } else {
            scaleUpdateGuard = 1;
            percentScaleWidth->SetValue(
                formatFixed(countToPercent(wholeNumberIn(scaleToPixelWidth), sourceImage.GetWidth())));
        }
    }
    event.Skip();
}

void mainDialogBox::percentScaleWidthUpdated(wxCommandEvent& event)
{
    if (sourceImage.IsOk()) {
        if (scaleUpdateGuard != 0) {
            --scaleUpdateGuard;
        } else {
            scaleUpdateGuard = 1;
            setIfDifferent(scaleToPixelWidth,
                           formatWhole(percentToCount(decimalNumberIn(percentScaleWidth), sourceImage.GetWidth())));
        }
    }
    event.Skip();
}

void mainDialogBox::scaleToPixelHeightUpdated(wxCommandEvent& event)
{
    if (sourceImage.IsOk()) {
        if (scaleUpdateGuard != 0) {
            scaleUpdateGuard = 0;
        } else {
            scaleUpdateGuard = 1;
            setIfDifferent(percentScaleHeight,
                           formatFixed(countToPercent(wholeNumberIn(scaleToPixelHeight), sourceImage.GetHeight())));
        }
    }
    event.Skip();
}

void mainDialogBox::percentScaleHeightUpdated(wxCommandEvent& event)
{
    if (sourceImage.IsOk()) {
        if (scaleUpdateGuard != 0) {
            scaleUpdateGuard = 0;
        } else {
            scaleUpdateGuard = 1;
            setIfDifferent(scaleToPixelHeight,
                           formatWhole(percentToCount(decimalNumberIn(percentScaleHeight), sourceImage.GetHeight())));
        }
    }
    event.Skip();
}

// ----------------------------------------------------------------------------
// conversions
// ----------------------------------------------------------------------------

void mainDialogBox::fillEmptyGradient(wxTextCtrl* field, const wxString& stored)
{
    if (field->GetValue().empty())
        field->SetValue(stored);
}

void mainDialogBox::convert(outputKind kind)
{
    const bool html = kind == outputKind::html;
    wxFileDialog saveDialog(this, _("Select or enter a filename to save as."), "", "",
                            html ? "*Text Files(*.html)|.html|All Files(*.*)|*.*"
                                 : "*Text Files(*.txt)|.txt|All Files(*.*)|*.*",
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    fillEmptyGradient(lightGradient, settings.lightGradient());
    fillEmptyGradient(darkGradient, settings.darkGradient());
    if (!rampsFreeOfControlCharacters())
        return;

    wxString path = temp_dir() + (html ? htmlFileName : textFileName);
    if (settings.showSaveDialog()) {
        if (saveDialog.ShowModal() != wxID_OK)
            return;
        path = chosenPath(saveDialog);
    }
    if (sourceFile && isSameFile(identityOf(path), *sourceFile)) {
        wxLogError(_("'%s' is the picture being converted; it was not overwritten."), readableName(path));
        return;
    }

    conversionRequest request;
    request.rows = wholeNumberIn(scaleToPixelHeight);
    request.columns = 2 * wholeNumberIn(scaleToPixelWidth);
    request.cutoffs = cutoffs();
    request.light = splitRamp(utf8Of(lightGradient->GetValue()));
    request.dark = splitRamp(utf8Of(darkGradient->GetValue()));
    request.format = html ? outputFormat::html : outputFormat::text;
    wxBusyCursor busy;
    fileTarget target(path);
    const conversionStatus status = convertPicture(sourceImage, request, target);
    if (!html) {
        lowerCutoff = request.cutoffs.lower;
        upperCutoff = request.cutoffs.upper;
    }
    if (status != conversionStatus::converted) {
        if (const wxString failure = describeConversionFailure(status, request, target); !failure.empty())
            wxLogError("%s", failure);
        return;
    }
    if (const wxString note = target.describeInPlaceWrite(); !note.empty())
        wxLogVerbose("%s", note);
    launchViewer(html ? settings.webBrowser() : settings.textEditor(), path,
                 html ? viewerKind::webBrowser : viewerKind::textEditor);
}

bool mainDialogBox::rampsFreeOfControlCharacters() const
{
    // TRANSLATORS: "light" and "dark" fill the %s of "The %s ramp field holds ..." and "The %s ramp in '%s' ...".
    for (const auto& [field, name] : {std::pair{lightGradient, _("light")}, std::pair{darkGradient, _("dark")}}) {
        // A line break would break the art's lines, and ESC or BEL would be
        // obeyed by a terminal showing the art.
        if (const auto control = firstControlCharacterName(utf8Of(field->GetValue()))) {
            wxLogError(_("The %s ramp field holds a control character (%s), which a ramp can't hold; nothing was "
                         "converted."),
                       name, *control);
            return false;
        }
    }
    return true;
}

void mainDialogBox::convertPlainTextClick(wxCommandEvent& event)
{
    convert(outputKind::text);
    event.Skip();
}

void mainDialogBox::convertHTMLClick(wxCommandEvent& event)
{
    convert(outputKind::html);
    event.Skip();
}
