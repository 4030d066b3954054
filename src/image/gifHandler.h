// SPDX-License-Identifier: GPL-3.0-or-later
// GIF pictures for the toolkit, as a viewer shows them: each frame drawn on
// the logical screen over the frames before it, by their disposal and
// transparency. A transparent pixel keeps the colour stored for it (its
// index's, or the screen's background colour where nothing was drawn) with
// alpha 0, so that no colour of the picture is changed to mark it.
#pragma once

#include <wx/image.h>
#include <wx/imaggif.h>

class gifHandler : public wxImageHandler {
public:
    gifHandler();
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true, int index = -1) override;
    // Written as the toolkit writes GIF files (tests make their pictures so).
    bool SaveFile(wxImage* image, wxOutputStream& stream, bool verbose = true) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
    int DoGetImageCount(wxInputStream& stream) override;

private:
    wxGIFHandler toolkits;
};
