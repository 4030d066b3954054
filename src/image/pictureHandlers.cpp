// Registers our handlers beside the toolkit's, and carries the pixel limit
// to them through the picture's options.
#include "image/pictureHandlers.h"

#include "formats/pictureHeader.h"
#include "image/avifHandler.h"
#include "image/heicHandler.h"
#include "image/svgHandler.h"
#include "image/webpHandler.h"

namespace {

const char* const pixelLimitOption = "TessarinePixelLimit";

} // namespace

wxBitmapType bitmapTypeOf(pictureFormat format)
{
    switch (format) {
    case pictureFormat::png: return wxBITMAP_TYPE_PNG;
    case pictureFormat::jpeg: return wxBITMAP_TYPE_JPEG;
    case pictureFormat::gif: return wxBITMAP_TYPE_GIF;
    case pictureFormat::bmp: return wxBITMAP_TYPE_BMP;
    case pictureFormat::ico: return wxBITMAP_TYPE_ICO;
    case pictureFormat::cur: return wxBITMAP_TYPE_CUR;
    case pictureFormat::ani: return wxBITMAP_TYPE_ANI;
    case pictureFormat::pnm: return wxBITMAP_TYPE_PNM;
    case pictureFormat::pcx: return wxBITMAP_TYPE_PCX;
    case pictureFormat::tiff: return wxBITMAP_TYPE_TIFF;
    case pictureFormat::tga: return wxBITMAP_TYPE_TGA;
    case pictureFormat::iff: return wxBITMAP_TYPE_IFF;
    case pictureFormat::xpm: return wxBITMAP_TYPE_XPM;
    case pictureFormat::webp: return webpBitmapType;
    case pictureFormat::avif: return avifBitmapType;
    case pictureFormat::heic: return heicBitmapType;
    case pictureFormat::svg: return svgBitmapType;
    case pictureFormat::other: break;
    }
    return wxBITMAP_TYPE_INVALID;
}

void setPixelLimit(wxImage& image, std::uint64_t maxPixels)
{
    image.SetOption(pixelLimitOption, wxString::Format("%llu", static_cast<unsigned long long>(maxPixels)));
}

std::uint64_t pixelLimitOf(const wxImage& image)
{
    unsigned long long limit = 0;
    if (!image.HasOption(pixelLimitOption) || !image.GetOption(pixelLimitOption).ToULongLong(&limit) || limit == 0)
        return toolkitPixelCeiling;
    return std::min<std::uint64_t>(limit, toolkitPixelCeiling);
}

void addPictureHandlers()
{
    wxInitAllImageHandlers();
    if (!wxImage::FindHandler(webpBitmapType))
        wxImage::AddHandler(new webpHandler);
    if (!wxImage::FindHandler(avifBitmapType))
        wxImage::AddHandler(new avifHandler);
    if (!wxImage::FindHandler(heicBitmapType))
        wxImage::AddHandler(new heicHandler);
    if (!wxImage::FindHandler(svgBitmapType))
        wxImage::AddHandler(new svgHandler);
}
