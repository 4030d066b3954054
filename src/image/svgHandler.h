// SPDX-License-Identifier: GPL-3.0-or-later
// SVG pictures for the toolkit: drawn by librsvg at their own size (scaled
// down to the pixel limit), from the file's bytes alone.
#pragma once

#include <wx/image.h>

class svgHandler : public wxImageHandler {
public:
    svgHandler();
    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true, int index = -1) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;
};
