// SPDX-License-Identifier: GPL-3.0-or-later
// AVIF pictures for the toolkit: the first image, decoded by libavif.
#pragma once

#include <wx/image.h>

class avifHandler : public wxImageHandler {
public:
    avifHandler();
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true, int index = -1) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
    int DoGetImageCount(wxInputStream& stream) override;
};
