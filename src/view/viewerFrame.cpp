// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's window and its commands.
#include "view/viewerFrame.h"

#include "app/atomicFileSink.h"
#include "app/fileAccess.h"
#include "platform/textBytes.h"
#include "view/handOver.h"

#include <wx/intl.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Command ids for the two items with no stock id, placed past wxID_HIGHEST so that they meet none
// of the toolkit's own ids.
enum { ID_SAVETEXT = wxID_HIGHEST + 1, ID_DARKPAGE };

// How large a new window may open: a share of the screen it opens on.
constexpr double screenShare = 0.8;
// The floor of both sizings in openFitted, kept even when the screen's share less the frame's
// borders is smaller (the std::max keeps each clamp's upper bound at or above it).
const wxSize smallestWindow(240, 160);

// Hands the socket's readiness to the window.
class handOverHandler : public wxEventLoopSourceHandler {
public:
    // The handler keeps a reference, so the listener must outlive it; the frame removes its event
    // source before the handler goes.
    handOverHandler(viewerFrame* window, handOverListener& source) : frame(window), listener(source) {}
    void OnReadWaiting() override
    {
        // Reloads once per pass, however many second viewers were answered in it.
        bool asked = false;
        while (listener.takeRequest())
            asked = true;
        if (asked)
            frame->showAgain();
    }
    // The source is registered for input only.
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    viewerFrame* frame;
    handOverListener& listener;
};

// Open, write and commit must each succeed; any failure is logged with the sink's own description
// and the call returns false. A note about an in-place write is only logged as verbose.
bool writeFile(const wxString& path, const char* data, std::size_t size)
{
    atomicFileSink sink(path);
    if (!sink.isOpen() || !sink.write(data, size) || !sink.commit()) {
        wxLogError("%s", describeWriteFailure(sink.failure()));
        return false;
    }
    if (const wxString note = sink.describeInPlaceWrite(); !note.empty())
        wxLogVerbose("%s", note);
    return true;
}

// Compares canonical paths, so a link or an extra slash to a temporary folder still matches; the
// candidates are the toolkit's temporary folder, /tmp, /var/tmp and the "temp" variable when it is
// set, and empty ones are skipped.
bool isTemporaryFolder(const wxString& folder)
{
    const std::string resolved = canonicalPathOf(fileNameBytes(folder));
    wxString dialogFolder; // where the dialog writes its art when it asks no name
    std::vector<wxString> temporary = {wxFileName::GetTempDir(), "/tmp", "/var/tmp"};
    if (wxGetEnv("temp", &dialogFolder))
        temporary.push_back(dialogFolder);
    for (const wxString& candidate : temporary)
        if (!candidate.empty() && canonicalPathOf(fileNameBytes(candidate)) == resolved)
            return true;
    return false;
}

} // namespace

// Art in a temporary folder is saved, by default, into the user's folder when that folder exists:
// /tmp/x.ans with an existing Pictures folder offers Pictures. Otherwise the art's own folder is
// offered. A bare file name is tested as "." but still returns an empty folder.
wxString folderToSaveIn(const wxString& artPath, const wxString& userFolder)
{
    const wxString artFolder = wxFileName(artPath).GetPath();
    if (isTemporaryFolder(artFolder.empty() ? wxString(".") : artFolder) && !userFolder.empty() &&
        wxFileName::DirExists(userFolder))
        return userFolder;
    return artFolder;
}

// The message for a failed parse; ok, like any value outside the listed cases, gives an empty
// string.
wxString describeArtFailure(artStatus status, const wxString& path)
{
    switch (status) {
    case artStatus::ok:
        break;
    case artStatus::binary:
        return wxString::Format(_("'%s' is not text art: it holds control characters or NUL bytes, as binary "
                                  "files do."),
                                path);
    case artStatus::tooLarge:
        return wxString::Format(_("'%s' holds more than %zu cells, more than the largest art the converter "
                                  "writes."),
                                path, maxArtCells);
    }
    return wxString();
}

// The wheel and size events are bound on the canvas, where they arrive; they are not command
// events, so they do not reach the frame on their own.
viewerFrame::viewerFrame(const wxString& artPath)
    : wxFrame(nullptr, wxID_ANY, wxFileName(artPath).GetFullName() + " - " + _("Tessarine Viewer")), path(artPath)
{
    area = new artCanvas(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(area, 1, wxEXPAND);
    SetSizer(sizer);
    buildMenus();
    Bind(wxEVT_CHAR_HOOK, &viewerFrame::onKey, this);
    area->Bind(wxEVT_MOUSEWHEEL, &viewerFrame::onWheel, this);
    area->Bind(wxEVT_SIZE, &viewerFrame::onCanvasSize, this);
    // Keys reach the key hook only through a window with the focus; without
    // one the menu alone would see them, and only the keys it lists.
    area->SetFocus();
}

viewerFrame::~viewerFrame()
{
    // handOverReader, a member, is destroyed only after this body has run, so the source must go
    // here or the event loop could still call a freed handler.
    delete handOverSource; // before its handler
}

// Builds the File, Edit and View menus and binds each item to its command; the Dark Page check
// item is kept in step by setDarkPage.
void viewerFrame::buildMenus()
{
    auto* file = new wxMenu;
    file->Append(wxID_SAVEAS, _("Save as &PNG...\tCtrl+S"));
    file->Append(ID_SAVETEXT, _("Save as &Text...\tCtrl+Shift+S"));
    file->AppendSeparator();
    file->Append(wxID_CLOSE, _("&Close\tCtrl+W"));
    auto* edit = new wxMenu;
    edit->Append(wxID_COPY, _("&Copy\tCtrl+C"));
    auto* view = new wxMenu;
    // The zoom keys (Ctrl +, Ctrl -, Ctrl 0) come through the key hook, which
    // also takes them from the keypad and takes Ctrl = for Ctrl +; the menu
    // shows them as the desktop's menus show their keys. The hook takes a
    // key before the menu would, so a key zooms once.
    view->Append(wxID_ZOOM_IN, _("Zoom &In") + "\tCtrl++");
    view->Append(wxID_ZOOM_OUT, _("Zoom &Out") + "\tCtrl+-");
    view->Append(wxID_ZOOM_FIT, _("&Fit to Window") + "\tCtrl+0");
    view->AppendSeparator();
    view->AppendCheckItem(ID_DARKPAGE, _("&Dark Page\tCtrl+D"));
    auto* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    bar->Append(edit, _("&Edit"));
    bar->Append(view, _("&View"));
    SetMenuBar(bar);

    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { chooseAndSavePicture(); }, wxID_SAVEAS);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { chooseAndSaveText(); }, ID_SAVETEXT);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_CLOSE);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { copyToClipboard(); }, wxID_COPY);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { zoomBy(1); }, wxID_ZOOM_IN);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { zoomBy(-1); }, wxID_ZOOM_OUT);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { fitToWindow(); }, wxID_ZOOM_FIT);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent& event) { setDarkPage(event.IsChecked()); }, ID_DARKPAGE);
}

// Sniffs, reads and parses into a local grid, and replaces the shown grid only when all three
// succeed; a failed reload leaves the earlier art on screen and fills `message` for the caller.
bool viewerFrame::load(wxString& message)
{
    std::string bytes;
    // A binary file is told by its start, before it is read whole (a file of
    // NUL bytes can be as large as the art limit).
    artGrid sniffed;
    // Only a binary verdict counts here: a start that cannot be read, or that parses otherwise,
    // falls through to the full read, which explains its own failures.
    if (readFileStart(path, bytes, artSniffBytes) == readStatus::ok && parseArt(bytes, sniffed) == artStatus::binary) {
        message = describeArtFailure(artStatus::binary, readableName(path));
        return false;
    }
    // A message in the optional means the read failed.
    if (std::optional<wxString> failure = readSmallFileOrExplain(path, bytes, maxArtBytes)) {
        message = std::move(*failure);
        return false;
    }
    artGrid parsed;
    const artStatus status = parseArt(bytes, parsed);
    if (status != artStatus::ok) {
        message = describeArtFailure(status, readableName(path));
        return false;
    }
    // The dark page is chosen from the file only while no lines have been loaded yet, so a reload
    // keeps whatever the user set with Ctrl+D.
    const bool firstLoad = grid.lineStart.empty();
    grid = std::move(parsed);
    if (firstLoad && madeForDarkPage(fileNameBytes(path), grid))
        setDarkPage(true);
    // A blank window would look like art that failed to draw.
    area->setNote(grid.columns == 0 ? _("This file is empty.") : wxString());
    // The canvas is handed the address of this member, which the move assignment above leaves in
    // place.
    area->showArt(&grid);
    // In fit mode, a reload of art of another size is fitted again.
    if (fitting)
        fitToWindow();
    return true;
}

// Sizes a new window twice: first for the art at the current font size, kept from 80% of the
// screen less the frame's borders down to smallestWindow; then, once the font is fitted, the
// window may shrink on each side, but never below the larger of the fitted art and the first
// wanted size. Products are capped at 1 << 20 before they become int. Example: wanted 3000×500 on
// a 1920×1080 area with 60 pixels of menu and borders gives a client of 1536×500.
void viewerFrame::openFitted()
{
    // A window not yet on any display is placed by the first display.
    const wxRect screen =
        wxDisplay(wxDisplay::GetFromWindow(this) == wxNOT_FOUND ? 0u : unsigned(wxDisplay::GetFromWindow(this)))
            .GetClientArea();
    const cellMetrics cell = measureCell(*area, artLook().fontSize);
    const wxSize menuAndBorders = GetSize() - GetClientSize();
    wxSize wanted(int(std::min<std::size_t>(grid.columns * std::size_t(cell.width), 1 << 20)),
                  int(std::min<std::size_t>(grid.rows() * std::size_t(cell.height), 1 << 20)));
    // Keeps room for the note of an empty file.
    wanted.IncTo(area->noteExtent());
    const wxSize most(int(screen.width * screenShare) - menuAndBorders.x,
                      int(screen.height * screenShare) - menuAndBorders.y);
    SetClientSize(wxSize(std::clamp(wanted.x, smallestWindow.x, std::max(smallestWindow.x, most.x)),
                         std::clamp(wanted.y, smallestWindow.y, std::max(smallestWindow.y, most.y))));
    fitToWindow();
    // The fitted art fills one side; the window closes in on the other.
    const cellMetrics fitted = area->cell();
    const wxSize art(int(std::min<std::size_t>(grid.columns * std::size_t(fitted.width), 1 << 20)),
                     int(std::min<std::size_t>(grid.rows() * std::size_t(fitted.height), 1 << 20)));
    SetClientSize(wxSize(std::clamp(std::max(art.x, wanted.x), smallestWindow.x, GetClientSize().x),
                         std::clamp(std::max(art.y, wanted.y), smallestWindow.y, GetClientSize().y)));
}

// A failed reload is logged, yet the window still comes forward with the art it had.
void viewerFrame::showAgain()
{
    wxString message;
    if (!load(message))
        wxLogError("%s", message);
    if (IsIconized())
        Iconize(false);
    Show();
    Raise();
}

// The returned source is owned by the frame and deleted in its destructor.
void viewerFrame::listenTo(handOverListener& listener)
{
    handOverReader = std::make_unique<handOverHandler>(this, listener);
    handOverSource = wxEventLoopBase::AddSourceForFD(listener.descriptor(), handOverReader.get(), wxEVENT_SOURCE_INPUT);
}

// Leaves fit mode as it was; setFontSize leaves it, fitToWindow enters it.
void viewerFrame::applyFontSize(int size)
{
    artLook look = area->look();
    look.fontSize = size;
    area->setLook(look);
}

void viewerFrame::setFontSize(int size)
{
    fitting = false;
    area->ShowScrollbars(wxSHOW_SB_DEFAULT, wxSHOW_SB_DEFAULT);
    applyFontSize(size);
}

// One step is one point; both the keys and the wheel zoom one step at a time.
void viewerFrame::zoomBy(int steps)
{
    setFontSize(area->look().fontSize + steps);
}

// Hides the scroll bars before measuring, so the fit is taken over the whole canvas.
void viewerFrame::fitToWindow()
{
    fitting = true;
    // Fitted art needs none, and a bar that came and went with the sizes
    // would take the room the fit was measured on.
    area->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
    applyFontSize(area->fittingFontSize());
    // Art too large even at the smallest size scrolls after all.
    const cellMetrics cell = area->cell();
    const wxSize room = area->GetSize();
    // The products are taken as long long so that large grids cannot wrap before the comparison.
    if ((long long)(grid.columns) * cell.width > room.x || (long long)(grid.rows()) * cell.height > room.y)
        area->ShowScrollbars(wxSHOW_SB_DEFAULT, wxSHOW_SB_DEFAULT);
}

void viewerFrame::setDarkPage(bool dark)
{
    artLook look = area->look();
    look.darkPage = dark;
    area->setLook(look);
    // Syncs the check mark whether the change came from the menu, the key or the first load.
    if (wxMenuBar* bar = GetMenuBar())
        bar->Check(ID_DARKPAGE, dark);
}

void viewerFrame::onKey(wxKeyEvent& event)
{
    // Ctrl with Alt, and keys without Ctrl, are passed on by Skip, so the menu and the canvas
    // still see them.
    if (!event.ControlDown() || event.AltDown()) {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode()) {
    case '+':
    case '=':
    case WXK_NUMPAD_ADD:
        zoomBy(1);
        break;
    case '-':
    case WXK_NUMPAD_SUBTRACT:
        zoomBy(-1);
        break;
    case '0':
    case WXK_NUMPAD0:
        fitToWindow();
        break;
    default:
        event.Skip();
    }
}

void viewerFrame::onWheel(wxMouseEvent& event)
{
    // A plain wheel scrolls the canvas; with Ctrl, any rotation zooms one step, whatever its size.
    if (!event.ControlDown() || event.GetWheelRotation() == 0) {
        event.Skip();
        return;
    }
    zoomBy(event.GetWheelRotation() > 0 ? 1 : -1);
}

void viewerFrame::onCanvasSize(wxSizeEvent& event)
{
    // The fit is deferred until the new size has been applied; the check inside drops it if the
    // user has zoomed in the meantime. Nothing is fitted before the first load.
    if (fitting && !grid.lineStart.empty())
        CallAfter([this] {
            if (fitting)
                fitToWindow();
        });
    event.Skip();
}

bool viewerFrame::copyToClipboard()
{
    wxClipboardLocker locker;
    if (!locker) {
        wxLogError(_("The clipboard cannot be opened."));
        return false;
    }
    const artLook& look = area->look();
    auto* both = new wxDataObjectComposite;
    // The text flavour is marked as preferred and always uses LF line ends, unlike saveText.
    both->Add(new wxTextDataObject(wxString::FromUTF8(plainTextOf(grid, "\n"))), true);
    // The HTML as UTF-8 bytes of our own: the toolkit's HTML object (3.2, GTK)
    // writes one byte past the buffer it asks for.
    auto* html = new wxCustomDataObject(wxDataFormat("text/html"));
    const std::string page = htmlOf(grid, look.ink(), look.page());
    html->SetData(page.size(), page.data());
    both->Add(html);
    if (!wxTheClipboard->SetData(both)) {
        wxLogError(_("The art could not be put on the clipboard."));
        return false;
    }
    return true;
}

// Encodes the PNG in memory first, so a failed encoding leaves the target untouched;
// GetIntPosition is the count of bytes written to it.
bool viewerFrame::savePicture(const wxString& target)
{
    const wxBitmap picture = area->renderedPicture();
    if (!picture.IsOk()) {
        wxLogError(_("The art at this size is too large for a picture; zoom out and save again. '%s' was not "
                     "written."),
                   readableName(target));
        return false;
    }
    wxMemoryOutputStream png;
    if (!picture.ConvertToImage().SaveFile(png, wxBITMAP_TYPE_PNG)) {
        wxLogError(_("The picture could not be made; '%s' was not written."), readableName(target));
        return false;
    }
    const wxStreamBuffer* buffer = png.GetOutputStreamBuffer();
    return writeFile(target, static_cast<const char*>(buffer->GetBufferStart()), buffer->GetIntPosition());
}

bool viewerFrame::saveText(const wxString& target)
{
    // Keeps the file's own line ends: CR LF when its first line ended that way.
    const std::string text = plainTextOf(grid, grid.crlf ? "\r\n" : "\n");
    return writeFile(target, text.data(), text.size());
}

// The art's file name with its extension replaced: art.ans gives art.png.
wxString viewerFrame::suggestedName(const wxString& extension) const
{
    wxFileName name(path);
    name.SetExt(extension);
    return name.GetFullName();
}

// The dialog asks before overwriting a file; a cancelled dialog writes nothing.
void viewerFrame::chooseAndSavePicture()
{
    const wxString folder = folderToSaveIn(path, wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Pictures));
    wxFileDialog chooser(this, _("Save the art as a PNG picture"), folder, suggestedName("png"),
                         _("PNG pictures (*.png)|*.png"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() == wxID_OK)
        savePicture(chooser.GetPath());
}

void viewerFrame::chooseAndSaveText()
{
    // Art from a temporary folder is offered the user's Documents folder.
    const wxString folder = folderToSaveIn(path, wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Documents));
    wxFileDialog chooser(this, _("Save the art as text"), folder, suggestedName("txt"), _("Text files (*.txt)|*.txt"),
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() == wxID_OK)
        saveText(chooser.GetPath());
}
