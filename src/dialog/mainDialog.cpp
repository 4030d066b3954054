// The main dialog: control creation, event table, settings at start and exit,
// and the handlers of every control.

#include "dialog/mainDialog.h"

#include "app/appSettings.h"
#include "app/conversionMessages.h"
#include "app/conversionPipeline.h"
#include "app/fileAccess.h"
#include "app/temporaryPictureCopy.h"
#include "core/rule/htmlPage.h"
#include "core/size/numberText.h"
#include "core/text/gradientFile.h"
#include "core/text/utf8Text.h"
#include "dialog/imageOps.h"
#include "dialog/resources.h"
#include "dialog/viewerLaunch.h"
#include "image/pictureHandlers.h"
#include "platform/textBytes.h"
#include "version.h"

#include <wx/intl.h>
#include <wx/busyinfo.h>
#include <wx/clipbrd.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

// ----------------------------------------------------------------------------
// event table
// ----------------------------------------------------------------------------

// clang-format off
wxBEGIN_EVENT_TABLE(mainDialogBox, wxDialog)
    EVT_CLOSE(mainDialogBox::mainDialogBoxClose)
    EVT_BUTTON(ID_CONVERTPLAINTEXT, mainDialogBox::convertPlainTextClick)
    EVT_BUTTON(ID_CONVERTHTML, mainDialogBox::convertHTMLClick)
    EVT_BUTTON(ID_ABOUTBUTTON, mainDialogBox::aboutButtonClick)
    EVT_TEXT(ID_PERCENTSCALEHEIGHT, mainDialogBox::percentScaleHeightUpdated)
    EVT_TEXT(ID_SCALETOPIXELHEIGHT, mainDialogBox::scaleToPixelHeightUpdated)
    EVT_TEXT(ID_PERCENTSCALEWIDTH, mainDialogBox::percentScaleWidthUpdated)
    EVT_TEXT(ID_SCALETOPIXELWIDTH, mainDialogBox::scaleToPixelWidthUpdated)
    EVT_BUTTON(ID_OPENIMAGEBUTTON, mainDialogBox::openImageButtonClick)
    EVT_BUTTON(ID_OPENGRADIENTBUTTON, mainDialogBox::openGradientButtonClick)
    EVT_TEXT(ID_SELECTFILTER, mainDialogBox::selectFilterUpdated)
    EVT_UPDATE_UI(ID_COLORSELECT, mainDialogBox::colorSelectUpdate)
    EVT_TEXT(ID_CURRENTVALUE, mainDialogBox::currentValueUpdated)
wxEND_EVENT_TABLE()
// clang-format on

// ----------------------------------------------------------------------------
// helpers
// ----------------------------------------------------------------------------

namespace {

const char* const textFileName = "/tempfile.txt";
const char* const htmlFileName = "/tempfile.html";

// After a real choice only the chooser's own path is right: a path typed into
// its location bar, or a file picked from "Recent", lies outside the folder it
// shows, which is what GetDirectory gives. A dialog answered without being
// shown (a test hook) leaves that path empty for a while on GTK, but then the
// folder and name are filled at once.
wxString chosenPath(const wxFileDialog& dialog)
{
    const wxString path = dialog.GetPath();
    if (!path.empty())
        return path;
    return wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
}

// A ramp's first control character, shown as `cat -v` shows it; empty when
// it has none. Ramps may hold none: a line break would break the art's lines,
// and ESC or BEL would be obeyed by a terminal showing the art.
wxString controlCharacterIn(const std::string& ramp)
{
    const std::size_t at = findControlCharacter(ramp);
    return at == std::string::npos ? wxString() : wxString(controlCharacterName(static_cast<unsigned char>(ramp[at])));
}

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

// Static texts take their best width where the drawn width would cut them.
// Measured from the label's own font: while the dialog is being built, GTK's
// best size still uses the theme's larger font and would overlap neighbours.
void fitLabel(wxStaticText* label)
{
    const int needed = label->GetTextExtent(label->GetLabelText()).x + 1;
    const wxSize now = label->GetSize();
    if (needed > now.x)
        label->SetSize(wxSize(needed, now.y));
}

// Hands the names of files dropped onto the dialog to `take`, after the drop
// has finished: a message box shown while GTK still runs the drag would hold
// the drag source too.
class droppedFilesTarget : public wxFileDropTarget {
public:
    droppedFilesTarget(wxEvtHandler* receiver, std::function<void(const wxArrayString&)> handler)
        : owner(receiver), take(std::move(handler))
    {
    }
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override
    {
        owner->CallAfter([handler = take, files] { handler(files); });
        return !files.empty();
    }

private:
    wxEvtHandler* owner;
    std::function<void(const wxArrayString&)> take;
};

// Encoded pictures that other programs put on the clipboard, in the order
// they are preferred: lossless and common first. Each goes through the
// picture decoder like a file.
const char* const pastedPictureTypes[] = {"image/png", "image/bmp", "image/x-bmp", "image/tiff", "image/webp",
                                          "image/avif", "image/heic", "image/heif", "image/jpeg", "image/gif",
                                          "image/x-portable-anymap", "image/svg+xml"};

// A dropped file is taken for a gradient file when Open Gradient would read
// its marker; anything else (unreadable ones included) is left to the picture
// loader, whose messages say what is wrong with it.
bool looksLikeGradientFile(const wxString& path)
{
    std::string bytes;
    return readSmallFile(path, bytes) == readStatus::ok && isGradientFile(bytes);
}

bool isCtrlV(const wxKeyEvent& event)
{
    return event.GetModifiers() == wxMOD_CONTROL && (event.GetKeyCode() == 'V' || event.GetKeyCode() == 'v');
}

} // namespace

wxString temp_dir()
{
    wxString folder;
    if (wxGetEnv("temp", &folder))
        return folder;
    return "/tmp/";
}

// ----------------------------------------------------------------------------
// construction and destruction
// ----------------------------------------------------------------------------

mainDialogBox::mainDialogBox(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                             const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style)
{
    useByteExactFileNames();
    settings.load(settingsFileName);
    pictures.setLimits(loadLimits{settings.maxPixels()});
    CreateGUIControls();
    addPictureHandlers();
    SetDropTarget(new droppedFilesTarget(this, [this](const wxArrayString& files) { openFiles(files); }));
    Bind(wxEVT_CHAR_HOOK, &mainDialogBox::keyPressed, this);
}

mainDialogBox::~mainDialogBox()
{
    settings.setGradients(lightGradient->GetValue(), darkGradient->GetValue());
    // Closing goes on either way; a failed save has said why.
    (void)settings.save(settingsFileName);
}

void mainDialogBox::CreateGUIControls()
{
    // The control sizes were drawn for a small dialog font; GTK's default
    // theme font would clip the labels.
    SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    SetSize(8, 8, 358, 399);
    SetTitle(_("Brevant Tessarine V. " TESSARINE_VERSION));
    Centre(wxBOTH);
    SetIcon(wxIcon(mainDialogBox_XPM));

    openFileDialog = new wxFileDialog(this, _("Select an Image File"), "", "", "*.*", wxFD_OPEN);

    convertPlainText = new wxButton(this, ID_CONVERTPLAINTEXT, _("&Plain-Text Convert"), wxPoint(128, 312),
                                    wxSize(97, 25), 0, wxDefaultValidator, wxT("convertPlainText"));
    convertHTML = new wxButton(this, ID_CONVERTHTML, _("&HTML Convert"), wxPoint(232, 312), wxSize(97, 25), 0,
                               wxDefaultValidator, wxT("convertHTML"));
    aboutButton = new wxButton(this, ID_ABOUTBUTTON, _("&About"), wxPoint(16, 312), wxSize(73, 25), 0,
                               wxDefaultValidator, wxT("aboutButton"));
    percentScaleHeight = new wxTextCtrl(this, ID_PERCENTSCALEHEIGHT, _("0"), wxPoint(248, 264), wxSize(65, 21), 0,
                                        wxDefaultValidator, wxT("percentScaleHeight"));
    percentScaleHeight->SetMaxLength(0);
    scaleToPixelHeight = new wxTextCtrl(this, ID_SCALETOPIXELHEIGHT, _("0"), wxPoint(248, 232), wxSize(65, 21), 0,
                                        wxDefaultValidator, wxT("scaleToPixelHeight"));
    scaleToPixelHeight->SetMaxLength(0);
    percentScaleWidth = new wxTextCtrl(this, ID_PERCENTSCALEWIDTH, _("0"), wxPoint(112, 264), wxSize(65, 21), 0,
                                       wxDefaultValidator, wxT("percentScaleWidth"));
    percentScaleWidth->SetMaxLength(0);
    scaleToPixelWidth = new wxTextCtrl(this, ID_SCALETOPIXELWIDTH, _("0"), wxPoint(112, 232), wxSize(65, 21), 0,
                                       wxDefaultValidator, wxT("scaleToPixelWidth"));
    scaleToPixelWidth->SetMaxLength(0);
    openImageButton = new wxButton(this, ID_OPENIMAGEBUTTON, _("&Open Image"), wxPoint(160, 40), wxSize(81, 26), 0,
                                   wxDefaultValidator, wxT("openImageButton"));
    openImageButton->SetToolTip(_("Open an Image to Convert"));
    openImageButton->SetHelpText(_("Select the image to convert"));
    openGradientButton = new wxButton(this, ID_OPENGRADIENTBUTTON, _("Open &Gradient"), wxPoint(248, 40),
                                      wxSize(81, 25), 0, wxDefaultValidator, wxT("openGradientButton"));

    lightGradient = new wxTextCtrl(this, ID_LIGHTGRADIENT, settings.lightGradient(),
                                   wxPoint(248, 88), wxSize(81, 21), 0, wxDefaultValidator, wxT("lightGradient"));
    lightGradient->SetMaxLength(0);
    darkGradient = new wxTextCtrl(this, ID_DARKGRADIENT, settings.darkGradient(),
                                  wxPoint(160, 88), wxSize(81, 21), 0, wxDefaultValidator, wxT("darkGradient"));
    darkGradient->SetMaxLength(0);

    wxArrayString filterItems;
    filterItems.Add(_("Lower Intensity Cutoff"));
    filterItems.Add(_("Median Intensity"));
    filterItems.Add(_("Upper Intensity Cutoff"));
    selectFilter = new wxComboBox(this, ID_SELECTFILTER, _("Median Intensity"), wxPoint(192, 120), wxSize(137, 21),
                                  filterItems, wxCB_READONLY, wxDefaultValidator, wxT("selectFilter"));

    colorSelect = new wxSlider(this, ID_COLORSELECT, 0, 0, 256, wxPoint(24, 152), wxSize(249, 33), wxSL_HORIZONTAL,
                               wxDefaultValidator, wxT("colorSelect"));
    colorSelect->SetToolTip(_("Select the cutoff / median with this slider."));
    colorSelect->SetRange(0, 256);
    colorSelect->SetValue(0);

    currentValue = new wxTextCtrl(this, ID_CURRENTVALUE, _("0"), wxPoint(280, 152), wxSize(49, 21), 0,
                                  wxDefaultValidator, wxT("currentValue"));
    currentValue->SetMaxLength(0);

    filterLabel = new wxStaticText(this, ID_FILTERLABEL, _("Filter:"), wxPoint(160, 120), wxSize(29, 17), 0,
                                   wxT("filterLabel"));
    gradientLabel = new wxStaticText(this, ID_GRADIENTLABEL, _("Chosen Gradient:"), wxPoint(160, 72),
                                     wxSize(86, 17), 0, wxT("gradientLabel"));
    percentLabel = new wxStaticText(this, ID_PERCENTLABEL, _("%"), wxPoint(320, 272), wxSize(12, 17), 0,
                                    wxT("percentLabel"));
    percentByLabel = new wxStaticText(this, ID_PERCENTBYLABEL, _("Perc. by"), wxPoint(185, 267), wxSize(43, 17), 0,
                                      wxT("percentByLabel"));
    pixelLabel = new wxStaticText(this, ID_PIXELLABEL, _("Px"), wxPoint(320, 232), wxSize(16, 17), 0,
                                  wxT("pixelLabel"));
    pixelsByLabel = new wxStaticText(this, ID_PIXELSBYLABEL, _("Pixels by "), wxPoint(184, 233), wxSize(48, 17), 0,
                                     wxT("pixelsByLabel"));
    scaleLabel = new wxStaticText(this, ID_SCALELABEL, _("Scale to size: "), wxPoint(32, 234), wxSize(70, 17), 0,
                                  wxT("scaleLabel"));
    for (wxStaticText* label :
         {filterLabel, gradientLabel, percentLabel, percentByLabel, pixelLabel, pixelsByLabel, scaleLabel})
        fitLabel(label);

    spareGradient = new wxTextCtrl(this, ID_SPAREGRADIENT, _("#&*"), wxPoint(-168, 272), wxSize(73, 21), 0,
                                   wxDefaultValidator, wxT("spareGradient"));
    spareGradient->SetMaxLength(0);

    convertBox = new wxStaticBox(this, ID_CONVERTBOX, _("Convert"), wxPoint(8, 208), wxSize(337, 145), 0,
                                 wxT("convertBox"));

    wxArrayString spareItems;
    spareItems.Add(_("Higher Intensity Cutoff"));
    spareItems.Add(_("Lower Intensity Cutoff"));
    spareItems.Add(_("Median Intensity"));
    spareFilter = new wxComboBox(this, ID_SPAREFILTER, _("Lower Intensity Cutoff"), wxPoint(176, -64),
                                 wxSize(161, 22), spareItems,
                                 wxCB_SIMPLE | wxCB_SORT | wxCB_READONLY | wxCB_DROPDOWN, wxDefaultValidator,
                                 wxT("spareFilter"));
    spareFilter->SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                wxT("Courier New")));

    // Not disabled: GTK draws a disabled bitmap faded, and the preview must
    // show its pixels as they are.
    imagePreview = new wxStaticBitmap(this, ID_IMAGEPREVIEW, wxBitmap(imagePreview_XPM), wxPoint(34, 30),
                                      wxSize(114, 114), wxBORDER_DOUBLE, wxT("imagePreview"));
    imagePreview->SetHelpText(_("click on 'Open Image' to change this image"));

    imageSelectBox = new wxStaticBox(this, ID_IMAGESELECTBOX, _("Image Select / Preformat"), wxPoint(8, 8),
                                     wxSize(337, 193), 0, wxT("imageSelectBox"));

    // Where the window decorations leave less than the frames need, grow.
    const wxSize client = GetClientSize();
    if (client.x < 345 || client.y < 353)
        SetClientSize(std::max(client.x, 345), std::max(client.y, 353));
    Centre(wxBOTH);
}

// ----------------------------------------------------------------------------
// application shell
// ----------------------------------------------------------------------------

void mainDialogBox::mainDialogBoxClose(wxCloseEvent& WXUNUSED(event))
{
    Destroy();
}

void mainDialogBox::aboutButtonClick(wxCommandEvent& event)
{
    wxMessageBox(wxEmptyString, wxMessageBoxCaptionStr, wxOK | wxCENTRE, nullptr);
    event.Skip();
}

// ----------------------------------------------------------------------------
// picture, cutoffs and preview
// ----------------------------------------------------------------------------

void mainDialogBox::openImageButtonClick(wxCommandEvent& event)
{
    if (openFileDialog->ShowModal() == wxID_OK)
        openPicture(chosenPath(*openFileDialog));
    event.Skip();
}

void mainDialogBox::openPicture(const wxString& path)
{
    if (loadPicture(path, path))
        sourceFile = identityOf(path);
}

bool mainDialogBox::loadPicture(const wxString& path, const wxString& shownName)
{
    // Decoded aside, so that a file that is no picture keeps the old one.
    loadResult loaded;
    {
        wxBusyCursor busy;
        loaded = pictures.load(path);
    }
    if (loaded.status != loadStatus::loaded) {
        wxLogError("%s", describeLoadFailure(loaded, shownName));
        return false;
    }
    sourceImage = loaded.picture;
    sourceFile.reset();
    showLoadedPicture();
    return true;
}

void mainDialogBox::showLoadedPicture()
{
    imagePreview->SetBitmap(wxBitmap(makeThumbnail(sourceImage)));
    lowerCutoff = 0;
    medianCutoff = 100;
    upperCutoff = 256;
    if (int* cutoff = namedCutoff())
        colorSelect->SetValue(*cutoff);
    scaleToPixelWidth->SetValue("60");
    scaleToPixelHeight->SetValue(loadHeightText(sourceImage.GetWidth(), sourceImage.GetHeight()));
}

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
            setIfDifferent(scaleToPixelHeight, formatWhole(percentToCount(decimalNumberIn(percentScaleHeight),
                                                                          sourceImage.GetHeight())));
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
        if (const wxString failure = describeConversionFailure(status, request); !failure.empty())
            wxLogError("%s", failure);
        return;
    }
    launchViewer(html ? settings.webBrowser() : settings.textEditor(), path,
                 html ? viewerKind::webBrowser : viewerKind::textEditor);
}

bool mainDialogBox::rampsFreeOfControlCharacters() const
{
    // TRANSLATORS: "light" and "dark" fill the %s of "The %s ramp field holds ..." and "The %s ramp in '%s' ...".
    for (const auto& [field, name] : {std::pair{lightGradient, _("light")}, std::pair{darkGradient, _("dark")}}) {
        const wxString control = controlCharacterIn(utf8Of(field->GetValue()));
        if (!control.empty()) {
            wxLogError(_("The %s ramp field holds a control character (%s), which a ramp can't hold; nothing was "
                         "converted."),
                       name, control);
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

// ----------------------------------------------------------------------------
// gradient files
// ----------------------------------------------------------------------------

void mainDialogBox::openGradientButtonClick(wxCommandEvent& event)
{
    if (openFileDialog->ShowModal() == wxID_OK)
        openGradient(chosenPath(*openFileDialog));
    event.Skip();
}

void mainDialogBox::openGradient(const wxString& path)
{
    std::string bytes;
    if (!readWholeFile(path, bytes))
        return;
    const gradientPair ramps = parseGradientFile(bytes);
    const std::size_t longest = std::max(splitRamp(ramps.light).size(), splitRamp(ramps.dark).size());
    if (longest > maxRampCharacters) {
        wxLogError(_("'%s' holds a ramp of %zu characters; a ramp field holds at most %zu. The ramps were "
                     "left as they were."),
                   readableName(path), longest, maxRampCharacters);
        return;
    }
    for (const auto& [ramp, name] : {std::pair{&ramps.light, _("light")}, std::pair{&ramps.dark, _("dark")}}) {
        const wxString control = controlCharacterIn(*ramp);
        if (!control.empty()) {
            wxLogError(_("The %s ramp in '%s' holds a control character (%s), which a ramp can't hold. The ramps "
                         "were left as they were."),
                       name, readableName(path), control);
            return;
        }
    }
    lightGradient->SetValue(textOfUtf8(ramps.light));
    darkGradient->SetValue(textOfUtf8(ramps.dark));
}

// ----------------------------------------------------------------------------
// dropped and pasted files and pictures
// ----------------------------------------------------------------------------

void mainDialogBox::openFiles(const wxArrayString& paths)
{
    if (paths.empty())
        return;
    const auto picture = std::find_if_not(paths.begin(), paths.end(), looksLikeGradientFile);
    const bool several = paths.size() > 1;
    if (picture == paths.end()) {
        openGradient(paths[0]);
        if (several)
            wxLogMessage(_("%zu gradient files were dropped; only the first, '%s', was loaded."), paths.size(),
                         readableName(paths[0]));
        return;
    }
    openPicture(*picture);
    if (several)
        wxLogMessage(_("%zu files were dropped; only the first picture, '%s', was opened."), paths.size(),
                     readableName(*picture));
}

void mainDialogBox::keyPressed(wxKeyEvent& event)
{
    // In a text field Ctrl+V pastes text, as everywhere.
    if (!isCtrlV(event) || dynamic_cast<wxTextCtrl*>(FindFocus())) {
        event.Skip();
        return;
    }
    pastePicture();
}

void mainDialogBox::pastePicture()
{
    std::string bytes;
    wxString type;
    wxArrayString files;
    {
        wxClipboardLocker clipboard;
        if (!clipboard) {
            wxLogError(_("The clipboard cannot be read."));
            return;
        }
        for (const char* offered : pastedPictureTypes) {
            wxCustomDataObject data{wxDataFormat(offered)};
            if (wxTheClipboard->IsSupported(data.GetFormat()) && wxTheClipboard->GetData(data)) {
                bytes.assign(static_cast<const char*>(data.GetData()), data.GetSize());
                type = offered;
                break;
            }
        }
        wxFileDataObject copiedFiles;
        if (type.empty() && wxTheClipboard->IsSupported(wxDF_FILENAME) && wxTheClipboard->GetData(copiedFiles))
            files = copiedFiles.GetFilenames();
    }
    if (!files.empty()) {
        openFiles(files);
        return;
    }
    if (type.empty()) {
        wxLogMessage(_("The clipboard holds no picture to paste."));
        return;
    }
    if (bytes.size() > temporaryPictureCopy::defaultLimit) {
        wxLogError(_("The pasted picture is larger than any picture this program takes."));
        return;
    }
    temporaryPictureCopy copy(_("the pasted picture"));
    if (!copy.keep(bytes))
        return;
    bytes = std::string();
    loadPicture(copy.path(), wxString::Format(_("picture pasted as %s"), type));
}
