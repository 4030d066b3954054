// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rule/htmlPage.h"

#include "core/rule/kernels/htmlPageKernel.h"

// The tuned kernel; cellRule::writeHtmlPageByRule gives the same bytes cell by cell.
bool writeHtmlPage(const pixelGrid& grid, long columns, long rows, const cutoffSet& cutoffs, byteSink& out)
{
    return kernels::writeHtmlPageTuned(grid, columns, rows, cutoffs, out);
}
