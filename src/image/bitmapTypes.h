// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's bitmap type of each picture format, ours included.
#pragma once

#include "formats/pictureFormats.h"

#include <wx/gdicmn.h>

// The toolkit has no bitmap types for these formats. The values lie above
// wxBITMAP_TYPE_ANY, out of the toolkit's way, and below 64, inside the range
// of values the toolkit's enumeration can hold.
constexpr wxBitmapType webpBitmapType = wxBitmapType(51);
constexpr wxBitmapType avifBitmapType = wxBitmapType(52);
constexpr wxBitmapType heicBitmapType = wxBitmapType(53);
constexpr wxBitmapType svgBitmapType = wxBitmapType(54);

// The bitmap type of the handler that reads `format`: the toolkit's, or one
// of ours above; wxBITMAP_TYPE_INVALID for `other`.
wxBitmapType bitmapTypeOf(pictureFormat format);
