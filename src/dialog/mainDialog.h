// SPDX-License-Identifier: GPL-3.0-or-later
// The main dialog: its controls, its event table and its handlers. The
// handlers read controls, call the core, and write controls.
#pragma once

#include "app/appSettings.h"
#include "app/fileAccess.h"
#include "app/temporaryPictureCopy.h"
#include "core/rule/cutoffRules.h"
#include "core/rule/textArt.h"
#include "loader/pictureLoader.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/fileconf.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <optional>

// The folder of the fixed output files: the variable "temp", else "/tmp/".
wxString temp_dir();

// The file a chooser was answered with. After a real choice only the
// chooser's own path is right: a path typed into its location bar, or a file
// picked from "Recent", lies outside the folder it shows, which is what
// GetDirectory gives. A dialog answered without being shown (a test hook)
// leaves that path empty for a while on GTK, but then the folder and name are
// filled at once.
wxString chosenPath(const wxFileDialog& dialog);

class mainDialogBox : public wxDialog {
public:
    mainDialogBox(wxWindow* parent, wxWindowID id = 1, const wxString& title = wxT("Tessarine 2 main1"),
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = wxCAPTION | wxSYSTEM_MENU | wxDIALOG_NO_PARENT | wxMINIMIZE_BOX | wxCLOSE_BOX);
    ~mainDialogBox() override;

    // Opens a picture as Open Image does after its chooser (the file a desktop
    // passes on the command line). The picture is decoded while the dialog
    // goes on answering; it shows once it arrives (see loading()).
    void openPicture(const wxString& path);

    // Files dropped onto the dialog: one picture opens as Open Image opens
    // it, one gradient file loads as Open Gradient loads it; of several, the
    // first picture opens and a message says what was left.
    void openFiles(const wxArrayString& paths);

    // Read-only views for tests and tools.
    cutoffSet cutoffs() const { return {lowerCutoff, medianCutoff, upperCutoff}; }
    int sizeGuard() const { return scaleUpdateGuard; }
    const wxImage& picture() const { return sourceImage; }
    // Whether a picture is being decoded: until it arrives the dialog shows a
    // busy cursor, takes no other picture and converts nothing; Escape or a
    // close request stops the decoder.
    bool loading() const { return pendingLoad != nullptr; }

private:
    wxDECLARE_EVENT_TABLE();

    void mainDialogBoxClose(wxCloseEvent& event);
    void convertPlainTextClick(wxCommandEvent& event);
    void convertHTMLClick(wxCommandEvent& event);
    void aboutButtonClick(wxCommandEvent& event);
    void percentScaleHeightUpdated(wxCommandEvent& event);
    void scaleToPixelHeightUpdated(wxCommandEvent& event);
    void percentScaleWidthUpdated(wxCommandEvent& event);
    void scaleToPixelWidthUpdated(wxCommandEvent& event);
    void openImageButtonClick(wxCommandEvent& event);
    void openGradientButtonClick(wxCommandEvent& event);
    void selectFilterUpdated(wxCommandEvent& event);
    void colorSelectUpdate(wxUpdateUIEvent& event);
    void currentValueUpdated(wxCommandEvent& event);
    void keyPressed(wxKeyEvent& event);

    void CreateGUIControls();
    struct backgroundLoad;
    class loadingThread;
    // Starts decoding the picture at `path`, shown in messages as
    // `shownName`; `ownFile` when the user named the file, which no
    // conversion may then overwrite. `pastedCopy` is the file of a pasted
    // picture, kept until the load ends.
    void startLoad(const wxString& path, const wxString& shownName, bool ownFile,
                   std::unique_ptr<temporaryPictureCopy> pastedCopy = nullptr);
    // Takes the picture of load `number` when it is the load under way.
    void finishLoad(unsigned number);
    // Stops the load under way, if any, and leaves the dialog as before it.
    void cancelLoad();
    // Said once the picture under way arrives, after its own message.
    void noteAfterLoad(const wxString& note);
    void showLoading(bool busy);
    void showLoadedPicture();
    void renderPreview();
    // The cutoff member the filter box names, or null; its name in *name.
    int* namedCutoff(cutoffName* name = nullptr);
    void openGradient(const wxString& path);
    void pastePicture();
    void fillEmptyGradient(wxTextCtrl* field, const wxString& stored);
    bool rampsFreeOfControlCharacters() const;
    enum class outputKind { text, html };
    void convert(outputKind kind);

    wxFileDialog* openFileDialog = nullptr;
    wxButton* convertPlainText = nullptr;
    wxButton* convertHTML = nullptr;
    wxButton* aboutButton = nullptr;
    wxTextCtrl* percentScaleHeight = nullptr;
    wxTextCtrl* scaleToPixelHeight = nullptr;
    wxTextCtrl* percentScaleWidth = nullptr;
    wxTextCtrl* scaleToPixelWidth = nullptr;
    wxButton* openImageButton = nullptr;
    wxButton* openGradientButton = nullptr;
    wxTextCtrl* lightGradient = nullptr;
    wxTextCtrl* darkGradient = nullptr;
    wxComboBox* selectFilter = nullptr;
    wxSlider* colorSelect = nullptr;
    wxTextCtrl* currentValue = nullptr;
    wxStaticText* filterLabel = nullptr;
    wxStaticText* gradientLabel = nullptr;
    wxStaticText* percentLabel = nullptr;
    wxStaticText* percentByLabel = nullptr;
    wxStaticText* pixelLabel = nullptr;
    wxStaticText* pixelsByLabel = nullptr;
    wxStaticText* scaleLabel = nullptr;
    wxTextCtrl* spareGradient = nullptr;
    wxStaticBox* convertBox = nullptr;
    wxComboBox* spareFilter = nullptr;
    wxStaticBitmap* imagePreview = nullptr;
    wxStaticBox* imageSelectBox = nullptr;

    wxImage sourceImage;
    // The file the picture came from, which no conversion may overwrite;
    // nothing for a pasted picture.
    std::optional<fileIdentity> sourceFile;
    pictureLoader pictures;
    std::unique_ptr<backgroundLoad> pendingLoad;
    std::unique_ptr<loadingThread> loader;
    unsigned loadsStarted = 0;
    wxWindow* focusBeforeLoad = nullptr;
    // The values a picture load sets, so that a conversion before any load
    // is well defined.
    int lowerCutoff = 0;
    int medianCutoff = 100;
    int upperCutoff = 256;
    appSettings settings;
    int scaleUpdateGuard = 0;

    enum {
        ID_CONVERTPLAINTEXT = 1062,
        ID_CONVERTHTML = 1061,
        ID_ABOUTBUTTON = 1060,
        ID_PERCENTSCALEHEIGHT = 1059,
        ID_SCALETOPIXELHEIGHT = 1058,
        ID_PERCENTSCALEWIDTH = 1057,
        ID_SCALETOPIXELWIDTH = 1056,
        ID_OPENIMAGEBUTTON = 1010,
        ID_OPENGRADIENTBUTTON = 1039,
        ID_LIGHTGRADIENT = 1041,
        ID_DARKGRADIENT = 1040,
        ID_SELECTFILTER = 1042,
        ID_COLORSELECT = 1014,
        ID_CURRENTVALUE = 1044,
        ID_FILTERLABEL = 1043,
        ID_GRADIENTLABEL = 1038,
        ID_PERCENTLABEL = 1037,
        ID_PERCENTBYLABEL = 1036,
        ID_PIXELLABEL = 1035,
        ID_PIXELSBYLABEL = 1034,
        ID_SCALELABEL = 1033,
        ID_SPAREGRADIENT = 1030,
        ID_CONVERTBOX = 1021,
        ID_SPAREFILTER = 1015,
        ID_IMAGEPREVIEW = 1012,
        ID_IMAGESELECTBOX = 1008,
    };
};
