// The words for a failed conversion, in one place for both front ends: the
// dialog logs them, the converter prints them. The pipeline only returns a
// status.
#pragma once

#include "app/conversionPipeline.h"

#include <wx/string.h>

// The sentence for a conversion that failed with `status`; empty for a
// conversion that succeeded, and for a failed output, which its target has
// reported. The dialog converts the picture it shows and passes no name; the
// converter names each picture (as the user should read it) at the start.
wxString describeConversionFailure(conversionStatus status, const conversionRequest& request,
                                   const wxString& shownPicture = wxString());
