// SPDX-License-Identifier: GPL-3.0-or-later
// Loading untrusted pictures into the toolkit's image, for the dialog and
// the tests: the pixel loader's pictures, taken over without a copy.
#pragma once

#include "loader/pixelLoader.h"

#include <wx/image.h>

struct loadResult : pixelLoad {
    wxImage picture; // valid only when loaded with pixels; the pixels move into it
};

// The toolkit's image holding `pixels`' bytes; an invalid image when there
// are none.
wxImage imageOf(decodedPixels&& pixels);

class pictureLoader {
public:
    explicit pictureLoader(const loadLimits& limits = loadLimits()) : pixels(limits) {}

    // With a grid asked for, the picture is the grid (see pixelLoad).
    loadResult load(const wxString& path, const gridRequest& wanted = gridRequest(),
                    const loadCanceller* canceller = nullptr);
    void setLimits(const loadLimits& chosen) { pixels.setLimits(chosen); }

private:
    pixelLoader pixels;
};
