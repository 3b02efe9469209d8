#pragma once
// The image list's order: natural, number-aware path order without repeated paths.
#include "model/hotspot.h"

#include <QString>

#include <vector>

// Sorts by path with the system locale's collator in numeric mode ("img2" before "img10"), then
// keeps one entry of each path (exact, case-sensitive text). Of entries with one path the one
// that stood first in the list stays, with its hotspot placements.
void sort_and_deduplicate(std::vector<image_entry>& images);
