/*
 * Checks the export panel's fields in a fixed order and returns the first failure's message; with
 * a remote peer connected, a starting image outside the grid is rewritten to "1" instead.
 * check_picture_sizes runs on the fitted boxes and reuses the size fields' messages, adding the
 * format's limit.
 */
#include "export/validation.h"

#include "export/translation.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace spin_export {

namespace {

bool integer_at_least(const QString& text, int minimum) {
    bool ok = false;
    // Base 10 only; text that is no int, or overflows one, leaves ok false.
    const int value = text.toInt(&ok, 10);
    return ok && value >= minimum;
}

// Starting image: a number from 1 to the count; a count that is no number fails too.
bool start_in_range(const QString& start, const QString& count) {
    // A start that is no number reads as 0 and fails here; "3" against a count of "2" fails below.
    if (start.toInt(nullptr, 10) < 1)
        return false;
    bool count_ok = false;
    const int count_value = count.toInt(&count_ok, 10);
    return count_ok && start.toInt(nullptr, 10) <= count_value;
}

// A number the viewer's script can hold: NaN and infinities fail every check.
bool finite_number(const QString& text, float& value) {
    bool ok = false;
    value = text.toFloat(&ok);
    return ok && std::isfinite(value);
}

// The most pixels a side a picture of the export's format holds ("jpg" or "png"): libjpeg ends
// at 65,500, and libpng neither writes nor reads a picture beyond 1,000,000.
int largest_picture_side(const QString& suffix) {
    return suffix == QLatin1String("png") ? 1000000 : 65500;
}

}  // namespace

validation_result validate(export_request& request) {
    panel_fields& p = request.panel;
    validation_result result;
    // The returned copy keeps any reset flag set before the failing check.
    const auto fail = [&result](const char* message) {
        result.message = translated(message);
        return result;
    };

    if (request.images.empty())
        return fail("You have no images loaded.");
    // A shown mismatch blocks only when the central option is enabled and the central HTML setting
    // is off.
    if (p.count_mismatch_shown && request.config.enable_use_central && !request.settings.central_html)
        return fail("The loaded image count doesn't match the entered row and column count.");
    if (!integer_at_least(p.button_distance, 0))
        return fail("The entered button distance is not a valid value.");
    if (!integer_at_least(p.images_horizontal, 1))
        return fail("The entered horizontal image number is not a valid value.");
    if (!integer_at_least(p.images_vertical, 1))
        return fail("The entered vertical image number is not a valid value.");
    // The grid's size must stay a number: the viewer counts its images in an int.
    const std::int64_t cells =
        std::int64_t(p.images_horizontal.toInt(nullptr, 10)) * std::int64_t(p.images_vertical.toInt(nullptr, 10));
    // 50000 × 50000 is 2,500,000,000, past 2,147,483,647, and fails with the vertical message.
    if (cells > std::numeric_limits<int>::max())
        return fail("The entered vertical image number is not a valid value.");

    if (!start_in_range(p.starting_horizontal, p.images_horizontal)) {
        if (!request.remote_connected)
            return fail("The entered horizontal starting image number is not a valid value.");
        // The request's panel field is rewritten, and the result's flag tells the caller.
        p.starting_horizontal = QStringLiteral("1");
        result.reset_start_column = true;
    }
    if (!start_in_range(p.starting_vertical, p.images_vertical)) {
        if (!request.remote_connected)
            return fail("The entered vertical starting image number is not a valid value.");
        p.starting_vertical = QStringLiteral("1");
        result.reset_start_row = true;
    }

    // Each box side must be at least 101 pixels; the format's upper limit is left to
    // check_picture_sizes on the fitted sizes.
    if (!integer_at_least(p.output_height, 101))
        return fail("The entered preview output height is not a valid value.");
    if (!integer_at_least(p.output_width, 101))
        return fail("The entered preview output width is not a valid value.");
    if (!integer_at_least(p.output_full_height, 101))
        return fail("The entered output height is not a valid value.");
    if (!integer_at_least(p.output_full_width, 101))
        return fail("The entered output width is not a valid value.");

    float speed = 0.0f;
    // !(speed > 0) turns away zero and negatives.
    if (!finite_number(p.as_speed, speed) || !(speed > 0.0f))
        return fail("The entered rotation speed is not a valid value.");
    float delay = 0.0f;
    // The viewer waits delay × 1000 milliseconds: that must be a number too.
    if (!finite_number(p.as_delay, delay) || !(delay >= 0.0f) || !std::isfinite(delay * 1000.0f))
        return fail("The entered delay is not a valid value.");
    return result;
}

QString check_picture_sizes(QSize preview, QSize full, const QString& suffix) {
    const int largest = largest_picture_side(suffix);
    const QString format = suffix == QLatin1String("png") ? QStringLiteral("PNG") : QStringLiteral("JPEG");
    const char* const preview_pictures =
        "The preview images would be %1 × %2 pixels, and a %3 image holds at most %4 pixels a side.";
    const char* const full_pictures =
        "The full size images would be %1 × %2 pixels, and a %3 image holds at most %4 pixels a side.";
    struct field {
        int pixels;
        const char* message;  // the field's own, as its check above gives it
        QSize pictures;
        const char* why;
    };
    // Listed in validate's order, height before width and preview before full, so the first
    // oversized side found is the one whose field validate checks first.
    const field fields[] = {
        {preview.height(), "The entered preview output height is not a valid value.", preview, preview_pictures},
        {preview.width(), "The entered preview output width is not a valid value.", preview, preview_pictures},
        {full.height(), "The entered output height is not a valid value.", full, full_pictures},
        {full.width(), "The entered output width is not a valid value.", full, full_pictures},
    };
    // A JPEG full box fitted to 70000 wide × 40000 high passes at the height and fails at the
    // width, giving the output width message and then "The full size images would be 70000 × 40000
    // pixels, and a JPEG image holds at most 65500 pixels a side."
    for (const field& f : fields)
        if (f.pixels > largest)
            return translated(f.message) + QLatin1Char(' ') +
                   translated(f.why).arg(f.pictures.width()).arg(f.pictures.height()).arg(format).arg(largest);
    return {};
}

}  // namespace spin_export
