// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the art cell by cell: each character at its grid position, so that
// the grid holds whatever the font's fractional advances are.
#include "view/artCanvas.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

#include <algorithm>

namespace {

// A picture of more pixels than this is refused rather than risk the
// memory: 16384 x 16384, the converter's own default for pictures.
constexpr long long maxPicturePixels = 16384LL * 16384LL;

// Unpacks 0xRRGGBB: 0xE5E5E5 gives 229, 229, 229.
wxColour colourOf(std::uint32_t rgb)
{
    return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

wxString characterText(char32_t character)
{
    return wxString(wxUniChar(static_cast<wxUint32>(character)));
}

// Draws the cells of `art` that meet `area`, in the art's own pixels (its top
// left corner at 0, 0).
void drawCells(wxDC& dc, const artGrid& art, const artLook& look, const cellMetrics& cell, const wxRect& area)
{
    // A zero-sized cell would divide by zero in the row arithmetic below.
    if (cell.width <= 0 || cell.height <= 0)
        return;
    dc.SetFont(artFont(look.fontSize));
    dc.SetBackgroundMode(wxTRANSPARENT);
    const std::size_t firstRow = std::size_t(std::max(0, area.GetTop() / cell.height));
    // GetBottom is inclusive: with a cell height of 17 and an area from 40 to 99, rows 2 up to but
    // not including 6 are drawn, then clamped to the art's rows.
    const std::size_t endRow = std::min(art.rows(), std::size_t(std::max(0, area.GetBottom() / cell.height + 1)));
    const columnSpan columns = columnsToDraw(area.GetLeft(), area.GetRight(), cell.width);
    const std::size_t firstColumn = columns.first, endColumn = columns.end;
    // The last text colour set, so a run of characters of one ink changes the DC only once.
    std::uint32_t inkNow = 0xFFFFFFFFu;
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (std::size_t row = firstRow; row < endRow; ++row) {
        const artCell* cells = art.line(row);
        // A line shorter than the widest stops at its own width.
        const std::size_t end = std::min(endColumn, art.width(row));
        // The backgrounds of a line first: a wide character reaches into
        // the next cell, whose background must not cover it.
        for (std::size_t column = firstColumn; column < end; ++column)
            if (cells[column].paper != defaultPaper) {
                dc.SetBrush(wxBrush(colourOf(cells[column].paper)));
                dc.DrawRectangle(int(column) * cell.width, int(row) * cell.height, cell.width, cell.height);
            }
        for (std::size_t column = firstColumn; column < end; ++column) {
            const artCell& c = cells[column];
            // A zero is the second half of a wide character; a space needs only its background,
            // already drawn.
            if (c.character == 0 || c.character == U' ')
                continue;
            // The default ink follows the page, so a dark page draws it as 0xE5E5E5.
            const std::uint32_t ink = c.colour == defaultInk ? look.ink() : c.colour;
            if (ink != inkNow) {
                dc.SetTextForeground(colourOf(ink));
                inkNow = ink;
            }
            dc.DrawText(characterText(c.character), int(column) * cell.width, int(row) * cell.height);
        }
    }
}

} // namespace

wxFont artFont(int size)
{
    return wxFont(wxFontInfo(size).Family(wxFONTFAMILY_TELETYPE));
}

cellMetrics measureCell(const wxWindow& window, int size)
{
    const wxFont font = artFont(size);
    int width = 0, height = 0, descent = 0, leading = 0;
    // Only the width and height of "M" make the cell; descent and leading are fetched and dropped.
    window.GetTextExtent("M", &width, &height, &descent, &leading, &font);
    return cellMetrics{width, height};
}

artCanvas::artCanvas(wxWindow* parent) : wxScrolledCanvas(parent, wxID_ANY)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &artCanvas::onPaint, this);
    // Measured here so that painting and the extent have a cell before any setLook.
    cellSize = measureCell(*this, current.fontSize);
}

void artCanvas::showArt(const artGrid* shown)
{
    art = shown;
    updateExtent();
}

void artCanvas::setNote(const wxString& text)
{
    shownNote = text;
    Refresh();
}

wxSize artCanvas::noteExtent() const
{
    constexpr int margin = 24;
    if (shownNote.empty())
        return wxSize(0, 0);
    return GetTextExtent(shownNote) + wxSize(2 * margin, 2 * margin);
}

void artCanvas::setLook(const artLook& chosen)
{
    current = chosen;
    // A size outside the limits is pulled to the nearest one before the cell is measured, so the
    // cell always matches the stored size.
    current.fontSize = std::clamp(current.fontSize, smallestFontSize, largestFontSize);
    cellSize = measureCell(*this, current.fontSize);
    updateExtent();
}

void artCanvas::updateExtent()
{
    const std::size_t columns = art ? art->columns : 0, rows = art ? art->rows() : 0;
    // At least 1, so a zero-sized cell still gives a valid scroll rate.
    SetScrollRate(std::max(1, cellSize.width), std::max(1, cellSize.height));
    // Each side is capped at 1 << 30 so the product still fits an int.
    SetVirtualSize(int(std::min<std::size_t>(columns * std::size_t(cellSize.width), 1 << 30)),
                   int(std::min<std::size_t>(rows * std::size_t(cellSize.height), 1 << 30)));
    Refresh();
}

int artCanvas::fittingFontSize() const
{
    if (!art)
        return current.fontSize;
    const wxSize area = GetSize(); // the whole canvas: a fitted art needs no scroll bars
    return fittedFontSize(art->columns, art->rows(), area.x, area.y,
                          [this](int size) { return measureCell(*this, size); });
}

void artCanvas::onPaint(wxPaintEvent&)
{
    // Drawing through a buffered DC relies on the background style set in the constructor, since
    // nothing erases the window beforehand.
    wxAutoBufferedPaintDC dc(this);
    DoPrepareDC(dc);
    dc.SetBackground(wxBrush(colourOf(current.page())));
    dc.Clear();
    if (!shownNote.empty()) {
        dc.SetFont(GetFont());
        dc.SetTextForeground(colourOf(current.ink()));
        const wxSize text = dc.GetTextExtent(shownNote);
        const wxSize room = GetClientSize();
        dc.DrawText(shownNote, std::max(0, (room.x - text.x) / 2), std::max(0, (room.y - text.y) / 2));
    }
    if (!art)
        return;
    wxRect area = GetUpdateRegion().GetBox();
    // The update box is in window coordinates; scrolled down 170 pixels, a box at y 0 becomes y
    // 170, row 10 with 17-pixel cells, as drawCells expects.
    area.SetPosition(CalcUnscrolledPosition(area.GetPosition()));
    drawCells(dc, *art, current, cellSize, area);
}

wxBitmap artCanvas::renderedPicture() const
{
    const long long width = art ? (long long)(art->columns) * cellSize.width : 0;
    const long long height = art ? (long long)(art->rows()) * cellSize.height : 0;
    // Either side above 32767 is refused as well as the pixel total: 5000 columns of 9-pixel
    // cells, 45000 wide, gives an invalid bitmap.
    if (width <= 0 || height <= 0 || width * height > maxPicturePixels || width > 32767 || height > 32767)
        return wxBitmap();
    wxBitmap picture(int(width), int(height), 24);
    if (!picture.IsOk())
        return picture;
    wxMemoryDC dc(picture);
    dc.SetBackground(wxBrush(colourOf(current.page())));
    dc.Clear();
    drawCells(dc, *art, current, cellSize, wxRect(0, 0, int(width), int(height)));
    // Releases the bitmap from the DC before it is returned.
    dc.SelectObject(wxNullBitmap);
    return picture;
}
