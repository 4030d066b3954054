// SPDX-License-Identifier: GPL-3.0-or-later
// The main dialog: control creation, event table, settings at start and exit,
// the picture shown, gradient files, and dropped and pasted files. Its loads
// are in mainDialogLoad.cpp, its cutoffs, sizes and conversions in
// mainDialogConversion.cpp.

#include "dialog/mainDialog.h"

#include "app/appSettings.h"
#include "app/conversionPipeline.h"
#include "app/fileAccess.h"
#include "app/temporaryPictureCopy.h"
#include "core/rule/htmlPage.h"
#include "core/size/numberText.h"
#include "core/text/gradientFile.h"
#include "core/text/utf8Text.h"
#include "dialog/imageOps.h"
#include "dialog/mainDialogLoad.h"
#include "dialog/resources.h"
#include "formats/pictureFormats.h"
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

// Static texts take their best width where the drawn width would cut them.
// Measured from the label's own font: while the dialog is being built, GTK's
// best size still uses the theme's larger font and would overlap neighbours.
void fitLabel(wxStaticText* label)
{
    // The label only grows, never shrinks: it takes the text's extent plus one pixel. A label
    // drawn 29 wide whose text measures 33 becomes 34 wide.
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
    // The receiver is not owned here. It is the window whose event queue runs the handler later,
    // and the dialog passes itself.
    droppedFilesTarget(wxEvtHandler* receiver, std::function<void(const wxArrayString&)> handler)
        : owner(receiver), take(std::move(handler))
    {
    }
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override
    {
        // The handler and the names are copied into the deferred call, because the array passed
        // here lasts only as long as this call.
        owner->CallAfter([handler = take, files] { handler(files); });
        // The drop is accepted only when it named at least one file. The files themselves are
        // handled after this returns.
        return !files.empty();
    }

private:
    wxEvtHandler* owner;
    std::function<void(const wxArrayString&)> take;
};

// A dropped file is taken for a gradient file when Open Gradient would read
// its marker; anything else (unreadable ones included) is left to the picture
// loader, whose messages say what is wrong with it.
bool looksLikeGradientFile(const wxString& path)
{
    // The whole file is read as a small file. One too large or unreadable fails readSmallFile and
    // so counts as a picture.
    std::string bytes;
    return readSmallFile(path, bytes) == readStatus::ok && isGradientFile(bytes);
}

bool isCtrlV(const wxKeyEvent& event)
{
    // This matches Control alone, with no Shift or Alt, and takes the letter in either case.
    return event.GetModifiers() == wxMOD_CONTROL && (event.GetKeyCode() == 'V' || event.GetKeyCode() == 'v');
}

} // namespace

// This gives the dialog's full path or, when that comes back empty, its directory and file name
// joined.
wxString chosenPath(const wxFileDialog& dialog)
{
    const wxString path = dialog.GetPath();
    if (!path.empty())
        return path;
    return wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
}

// This gives the folder in the environment variable temp as given; otherwise it gives /tmp/ with
// its trailing separator.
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
    // This comes before the settings are loaded, the first use of a file name here.
    useByteExactFileNames();
    // The settings load before the controls are made: CreateGUIControls fills both gradient fields
    // from them, and the load limits below come from them too.
    settings.load(settingsFileName);
    // Each notice of the load is logged as an error or a warning, as it says, and the dialog still
    // opens.
    for (const settingsNotice& notice : settings.notices())
        wxLogGeneric(notice.isError() ? wxLOG_Error : wxLOG_Warning, "%s",
                     describeSettingsNotice(notice, settingsFileName));
    pictures.setLimits(loadLimits{settings.maxPixels()});
    CreateGUIControls();
    addPictureHandlers();
    // The drop target is handed to the window, which owns it from here on. The dropped names go to
    // openFiles.
    SetDropTarget(new droppedFilesTarget(this, [this](const wxArrayString& files) { openFiles(files); }));
    // A char hook sees each key before the focused control does, so Escape and Ctrl+V work
    // wherever the focus is.
    Bind(wxEVT_CHAR_HOOK, &mainDialogBox::keyPressed, this);
}

mainDialogBox::~mainDialogBox()
{
    cancelLoad();
    loader.reset();
    // The text controls still exist here, because the base class destroys the children only after
    // this destructor, so the gradients can be read from them.
    settings.setGradients(lightGradient->GetValue(), darkGradient->GetValue());
    // Closing goes on either way, once the user knows.
    std::optional<settingsNotice> notice;
    // A notice is logged as an error only when the save failed. A notice that comes with a saved
    // file is logged only verbosely.
    const bool saved = settings.save(settingsFileName, notice);
    if (notice && !saved)
        wxLogError("%s", describeSettingsNotice(*notice, settingsFileName));
    else if (notice)
        wxLogVerbose("%s", describeSettingsNotice(*notice, settingsFileName));
}

void mainDialogBox::CreateGUIControls()
{
    // The control sizes were drawn for a small dialog font; GTK's default
    // theme font would clip the labels.
    SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    // The outer size is set first, and the client area is checked against the group boxes at the
    // end.
    SetSize(8, 8, 358, 399);
    SetTitle(_("Brevant Tessarine V. " TESSARINE_VERSION));
    Centre(wxBOTH);
    SetIcon(wxIcon(mainDialogBox_XPM));

    // One file dialog, made once, serves both Open Image and Open Gradient.
    openFileDialog = new wxFileDialog(this, _("Select an Image File"), "", "", "*.*", wxFD_OPEN);

    convertPlainText = new wxButton(this, ID_CONVERTPLAINTEXT, _("&Plain-Text Convert"), wxPoint(128, 312),
                                    wxSize(97, 25), 0, wxDefaultValidator, wxT("convertPlainText"));
    convertHTML = new wxButton(this, ID_CONVERTHTML, _("&HTML Convert"), wxPoint(232, 312), wxSize(97, 25), 0,
                               wxDefaultValidator, wxT("convertHTML"));
    aboutButton = new wxButton(this, ID_ABOUTBUTTON, _("&About"), wxPoint(16, 312), wxSize(73, 25), 0,
                               wxDefaultValidator, wxT("aboutButton"));
    percentScaleHeight = new wxTextCtrl(this, ID_PERCENTSCALEHEIGHT, _("0"), wxPoint(248, 264), wxSize(65, 21), 0,
                                        wxDefaultValidator, wxT("percentScaleHeight"));
    // A maximum length of 0 leaves the toolkit's length limit off, here and for the fields below.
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

    // Both gradient fields start from the loaded settings, which is why the settings must load
    // before this method runs.
    lightGradient = new wxTextCtrl(this, ID_LIGHTGRADIENT, settings.lightGradient(), wxPoint(248, 88), wxSize(81, 21),
                                   0, wxDefaultValidator, wxT("lightGradient"));
    lightGradient->SetMaxLength(0);
    darkGradient = new wxTextCtrl(this, ID_DARKGRADIENT, settings.darkGradient(), wxPoint(160, 88), wxSize(81, 21), 0,
                                  wxDefaultValidator, wxT("darkGradient"));
    darkGradient->SetMaxLength(0);

    wxArrayString filterItems;
    filterItems.Add(_("Lower Intensity Cutoff"));
    filterItems.Add(_("Median Intensity"));
    filterItems.Add(_("Upper Intensity Cutoff"));
    selectFilter = new wxComboBox(this, ID_SELECTFILTER, _("Median Intensity"), wxPoint(192, 120), wxSize(137, 21),
                                  filterItems, wxCB_READONLY, wxDefaultValidator, wxT("selectFilter"));

    // The slider runs from 0 to 256, the span of the cutoffs that showLoadedPicture resets to 0,
    // 100 and 256.
    colorSelect = new wxSlider(this, ID_COLORSELECT, 0, 0, 256, wxPoint(24, 152), wxSize(249, 33), wxSL_HORIZONTAL,
                               wxDefaultValidator, wxT("colorSelect"));
    colorSelect->SetToolTip(_("Select the cutoff / median with this slider."));
    colorSelect->SetRange(0, 256);
    colorSelect->SetValue(0);

    currentValue = new wxTextCtrl(this, ID_CURRENTVALUE, _("0"), wxPoint(280, 152), wxSize(49, 21), 0,
                                  wxDefaultValidator, wxT("currentValue"));
    currentValue->SetMaxLength(0);

    filterLabel =
        new wxStaticText(this, ID_FILTERLABEL, _("Filter:"), wxPoint(160, 120), wxSize(29, 17), 0, wxT("filterLabel"));
    gradientLabel = new wxStaticText(this, ID_GRADIENTLABEL, _("Chosen Gradient:"), wxPoint(160, 72), wxSize(86, 17), 0,
                                     wxT("gradientLabel"));
    percentLabel =
        new wxStaticText(this, ID_PERCENTLABEL, _("%"), wxPoint(320, 272), wxSize(12, 17), 0, wxT("percentLabel"));
    percentByLabel = new wxStaticText(this, ID_PERCENTBYLABEL, _("Perc. by"), wxPoint(185, 267), wxSize(43, 17), 0,
                                      wxT("percentByLabel"));
    pixelLabel =
        new wxStaticText(this, ID_PIXELLABEL, _("Px"), wxPoint(320, 232), wxSize(16, 17), 0, wxT("pixelLabel"));
    pixelsByLabel = new wxStaticText(this, ID_PIXELSBYLABEL, _("Pixels by "), wxPoint(184, 233), wxSize(48, 17), 0,
                                     wxT("pixelsByLabel"));
    scaleLabel = new wxStaticText(this, ID_SCALELABEL, _("Scale to size: "), wxPoint(32, 234), wxSize(70, 17), 0,
                                  wxT("scaleLabel"));
    // The labels are measured after the SetFont above, so the widths fit the 8-point font they are
    // drawn in.
    for (wxStaticText* label :
         {filterLabel, gradientLabel, percentLabel, percentByLabel, pixelLabel, pixelsByLabel, scaleLabel})
        fitLabel(label);

    spareGradient = new wxTextCtrl(this, ID_SPAREGRADIENT, _("#&*"), wxPoint(-168, 272), wxSize(73, 21), 0,
                                   wxDefaultValidator, wxT("spareGradient"));
    spareGradient->SetMaxLength(0);

    convertBox =
        new wxStaticBox(this, ID_CONVERTBOX, _("Convert"), wxPoint(8, 208), wxSize(337, 145), 0, wxT("convertBox"));

    wxArrayString spareItems;
    spareItems.Add(_("Higher Intensity Cutoff"));
    spareItems.Add(_("Lower Intensity Cutoff"));
    spareItems.Add(_("Median Intensity"));
    spareFilter = new wxComboBox(this, ID_SPAREFILTER, _("Lower Intensity Cutoff"), wxPoint(176, -64), wxSize(161, 22),
                                 spareItems, wxCB_SIMPLE | wxCB_SORT | wxCB_READONLY | wxCB_DROPDOWN,
                                 wxDefaultValidator, wxT("spareFilter"));
    spareFilter->SetFont(
        wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxT("Courier New")));

    // Not disabled: GTK draws a disabled bitmap faded, and the preview must
    // show its pixels as they are.
    imagePreview = new wxStaticBitmap(this, ID_IMAGEPREVIEW, wxBitmap(imagePreview_XPM), wxPoint(34, 30),
                                      wxSize(114, 114), wxBORDER_DOUBLE, wxT("imagePreview"));
    imagePreview->SetHelpText(_("click on 'Open Image' to change this image"));

    imageSelectBox = new wxStaticBox(this, ID_IMAGESELECTBOX, _("Image Select / Preformat"), wxPoint(8, 8),
                                     wxSize(337, 193), 0, wxT("imageSelectBox"));

    // Where the window decorations leave less than the frames need, grow.
    const wxSize client = GetClientSize();
    // Each side only grows, up to the 345 x 353 the boxes need. A client area of 340 x 360 becomes
    // 345 x 360.
    if (client.x < 345 || client.y < 353)
        SetClientSize(std::max(client.x, 345), std::max(client.y, 353));
    // The dialog is centred again, because its size may have changed since the first centring.
    Centre(wxBOTH);
}

// ----------------------------------------------------------------------------
// application shell
// ----------------------------------------------------------------------------

void mainDialogBox::mainDialogBoxClose(wxCloseEvent& WXUNUSED(event))
{
    // A picture still being decoded is dropped: a close is never kept waiting.
    cancelLoad();
    // Destroy removes the dialog, and its destructor then saves the settings.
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
    // Skip lets the click's event go on to any other handler after the picture is opened.
    event.Skip();
}

void mainDialogBox::openPicture(const wxString& path)
{
    // The same path serves as both the file to read and the name shown. A paste instead passes a
    // temporary copy's path, a name of its own, false and the copy.
    startLoad(path, path, true);
}

void mainDialogBox::showLoadedPicture()
{
    // The preview shows the new picture's thumbnail unfiltered.
    imagePreview->SetBitmap(wxBitmap(makeThumbnail(sourceImage)));
    // Each newly shown picture starts from the same cutoffs, 0, 100 and 256, whatever the last one
    // had.
    lowerCutoff = 0;
    medianCutoff = 100;
    upperCutoff = 256;
    // The slider takes the value of whichever cutoff the filter box names. With none named, it
    // keeps its position.
    if (int* cutoff = namedCutoff())
        colorSelect->SetValue(*cutoff);
    // SetValue sends text events, so the size handlers run as if the numbers had been typed. The
    // width of 60 comes first, then the height derived from the picture's width and height.
    scaleToPixelWidth->SetValue("60");
    scaleToPixelHeight->SetValue(loadHeightText(sourceImage.GetWidth(), sourceImage.GetHeight()));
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
    // A file that cannot be read is explained in the log, and the fields are left as they were.
    if (const std::optional<wxString> failure = readSmallFileOrExplain(path, bytes)) {
        wxLogError("%s", *failure);
        return;
    }
    const gradientPair ramps = parseGradientFile(bytes);
    // Lengths are counted by splitRamp, ramp by ramp, and the longer of the two ramps decides.
    const std::size_t longest = std::max(splitRamp(ramps.light).size(), splitRamp(ramps.dark).size());
    // Every check comes before either field changes, so both ramps are taken or neither is.
    if (longest > maxRampCharacters) {
        wxLogError(_("'%s' holds a ramp of %zu characters; a ramp field holds at most %zu. The ramps were "
                     "left as they were."),
                   readableName(path), longest, maxRampCharacters);
        return;
    }
    // The light ramp is checked before the dark one, and the first control character found is the
    // one named.
    for (const auto& [ramp, name] : {std::pair{&ramps.light, _("light")}, std::pair{&ramps.dark, _("dark")}}) {
        if (const auto control = firstControlCharacterName(*ramp)) {
            wxLogError(_("The %s ramp in '%s' holds a control character (%s), which a ramp can't hold. The ramps "
                         "were left as they were."),
                       name, readableName(path), *control);
            return;
        }
    }
    // The ramps stay UTF-8 bytes until here, where they become the toolkit's text.
    lightGradient->SetValue(textOfUtf8(ramps.light));
    darkGradient->SetValue(textOfUtf8(ramps.dark));
}

// ----------------------------------------------------------------------------
// dropped and pasted files and pictures
// ----------------------------------------------------------------------------

void mainDialogBox::openFiles(const wxArrayString& paths)
{
    // An empty drop or paste does nothing.
    if (paths.empty())
        return;
    // The first path that does not look like a gradient file is the picture, and gradient files
    // before it are passed over. With a.txt a gradient file and b.png and c.jpg pictures, b.png
    // opens and the note counts 3 files.
    const auto picture = std::find_if_not(paths.begin(), paths.end(), looksLikeGradientFile);
    const bool several = paths.size() > 1;
    // When every path is a gradient file, only the first is loaded, and more than one file gets a
    // note.
    if (picture == paths.end()) {
        openGradient(paths[0]);
        if (several)
            wxLogMessage(_("%zu gradient files were dropped; only the first, '%s', was loaded."), paths.size(),
                         readableName(paths[0]));
        return;
    }
    // This is read before openPicture starts anything, so the note about the other files is queued
    // only when no load was already under way.
    const bool started = !loading();
    openPicture(*picture);
    if (several && started)
        noteAfterLoad(wxString::Format(_("%zu files were dropped; only the first picture, '%s', was opened."),
                                       paths.size(), readableName(*picture)));
}

void mainDialogBox::keyPressed(wxKeyEvent& event)
{
    // Escape with no modifier cancels a running load and is consumed. With no load running, Escape
    // goes on as usual.
    if (loading() && event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
        cancelLoad();
        return;
    }
    // In a text field Ctrl+V pastes text, as everywhere.
    if (!isCtrlV(event) || dynamic_cast<wxTextCtrl*>(FindFocus())) {
        // Skip passes the key on, so other keys, and Ctrl+V in a text field, keep their usual
        // meaning.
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
        // The clipboard stays open only inside this block. It is closed again before any file is
        // opened or any load started.
        wxClipboardLocker clipboard;
        if (!clipboard) {
            wxLogError(_("The clipboard cannot be read."));
            return;
        }
        // Encoded pictures that other programs put on the clipboard, in the
        // order they are preferred (pasteRank); each goes through the picture
        // decoder like a file.
        for (const std::string_view pasted : pastedPictureTypes()) {
            const wxString offered = wxString::FromUTF8(pasted.data(), pasted.size());
            wxCustomDataObject data{wxDataFormat(offered)};
            // The first type offered that also yields its data wins. A type that is offered but
            // cannot be read is passed over for the next.
            if (wxTheClipboard->IsSupported(data.GetFormat()) && wxTheClipboard->GetData(data)) {
                bytes.assign(static_cast<const char*>(data.GetData()), data.GetSize());
                type = offered;
                break;
            }
        }
        wxFileDataObject copiedFiles;
        // Copied file names are looked for only when no encoded picture was found, and they go the
        // way of dropped files.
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
    // The size is checked before anything is written, so an over-large paste never reaches a
    // temporary file.
    if (bytes.size() > temporaryPictureCopy::defaultLimit) {
        wxLogError(_("The pasted picture is larger than any picture this program takes."));
        return;
    }
    auto copy = std::make_unique<temporaryPictureCopy>(_("the pasted picture"));
    if (!copy->keep(bytes)) {
        wxLogError("%s", copy->describeFailure());
        return;
    }
    // Once the bytes are kept in the copy they are dropped here, rather than held in memory while
    // the picture loads.
    bytes = std::string();
    // The path is taken before the copy is moved into startLoad, which receives ownership of it.
    const wxString copyPath = copy->path();
    // The name shown is built from the clipboard type, since a paste has no file name of its own.
    startLoad(copyPath, wxString::Format(_("picture pasted as %s"), type), false, std::move(copy));
}
