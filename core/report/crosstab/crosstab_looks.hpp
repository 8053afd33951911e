// Which crosstab looks a desk older than 1.7 cannot show.
#pragma once

#include "core/report/layout.hpp"

namespace velk::core::report {

// True for a crosstab that uses a look older desks do not know: four or more extra figures,
// extra figures side by side, a last-columns cut, row totals other than plain totals, shaded
// total rows, or a shaded figure. Every other layout is false.
bool crosstab_needs_newer_desk(const Layout& layout);

}  // namespace velk::core::report
