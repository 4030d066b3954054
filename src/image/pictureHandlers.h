// The picture formats the programs read: the toolkit's own handlers and ours
// for GIF, WebP, AVIF, HEIC and SVG.
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

#include <cstdint>

// The toolkit has no bitmap types for these formats. The values lie above
// wxBITMAP_TYPE_ANY, out of the toolkit's way, and below 64, inside the range
// of values the toolkit's enumeration can hold.
constexpr wxBitmapType webpBitmapType = wxBitmapType(51);
constexpr wxBitmapType avifBitmapType = wxBitmapType(52);
constexpr wxBitmapType heicBitmapType = wxBitmapType(53);
constexpr wxBitmapType svgBitmapType = wxBitmapType(54);

// The most pixels our handlers may decode into `image` (set on it before its
// LoadFile): libheif's and libavif's own limits are set from it, and an SVG
// is drawn no larger. Without it, as much as the toolkit holds.
void setPixelLimit(wxImage& image, std::uint64_t maxPixels);
std::uint64_t pixelLimitOf(const wxImage& image);

// Registers every handler once; call it wherever the toolkit's own handlers
// were registered (it does that too). Needs the toolkit initialised.
void addPictureHandlers();
