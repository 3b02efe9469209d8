#pragma once
// The arithmetic of the option panel's output sizes, free of widgets: the percentage entry of a
// size field, "Adapt", and the scale labels against the first photograph. Field texts go in as the user typed them.
#include <QString>
#include <optional>

namespace sizes {

// A field read as a single-precision number the way the panel reads it (blanks around the
// number ignored, a text that is no number gives 0). Values that are not finite ("inf", "nan",
// or beyond the float range) give nothing: they are refused like other bad input.
std::optional<float> read_number(const QString& text);

// The size field's editing ended: "%" makes the number a percentage of `image_dimension`, a
// decimal comma counts as a point, and the result is cut to a whole number. Nothing when the
// value is not finite or its result does not fit an int; the caller then writes "0", as for
// any other text that is no number.
std::optional<int> size_from_entry(const QString& text, int image_dimension);

// "Adapt": the dimension that keeps the image's aspect for the other field's value, cut to a
// whole number (single precision: first other / image_other, then times image_this). Nothing
// when the other field is not a number above 0, or the result does not fit an int.
std::optional<int> adapt_dimension(const QString& other_text, int image_this, int image_other);

// The box as a percentage of the image: the smaller of height and width ratio, in single
// precision (box height * 100 / image height first).
float scale_percent(int box_width, int box_height, int image_width, int image_height);

// "26.67%": two decimals, a point whatever the locale.
QString scale_label_text(float percent);

// Sizes close to or above the original (over 80 %, but not exactly 100 %) are blurry when zoomed.
bool scale_warns(float percent);

// A field read as an integer as the export reads it (QString::toInt), nothing when it is none.
std::optional<int> read_integer(const QString& text);

}  // namespace sizes
