#pragma once
// Thin dark scroll bars: an 11-pixel rgb(47,47,47) track, a black rounded handle of at least 20
// pixels and no arrow buttons.
class QAbstractScrollArea;

namespace qv {

// Gives both scroll bars of `area` (also ones not shown yet) the "fusion" style and the dark
// sheets. The style instance belongs to the area.
void set_dark_scrollbars(QAbstractScrollArea* area);

}  // namespace qv
