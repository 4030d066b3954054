// SPDX-License-Identifier: GPL-3.0-or-later
// Loading untrusted pictures. Decoding happens in separate decoder processes
// under memory and time limits: a picture that crashes, hangs or exhausts a
// decoder fails on its own and takes nothing else down. A grid of a JPEG or
// PNG comes from the small grid decoder; everything else, and whatever it
// declines, from the full decoder. Each decoder process serves a whole batch
// and is started again after it dies. This side needs only the toolkit's base:
// the pixels come back as plain bytes.
#pragma once

#include "core/size/gridScale.h"
#include "loader/decoderProcess.h"
#include "loader/loadLimits.h"
#include "loader/loadStatus.h"

#include <wx/string.h>

#include <optional>

// Lets another thread stop a load under way: its decoder is stopped and the
// load ends as cancelled. One per load; a cancel before the load starts
// cancels it at once.
class loadCanceller {
public:
    loadCanceller();
    ~loadCanceller();
    loadCanceller(const loadCanceller&) = delete;
    loadCanceller& operator=(const loadCanceller&) = delete;

    void cancel();
    // Readable once cancelled; -1 when none could be made, and then the load
    // cannot be cancelled.
    int descriptor() const { return signal; }

private:
    int signal = -1;
};

class pixelLoader {
public:
    explicit pixelLoader(const loadLimits& limits = loadLimits());
    pixelLoader(const pixelLoader&) = delete;
    pixelLoader& operator=(const pixelLoader&) = delete;

    // With a grid asked for, only the grid comes back (see pixelLoad).
    // A load may be stopped from another thread through `canceller`.
    [[nodiscard]] pixelLoad load(const wxString& path, const gridRequest& wanted = gridRequest(),
                                 const loadCanceller* canceller = nullptr);
    void setLimits(const loadLimits& chosen) { limits = chosen; }

private:
    // Nothing when the decoder declined the file, which only one that
    // `mayDecline` may do.
    std::optional<pixelLoad> loadWith(decoderProcess& decoder, int picture, const gridRequest& wanted, bool mayDecline);
    std::optional<pixelLoad> exchange(decoderProcess& decoder, int picture, const gridRequest& wanted, bool mayDecline);

    int cancelSignal = -1; // of the load under way

    loadLimits limits;
    decoderProcess gridDecoder;
    decoderProcess fullDecoder;
};
