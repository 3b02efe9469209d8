#pragma once
// Where placements meet pixels: the scene point of a marker, the fractions of a scene point,
// picking a marker near the pointer, and the position texts of the editor. A placement is kept
// as fractions of the photograph's width and height; pixels are only ever derived from it.
#include "model/hotspot.h"

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace hotspots {

// A marker is picked when the pointer lies closer than this (in view pixels).
constexpr double pick_radius = 15.0;

struct fraction {
    float x = 0.f;
    float y = 0.f;
};

// The scene point of a placement on a photograph of `image` pixels: each product in single
// precision, truncated toward zero (and held within the int range for placements far outside).
QPoint marker_scene_point(const hotspot_placement& placement, QSize image);

// The fractions of a scene point, not limited: a point beside the photograph gives values below
// 0 or above 1. `image` must not be empty.
fraction fraction_of(QPointF scene, QSize image);

// Whether the fractions lie on the photograph, its edges included: where a click may place.
bool on_photograph(fraction f);

// The same, each limited to 0..1: where a dragged marker may go.
fraction clamped_fraction_of(QPointF scene, QSize image);

// Whether `marker` lies closer than pick_radius to `pointer`.
bool within_pick_radius(QPoint pointer, QPoint marker);

// The hotspot whose marker the pointer hits: hotspots in list order, each with its first
// placement on the photograph; the first hit wins. `marker_position` gives a placement's marker
// in the pointer's coordinates. -1 when none is hit.
int pick_hotspot(const std::vector<hotspot>& list, const std::vector<hotspot_placement>& placements, QPoint pointer,
                 const std::function<QPoint(const hotspot_placement&)>& marker_position);

// A fraction as the editor's position text: percent with at most four characters, "%" after
// (0.25 "25%", 0.123456 "12.3%", 1 "100%", 0.0000001 "0.00%").
QString percent_text(float fraction);

}  // namespace hotspots
