// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's window: one art file shown fitted, zoomed, on a dark or light
// page; copied as text and HTML, saved as PNG or text; shown again (reloaded
// and brought to the front) when another viewer hands the file over.
#pragma once

#include "view/artCanvas.h"
#include "view/artGrid.h"

#include <wx/frame.h>
#include <wx/string.h>

#include <memory>

class handOverListener;
class wxEventLoopSource;
class wxEventLoopSourceHandler;

class viewerFrame : public wxFrame {
public:
    explicit viewerFrame(const wxString& artPath);
    ~viewerFrame() override;

    // Reads the file again; on failure keeps what was shown and returns
    // false with the reason, naming the file, in `message`.
    bool load(wxString& message);
    // Sizes the window for the art and fits the font to it.
    void openFitted();
    // Reloads (a failure is logged) and comes to the front.
    void showAgain();
    // Takes the hand-over requests of other viewers of the same file.
    void listenTo(handOverListener& listener);

    void zoomBy(int steps);
    void fitToWindow();
    void setDarkPage(bool dark);
    void setFontSize(int size); // leaves the fit, as a zoom does
    bool fitted() const { return fitting; }
    const artCanvas& canvas() const { return *area; }
    const artGrid& art() const { return grid; }

    bool copyToClipboard();
    bool savePicture(const wxString& path);
    bool saveText(const wxString& path);

private:
    void buildMenus();
    void applyFontSize(int size);
    void onKey(wxKeyEvent& event);
    void onWheel(wxMouseEvent& event);
    void onCanvasSize(wxSizeEvent& event);
    void chooseAndSavePicture();
    void chooseAndSaveText();
    wxString suggestedName(const wxString& extension) const;

    wxString path;
    artGrid grid;
    artCanvas* area = nullptr;
    bool fitting = true;
    std::unique_ptr<wxEventLoopSourceHandler> handOverReader;
    wxEventLoopSource* handOverSource = nullptr;
};

// Where Save proposes to put a copy of the art at `artPath`: the art's own
// folder, unless that is a temporary folder (where the dialog leaves its
// art), whose files the system clears away; then `userFolder` (the user's
// pictures or documents), when it exists.
wxString folderToSaveIn(const wxString& artPath, const wxString& userFolder);

// The message for a file the viewer cannot show, naming it.
wxString describeArtFailure(artStatus status, const wxString& path);
