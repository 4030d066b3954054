// The picture formats the programs read: the toolkit's own handlers and ours
// for WebP and AVIF.
#pragma once

#include <wx/gdicmn.h>

// The toolkit has no bitmap types for these formats. The values lie above
// wxBITMAP_TYPE_ANY, out of the toolkit's way, and below 64, inside the range
// of values the toolkit's enumeration can hold.
constexpr wxBitmapType webpBitmapType = wxBitmapType(51);
constexpr wxBitmapType avifBitmapType = wxBitmapType(52);

// Registers every handler once; call it wherever the toolkit's own handlers
// were registered (it does that too). Needs the toolkit initialised.
void addPictureHandlers();
