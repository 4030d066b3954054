// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/bitmapTypes.h"

// Maps each picture format to the type its handler is registered under. The four formats the
// toolkit has no type for map to the values 51 to 54 from the header, which the WebP, AVIF, HEIC
// and SVG handlers are added under.
wxBitmapType bitmapTypeOf(pictureFormat format)
{
    switch (format) {
    case pictureFormat::png:
        return wxBITMAP_TYPE_PNG;
    case pictureFormat::jpeg:
        return wxBITMAP_TYPE_JPEG;
    case pictureFormat::gif:
        return wxBITMAP_TYPE_GIF;
    case pictureFormat::bmp:
        return wxBITMAP_TYPE_BMP;
    case pictureFormat::ico:
        return wxBITMAP_TYPE_ICO;
    case pictureFormat::cur:
        return wxBITMAP_TYPE_CUR;
    case pictureFormat::ani:
        return wxBITMAP_TYPE_ANI;
    case pictureFormat::pnm:
        return wxBITMAP_TYPE_PNM;
    case pictureFormat::pcx:
        return wxBITMAP_TYPE_PCX;
    case pictureFormat::tiff:
        return wxBITMAP_TYPE_TIFF;
    case pictureFormat::tga:
        return wxBITMAP_TYPE_TGA;
    case pictureFormat::iff:
        return wxBITMAP_TYPE_IFF;
    case pictureFormat::xpm:
        return wxBITMAP_TYPE_XPM;
    case pictureFormat::webp:
        return webpBitmapType;
    case pictureFormat::avif:
        return avifBitmapType;
    case pictureFormat::heic:
        return heicBitmapType;
    case pictureFormat::svg:
        return svgBitmapType;
    // `other` leaves the switch, as does any value outside the listed enumerators, and gets
    // wxBITMAP_TYPE_INVALID.
    case pictureFormat::other:
        break;
    }
    return wxBITMAP_TYPE_INVALID;
}
