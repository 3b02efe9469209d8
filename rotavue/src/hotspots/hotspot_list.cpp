/*
 * Keeps the hotspot list and the per-photograph placements in step by id: a hotspot stays in the
 * list while any photograph still holds a placement of its id. Lookups return the first match by
 * linear search, so repeated ids resolve to the earliest entry. Placing and removing both take the
 * selected hotspot's index into `list` and the active photograph's index into `images`, and they
 * edit both vectors in place. The returned index or removal kind tells the caller what to select
 * next.
 */
#include "hotspots/hotspot_list.h"

#include <algorithm>
#include <set>

namespace hotspots {

int next_hotspot_id(const std::vector<hotspot>& list, const std::vector<image_entry>& images) {
    // std::set keeps the ids sorted ascending, so the loop below finds the smallest gap. Ids of 0
    // or less never count as used.
    std::set<int> used;
    for (const hotspot& h : list)
        if (h.id > 0)
            used.insert(h.id);
    for (const image_entry& entry : images)
        for (const hotspot_placement& p : entry.placements)
            if (p.id > 0)
                used.insert(p.id);
    int id = 1;
    // Used ids {1, 2, 4} stop at 4 and give 3; {2, 3} stop at once and give 1; {1, 2} run out and
    // give 3.
    for (int taken : used) {
        if (taken != id)
            break;
        ++id;
    }
    return id;
}

int find_hotspot(const std::vector<hotspot>& list, int id) {
    const auto it = std::find_if(list.begin(), list.end(), [id](const hotspot& h) { return h.id == id; });
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

int find_placement(const std::vector<hotspot_placement>& placements, int id) {
    const auto it =
        std::find_if(placements.begin(), placements.end(), [id](const hotspot_placement& p) { return p.id == id; });
    return it == placements.end() ? -1 : static_cast<int>(it - placements.begin());
}

bool placed_anywhere(const std::vector<image_entry>& images, int id) {
    return std::any_of(images.begin(), images.end(),
                        [id](const image_entry& entry) { return find_placement(entry.placements, id) >= 0; });
}

int place_hotspot(std::vector<hotspot>& list, std::vector<image_entry>& images, std::size_t active, int selected,
                  float x, float y) {
    // at() throws std::out_of_range when `active` names no photograph, before anything changes.
    std::vector<hotspot_placement>& placements = images.at(active).placements;
    if (valid_index(selected, list.size())) {
        const int id = list[static_cast<std::size_t>(selected)].id;
        // Only the first placement with this id moves, and later duplicates stay where they are.
        const int existing = find_placement(placements, id);
        if (existing >= 0) {
            placements[static_cast<std::size_t>(existing)].x = x;
            placements[static_cast<std::size_t>(existing)].y = y;
        } else {
            placements.push_back(hotspot_placement{id, x, y});
        }
        return selected;
    }
    hotspot made;
    // The id is computed before the push, so it is checked against every existing id in the list
    // and in all placements.
    made.id = next_hotspot_id(list, images);
    list.push_back(made);
    placements.push_back(hotspot_placement{made.id, x, y});
    return static_cast<int>(list.size()) - 1;
}

bool move_placement(const std::vector<hotspot>& list, std::vector<hotspot_placement>& placements, int index, float x,
                    float y) {
    if (!valid_index(index, list.size()))
        return false;
    // The placement is found by the hotspot's id, not by its index in the list.
    const int at = find_placement(placements, list[static_cast<std::size_t>(index)].id);
    if (at < 0)
        return false;
    placements[static_cast<std::size_t>(at)].x = x;
    placements[static_cast<std::size_t>(at)].y = y;
    return true;
}

removal remove_placement(std::vector<hotspot>& list, std::vector<image_entry>& images, int active, int selected) {
    if (!valid_index(active, images.size()) || !valid_index(selected, list.size()))
        return removal::nothing;
    const int id = list[static_cast<std::size_t>(selected)].id;
    std::vector<hotspot_placement>& placements = images[static_cast<std::size_t>(active)].placements;
    const int at = find_placement(placements, id);
    // When the hotspot has no placement on this photograph, nothing is erased here, but the check
    // below still runs.
    if (at >= 0)
        placements.erase(placements.begin() + at);
    // The search runs after the erase, so the placement just removed no longer keeps the hotspot
    // alive. A hotspot placed nowhere at all is removed even when nothing was erased.
    if (placed_anywhere(images, id))
        return removal::placement_removed;
    // The erase shifts later hotspots down by one, so `selected` now names the next hotspot, or
    // lies past the end.
    list.erase(list.begin() + selected);
    return removal::hotspot_removed;
}

}  // namespace hotspots
