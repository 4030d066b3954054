// SPDX-License-Identifier: GPL-3.0-or-later
// The words for a failed conversion, in one place for both front ends: the
// dialog logs them, the converter prints them. The pipeline only returns a
// status.
#pragma once

#include "app/conversionPipeline.h"

#include <wx/string.h>

// The sentence for a conversion into `target` that failed with `status`;
// empty for one that succeeded. A failed output is worded by its target,
// naming the output. The dialog converts the picture it shows and passes no
// name; the converter names each picture (as the user should read it) at the
// start.
[[nodiscard]] wxString describeConversionFailure(conversionStatus status, const conversionRequest& request,
                                                 const outputTarget& target, const wxString& shownPicture = wxString());
