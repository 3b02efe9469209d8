#pragma once
// The rules of the hotspot list and the placements on one photograph: ids, lookups (the first
// match counts, since bundles from elsewhere may repeat ids), placing, moving and removing.
// Plain values only; the window calls them and repaints.
#include "model/hotspot.h"

#include <cstddef>
#include <vector>

namespace hotspots {

// The id a new hotspot gets: the smallest of 1 or more that no hotspot has and no placement on
// any photograph uses. A placement whose id names no hotspot (a bundle made elsewhere) stays
// its own: a new hotspot with that id would take it over.
int next_hotspot_id(const std::vector<hotspot>& list, const std::vector<image_entry>& images);

// Index of the first hotspot with `id`; -1 when none has it.
int find_hotspot(const std::vector<hotspot>& list, int id);

// Index of the first placement of `id`; -1 when there is none.
int find_placement(const std::vector<hotspot_placement>& placements, int id);

// Whether any photograph of the list has a placement of `id`.
bool placed_anywhere(const std::vector<image_entry>& images, int id);

// Whether `index` names an entry of a list of `size` entries.
inline bool valid_index(int index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

// A click in placement mode at (x, y) on photograph `active` of the list. With a hotspot
// selected its first placement there moves, or one is added; with none selected a new hotspot
// (next id, empty texts) is appended and placed. Returns the index of the hotspot placed, which
// becomes the selected one.
int place_hotspot(std::vector<hotspot>& list, std::vector<image_entry>& images, std::size_t active, int selected,
                  float x, float y);

// Moves the first placement of the hotspot at `index` to (x, y); false when the index names no
// hotspot or the hotspot has no placement on this photograph.
bool move_placement(const std::vector<hotspot>& list, std::vector<hotspot_placement>& placements, int index, float x,
                    float y);

enum class removal {
    nothing,            // no hotspot selected, or no active photograph
    placement_removed,  // the hotspot is still placed somewhere and stays
    hotspot_removed,    // its last placement went, and the hotspot with it
};

// Removes the selected hotspot's first placement on the photograph `active`; a hotspot placed
// nowhere afterwards leaves the list.
removal remove_placement(std::vector<hotspot>& list, std::vector<image_entry>& images, int active, int selected);

}  // namespace hotspots
