// SPDX-License-Identifier: GPL-3.0-or-later
// WebP pictures for the toolkit: still pictures, and a frame of an
// animation as it shows (the first unless an index is given).
#pragma once

#include <wx/image.h>

class webpHandler : public wxImageHandler {
public:
    webpHandler();
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true, int index = -1) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
    int DoGetImageCount(wxInputStream& stream) override;
};
