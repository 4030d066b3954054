// SPDX-License-Identifier: GPL-3.0-or-later
// HEIC pictures for the toolkit: the primary image, decoded by libheif and
// shown the way the file's rotation and mirror ask.
#pragma once

#include <wx/image.h>

class heicHandler : public wxImageHandler {
public:
    heicHandler();
    ~heicHandler() override;
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true, int index = -1) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
};
