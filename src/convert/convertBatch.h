// SPDX-License-Identifier: GPL-3.0-or-later
// A batch of tessarine-convert: its pictures one after another, or several
// at once with the art and the messages still in input order.
#pragma once

#include "convert/convertJob.h"

#include <cstddef>
#include <vector>

// One picture after another, each written as it is converted; returns the
// number that failed.
int convertInOrder(std::vector<pictureJob> jobs, const commandRequest& request, bool progress);

// Up to `workers` pictures at once, written in input order, at most
// `workers` pictures' results held; returns the number that failed.
int convertAtOnce(const std::vector<pictureJob>& jobs, const commandRequest& request, bool progress,
                  std::size_t workers);
