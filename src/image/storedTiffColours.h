// SPDX-License-Identifier: GPL-3.0-or-later
// A TIFF's colours as the file stores them. The toolkit reads an RGBA TIFF
// through libtiff's RGBA reader, which multiplies unassociated colours by
// their alpha; a file whose colours are premultiplied comes out premultiplied.
// Both are brought back to the colour of the pixel, the colour every other
// format gives for it.
#pragma once

#include <wx/image.h>
#include <wx/stream.h>

// `picture` is the first directory of the TIFF in `stream` as the toolkit's
// handler decoded it. False, with a logged reason, when the colours had to be
// read again and could not be.
[[nodiscard]] bool restoreStoredTiffColours(wxInputStream& stream, wxImage& picture);
