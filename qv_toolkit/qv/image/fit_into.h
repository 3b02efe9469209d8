#pragma once
// The size of a picture fitted into a box with its shape kept: the side that meets the box is the
// box's, the other follows the picture's aspect ratio.
namespace qv {

// r = width / height. When r is above the box's own ratio the result is (max_width,
// max_width / r), else (r × max_height, max_height), each truncated toward zero.
// A picture or a box without a positive, finite size gives 0 × 0.
void fit_into(double width, double height, double max_width, double max_height, int& fitted_width,
              int& fitted_height);

}  // namespace qv
