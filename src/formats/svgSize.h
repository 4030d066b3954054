// SPDX-License-Identifier: GPL-3.0-or-later
// SVG pictures before they are drawn: whether a file is one, and the size in
// pixels it is drawn at. The header check and the SVG handler share these, so
// that both come to the same size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Bytes enough to find the root element of any real SVG file behind its XML
// declaration, comments and doctype.
constexpr std::size_t svgSniffBytes = 16384;

// Where the root element's start tag begins when `start` (the file's first
// bytes) is an SVG document: an svg root element after an optional byte order
// mark, XML declaration, comments, processing instructions and doctype;
// std::string_view::npos when it is not one.
std::size_t svgRootAt(std::string_view start);

// Dots per inch for lengths in absolute units (mm, pt ...), as CSS has it.
constexpr double svgDotsPerInch = 96;

struct svgPixels {
    std::uint64_t width = 0, height = 0;
    double scale = 1;    // of the drawing, the same across and down
    std::string problem; // why it cannot be drawn, in English; empty when it can
};

// The size an SVG of `width` x `height` CSS pixels is drawn at: rounded up to
// whole pixels, and scaled down, in proportion, to at most maxPixels (and to
// what the toolkit holds). The drawing is never stretched to the whole
// pixels: at its own size (scale 1) it leaves the rest of the last column
// and row clear, and scaled down it fits them at one scale for both sides. A problem when it cannot be drawn: a side that is
// no finite positive number, or longer than the toolkit's pictures, or a
// picture so narrow that scaling leaves no pixel across.
svgPixels svgDrawingSize(double width, double height, std::uint64_t maxPixels);
