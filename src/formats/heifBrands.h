// SPDX-License-Identifier: GPL-3.0-or-later
// Which picture a HEIF file holds, from the brands of its file type box:
// AVIF (AV1) or HEIC (HEVC). The same container carries both, so only the
// brands tell the codec apart.
#pragma once

#include "formats/pictureHeader.h"

#include <cstddef>

// Bytes enough for the file type box of any real file; brands beyond them are
// not looked at.
constexpr std::size_t heifBrandBytes = 1024;

// avif or heic when the file begins with a file type box whose major brand
// names that codec, or, when the major brand names none (mif1, msf1, miaf),
// whose first compatible brand that names one does; other otherwise.
// `bytes` is the start of the file, `length` of them at most heifBrandBytes.
pictureFormat heifFamilyOf(const unsigned char* bytes, std::size_t length);
