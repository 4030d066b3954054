// SPDX-License-Identifier: GPL-3.0-or-later
// For the confinement tests only: a picture file that is a request to try one
// forbidden act from inside a decoder and say what happened. Linked only into
// the decoders' test builds, never into the programs users get.
#pragma once

#include "protocol/decoderProtocol.h"

#include <string>

// When `picture` starts with the request's first line, tries what it asks and
// fills in the reply: undecodable with "escape refused: ..." or "escape
// done", or a decoded 2 x 2 picture in a memfd (`pixels`), sealed as a
// decoder's answer is, or deliberately not.
// False for any other file.
bool answerEscapeRequest(int picture, decoderProtocol::reply& answer, std::string& reason, int& pixels);
