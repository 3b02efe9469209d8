#include "hotspots/placement_geometry.h"

#include "hotspots/hotspot_list.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace hotspots {

namespace {

// Truncation toward zero that stays defined for values beyond the int range (bundles may carry
// any number) and maps NaN to 0.
int truncated(float value) {
    if (std::isnan(value))
        return 0;
    constexpr float limit = 2147483520.f;  // the largest float below 2^31
    return static_cast<int>(std::clamp(value, -limit, limit));
}

}  // namespace

QPoint marker_scene_point(const hotspot_placement& placement, QSize image) {
    return QPoint(truncated(placement.x * static_cast<float>(image.width())),
                  truncated(placement.y * static_cast<float>(image.height())));
}

fraction fraction_of(QPointF scene, QSize image) {
    return fraction{static_cast<float>(scene.x() / image.width()), static_cast<float>(scene.y() / image.height())};
}

bool on_photograph(fraction f) {
    // Written so that NaN (an empty photograph) lies on none.
    return f.x >= 0.f && f.x <= 1.f && f.y >= 0.f && f.y <= 1.f;
}

fraction clamped_fraction_of(QPointF scene, QSize image) {
    const fraction f{static_cast<float>(scene.x()) / static_cast<float>(image.width()),
                     static_cast<float>(scene.y()) / static_cast<float>(image.height())};
    return fraction{std::clamp(f.x, 0.f, 1.f), std::clamp(f.y, 0.f, 1.f)};
}

bool within_pick_radius(QPoint pointer, QPoint marker) {
    const double dx = static_cast<double>(marker.x()) - pointer.x();
    const double dy = static_cast<double>(marker.y()) - pointer.y();
    return std::sqrt(dx * dx + dy * dy) < pick_radius;
}

int pick_hotspot(const std::vector<hotspot>& list, const std::vector<hotspot_placement>& placements, QPoint pointer,
                 const std::function<QPoint(const hotspot_placement&)>& marker_position) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int at = find_placement(placements, list[i].id);
        if (at >= 0 && within_pick_radius(pointer, marker_position(placements[static_cast<std::size_t>(at)])))
            return static_cast<int>(i);
    }
    return -1;
}

QString percent_text(float fraction) {
    // Six significant digits hide the float's noise (0.3 shows 30, not 30.0000012). A value that
    // would take an exponent is written in fixed notation instead, trailing zeros cut: "1e-05" cut
    // to four characters would read as one percent.
    const double percent = static_cast<double>(fraction * 100.f);
    QString text = QString::number(percent, 'g', 6);
    if (text.contains(QLatin1Char('e'))) {
        text = QString::number(percent, 'f', 6);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // Four characters, but never fewer than the whole part (a click far beside the photograph).
    const int whole_part = text.contains(QLatin1Char('.')) ? text.indexOf(QLatin1Char('.')) : text.size();
    text.truncate(std::max(4, whole_part));
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0") || text == QLatin1String("-0.0") || text == QLatin1String("-0.00"))
        text.remove(0, 1);
    return text + QLatin1Char('%');
}

}  // namespace hotspots
