// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/gifHandler.h"

#include "image/pictureHandlers.h"
#include "image/rgbaPicture.h"

#include <wx/gifdecod.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The toolkit's decoder reads only the first image of a file older than
// GIF89a, though GIF87a files of several images are animations all the same
// (gifsicle writes one when given no delay or loop); the two versions differ
// in nothing the decoder reads but the extensions, which 87a files lack.
void readEveryImage(std::vector<unsigned char>& bytes)
{
    if (bytes.size() >= 6 && std::memcmp(bytes.data() + 3, "89a", 3) < 0)
        std::memcpy(bytes.data() + 3, "89a", 3);
}

bool decodeAll(wxGIFDecoder& decoder, std::vector<unsigned char>& bytes)
{
    readEveryImage(bytes);
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    switch (decoder.LoadGIF(stream)) {
    case wxGIF_OK:
        return true;
    case wxGIF_MEMERR:
        wxLogError(_("not enough memory to decode the GIF picture"));
        return false;
    case wxGIF_TRUNCATED:
        wxLogError(_("the GIF data is cut short"));
        return false;
    default:
        wxLogError(_("the GIF data is damaged"));
        return false;
    }
}

using rgbColour = std::array<unsigned char, 3>;

// An index past the colour table the file gives (or with none at all) has
// no colour stored for it: black, as the table's unused entries would be.
rgbColour colourOf(const unsigned char* palette, unsigned colours, unsigned index)
{
    if (index >= colours)
        return {0, 0, 0};
    return {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]};
}

// The logical screen's background colour, from the global colour table.
rgbColour screenBackground(const std::vector<unsigned char>& bytes)
{
    if (bytes.size() < 13 || !(bytes[10] & 0x80))
        return {0, 0, 0};
    const unsigned colours = 2u << (bytes[10] & 7);
    if (bytes.size() < 13 + 3 * std::size_t(colours))
        return {0, 0, 0};
    return colourOf(bytes.data() + 13, colours, bytes[11]);
}

class gifCanvas {
public:
    gifCanvas(int screenWidth, int screenHeight, rgbColour screenColour)
        : width(screenWidth), height(screenHeight), background(screenColour),
          rgba(std::size_t(screenWidth) * std::size_t(screenHeight) * 4)
    {
        clear(0, 0, width, height);
    }

    // Frame `frame` drawn over what the canvas holds.
    void draw(const wxGIFDecoder& decoder, unsigned frame)
    {
        const wxSize size = decoder.GetFrameSize(frame);
        const wxPoint at = decoder.GetFramePosition(frame);
        const unsigned char* indices = decoder.GetData(frame);
        const unsigned char* palette = decoder.GetPalette(frame);
        const unsigned colours = decoder.GetNcolours(frame);
        const int transparent = decoder.GetTransparentColourIndex(frame);
        for (int y = 0; y < size.y && at.y + y < height; ++y)
            for (int x = 0; x < size.x && at.x + x < width; ++x) {
                const unsigned index = indices[std::size_t(y) * std::size_t(size.x) + std::size_t(x)];
                unsigned char* pixel = pixelAt(at.x + x, at.y + y);
                const bool clear = int(index) == transparent;
                // A clear pixel shows what lies under it; where that is clear
                // too, its own colour is the one stored there.
                if (clear && pixel[3] != 0)
                    continue;
                const rgbColour colour = colourOf(palette, colours, index);
                std::copy(colour.begin(), colour.end(), pixel);
                pixel[3] = clear ? 0 : 255;
            }
    }

    // The frame's area back to the screen's background, as its disposal asks.
    void clearFrame(const wxGIFDecoder& decoder, unsigned frame)
    {
        const wxSize size = decoder.GetFrameSize(frame);
        const wxPoint at = decoder.GetFramePosition(frame);
        clear(at.x, at.y, std::min(width, at.x + size.x), std::min(height, at.y + size.y));
    }

    const std::vector<unsigned char>& pixels() const { return rgba; }
    void restore(const std::vector<unsigned char>& saved) { rgba = saved; }

private:
    unsigned char* pixelAt(int x, int y) { return rgba.data() + 4 * (std::size_t(y) * std::size_t(width) + x); }

    void clear(int left, int top, int right, int bottom)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                unsigned char* pixel = pixelAt(x, y);
                std::copy(background.begin(), background.end(), pixel);
                pixel[3] = 0;
            }
    }

    int width, height;
    rgbColour background;
    std::vector<unsigned char> rgba;
};

// The screen as it shows once frame `shown` is drawn.
bool composeFrame(wxImage& image, const wxGIFDecoder& decoder, unsigned shown, rgbColour background)
{
    const wxSize screen = decoder.GetAnimationSize();
    try {
        gifCanvas canvas(screen.x, screen.y, background);
        std::vector<unsigned char> beforeFrame;
        for (unsigned frame = 0; frame <= shown; ++frame) {
            const wxAnimationDisposal disposal = decoder.GetDisposalMethod(frame);
            if (frame < shown && disposal == wxANIM_TOPREVIOUS)
                beforeFrame = canvas.pixels();
            canvas.draw(decoder, frame);
            if (frame == shown)
                break;
            if (disposal == wxANIM_TOBACKGROUND)
                canvas.clearFrame(decoder, frame);
            else if (disposal == wxANIM_TOPREVIOUS)
                canvas.restore(beforeFrame);
        }
        return fillFromRgba(image, canvas.pixels().data(), screen.x, screen.y, std::size_t(screen.x) * 4, "GIF");
    } catch (const std::bad_alloc&) {
        wxLogError(_("not enough memory for the %s picture"), "GIF");
        return false;
    }
}

} // namespace

gifHandler::gifHandler()
{
    SetName("GIF file");
    SetExtension("gif");
    SetType(wxBITMAP_TYPE_GIF);
    SetMimeType("image/gif");
}

bool gifHandler::DoCanRead(wxInputStream& stream)
{
    return wxGIFDecoder().CanRead(stream);
}

int gifHandler::DoGetImageCount(wxInputStream& stream)
{
    std::vector<unsigned char> bytes;
    wxGIFDecoder decoder;
    if (!readPictureBytes(stream, bytes, "GIF") || !decodeAll(decoder, bytes))
        return 0;
    return int(decoder.GetFrameCount());
}

bool gifHandler::LoadFile(wxImage* image, wxInputStream& stream, bool, int index)
{
    const std::uint64_t maxPixels = pixelLimitOf(*image);
    std::vector<unsigned char> bytes;
    wxGIFDecoder decoder;
    if (!readPictureBytes(stream, bytes, "GIF") || !decodeAll(decoder, bytes))
        return false;
    const unsigned frame = index < 0 ? 0 : unsigned(index);
    if (frame >= decoder.GetFrameCount()) {
        wxLogError(_("the %s picture has no frame %d"), "GIF", int(frame) + 1);
        return false;
    }
    const wxSize screen = decoder.GetAnimationSize();
    if (!pictureWithinLimit(screen.x, screen.y, maxPixels, "GIF"))
        return false;
    wxImage composed;
    if (!composeFrame(composed, decoder, frame, screenBackground(bytes)))
        return false;
    *image = composed;
    return true;
}

bool gifHandler::SaveFile(wxImage* image, wxOutputStream& stream, bool verbose)
{
    return toolkits.SaveFile(image, stream, verbose);
}
