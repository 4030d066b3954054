// SPDX-License-Identifier: GPL-3.0-or-later
// The window's drawing area: the art's cells on the page, at a font size,
// scrolled when larger than the window. The same drawing makes the PNG.
#pragma once

#include "view/artGrid.h"
#include "view/fontFit.h"

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/scrolwin.h>

// How the art is shown: the font size and the page.
struct artLook {
    int fontSize = 12;
    bool darkPage = false;
    std::uint32_t ink() const { return darkPage ? 0xE5E5E5u : 0x000000u; }
    std::uint32_t page() const { return darkPage ? 0x000000u : 0xFFFFFFu; }
};

// The monospace font of the art at a size, and its cell measured on `window`.
wxFont artFont(int size);
cellMetrics measureCell(const wxWindow& window, int size);

class artCanvas : public wxScrolledCanvas {
public:
    explicit artCanvas(wxWindow* parent);

    void showArt(const artGrid* shown); // not owned; null shows an empty page
    // A line shown in the middle of a page without art, saying why it has
    // none; empty for none.
    void setNote(const wxString& text);
    const wxString& note() const { return shownNote; }
    // The room the note needs, a margin around it included; none without one.
    wxSize noteExtent() const;
    void setLook(const artLook& chosen);
    const artLook& look() const { return current; }
    cellMetrics cell() const { return cellSize; }
    // The art at the current look as a picture of the shown size; an invalid
    // bitmap when that picture would be too large to make.
    wxBitmap renderedPicture() const;
    // The largest font size at which the whole art fits the visible area.
    int fittingFontSize() const;

private:
    void onPaint(wxPaintEvent& event);
    void updateExtent();

    const artGrid* art = nullptr;
    wxString shownNote;
    artLook current;
    cellMetrics cellSize;
};
