// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled-in pictures: the dialog's icon (16 x 16) and the thumbnail's
// placeholder (100 x 108), both the arch emblem.
#pragma once

extern const char* const mainDialogBox_XPM[];
extern const char* const imagePreview_XPM[];
