#include "image/pictureHandlers.h"

#include "image/avifHandler.h"
#include "image/webpHandler.h"

#include <wx/image.h>

void addPictureHandlers()
{
    wxInitAllImageHandlers();
    if (!wxImage::FindHandler(webpBitmapType))
        wxImage::AddHandler(new webpHandler);
    if (!wxImage::FindHandler(avifBitmapType))
        wxImage::AddHandler(new avifHandler);
}
