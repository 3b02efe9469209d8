// qv::fit_into: a picture's size fitted into a box.
#include <qv/image/fit_into.h>

#include <cmath>

namespace qv {

namespace {

bool positive_and_finite(double value) {
    return value > 0 && std::isfinite(value);
}

}  // namespace

void fit_into(double width, double height, double max_width, double max_height, int& fitted_width,
              int& fitted_height) {
    fitted_width = 0;
    fitted_height = 0;
    // Both results stay within the box, so a box that fits an int keeps the casts defined.
    constexpr double int_limit = 2147483647.0;
    if (!positive_and_finite(width) || !positive_and_finite(height) || !positive_and_finite(max_width) ||
        !positive_and_finite(max_height) || max_width > int_limit || max_height > int_limit)
        return;
    const double r = width / height;
    if (r > max_width / max_height) {
        fitted_width = int(max_width);
        fitted_height = int(max_width / r);
    } else {
        fitted_width = int(r * max_height);
        fitted_height = int(max_height);
    }
}

}  // namespace qv
