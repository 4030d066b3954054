// SPDX-License-Identifier: GPL-3.0-or-later
// The main dialog's picture loads: each picture is decoded on the dialog's
// loading thread while the dialog goes on answering, and arrives through the
// event loop; Escape or a close request stops it.

#include "dialog/mainDialogLoad.h"

#include "app/fileAccess.h"
#include "loader/loadFailure.h"
#include "platform/textBytes.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <memory>
#include <utility>

// Only one load runs at a time: a request made while one is pending is refused with a message, not
// queued. Each load takes the next number of loadsStarted, which finishLoad later matches to tell
// a live load from one cancelled meanwhile.
void mainDialogBox::startLoad(const wxString& path, const wxString& shownName, bool ownFile,
                              std::unique_ptr<temporaryPictureCopy> pastedCopy)
{
    if (loading()) {
        wxLogMessage(_("'%s' was not opened: another picture is still being loaded (Escape stops it)."),
                     readableName(shownName));
        return;
    }
    auto load = std::make_unique<backgroundLoad>();
    load->number = ++loadsStarted;
    load->path = path;
    load->shownName = shownName;
    load->ownFile = ownFile;
    load->pastedCopy = std::move(pastedCopy);
    pendingLoad = std::move(load);
    showLoading(true);
    // The thread is made on the first load and kept for every later one. Its work decodes on that
    // thread and only posts finishLoad, with the load's number, to the event loop.
    if (!loader)
        loader = std::make_unique<loadingThread>([this](backgroundLoad& started) {
            started.result = pictures.load(started.path, gridRequest(), &started.canceller);
            CallAfter([this, number = started.number] { finishLoad(number); });
        });
    loader->start(*pendingLoad);
}

void mainDialogBox::finishLoad(unsigned number)
{
    if (!pendingLoad || pendingLoad->number != number)
        return; // cancelled
    // The posted call is made before the thread marks the load done, so it can arrive first;
    // waiting here makes sure the thread is through with the load before it is destroyed at the
    // end of this method.
    loader->wait(*pendingLoad);
    const std::unique_ptr<backgroundLoad> done = std::move(pendingLoad);
    showLoading(false);
    // Decoded aside, so that a file that is no picture keeps the old one.
    loadResult& loaded = done->result;
    if (loaded.status != loadStatus::loaded) {
        wxLogError("%s", describeLoadFailure(loaded, done->shownName));
    } else {
        sourceImage = loaded.picture;
        loaded.picture = wxImage();
        // The file identity is cleared before the picture is shown and set again only for the
        // user's own file, so a pasted copy leaves none.
        sourceFile.reset();
        showLoadedPicture();
        if (done->ownFile)
            sourceFile = identityOf(done->path);
    }
    if (!done->noteAfter.empty())
        wxLogMessage("%s", done->noteAfter);
}

// The worker holds a pointer to the load, so the load is freed only after the wait; a finishLoad
// already posted for it then finds no pending load and returns.
void mainDialogBox::cancelLoad()
{
    if (!pendingLoad)
        return;
    pendingLoad->canceller.cancel();
    loader->wait(*pendingLoad);
    pendingLoad.reset();
    showLoading(false);
}

void mainDialogBox::noteAfterLoad(const wxString& note)
{
    if (pendingLoad)
        pendingLoad->noteAfter = note;
}

void mainDialogBox::showLoading(bool busy)
{
    if (busy) {
        // Focus is remembered before the buttons are disabled, and at the end it is given back
        // only if it moved and its window is enabled again.
        focusBeforeLoad = FindFocus();
        wxBeginBusyCursor();
    } else {
        wxEndBusyCursor();
    }
    for (wxButton* button : {openImageButton, convertPlainText, convertHTML})
        button->Enable(!busy);
    if (!busy && focusBeforeLoad && focusBeforeLoad != FindFocus() && focusBeforeLoad->IsEnabled())
        focusBeforeLoad->SetFocus();
}
