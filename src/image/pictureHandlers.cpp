// SPDX-License-Identifier: GPL-3.0-or-later
// Registers our handlers beside the toolkit's (ours for GIF in its place), and carries the pixel limit
// to them through the picture's options.
#include "image/pictureHandlers.h"

#include "formats/pictureHeader.h"
#include "image/avifHandler.h"
#include "image/gifHandler.h"
#include "image/heicHandler.h"
#include "image/svgHandler.h"
#include "image/webpHandler.h"

namespace {

const char* const pixelLimitOption = "TessarinePixelLimit";

} // namespace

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
    // Ours in place of the toolkit's GIF handler, which gives a frame's own
    // rectangle with its clear pixels in a marking colour.
    if (!dynamic_cast<gifHandler*>(wxImage::FindHandler(wxBITMAP_TYPE_GIF))) {
        if (wxImageHandler* toolkits = wxImage::FindHandler(wxBITMAP_TYPE_GIF))
            wxImage::RemoveHandler(toolkits->GetName());
        wxImage::InsertHandler(new gifHandler);
    }
    if (!wxImage::FindHandler(webpBitmapType))
        wxImage::AddHandler(new webpHandler);
    if (!wxImage::FindHandler(avifBitmapType))
        wxImage::AddHandler(new avifHandler);
    if (!wxImage::FindHandler(heicBitmapType))
        wxImage::AddHandler(new heicHandler);
    if (!wxImage::FindHandler(svgBitmapType))
        wxImage::AddHandler(new svgHandler);
}
