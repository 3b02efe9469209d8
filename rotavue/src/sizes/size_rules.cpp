/*
 * Parses the option panel's size fields and computes scale percentages in single precision;
 * read_number is the parser under size_from_entry and adapt_dimension, and truncate_to_int turns
 * their results into whole numbers or nothing.
 */
#include <sizes/size_rules.h>

#include <QLocale>
#include <cmath>
#include <limits>

namespace sizes {

namespace {

// Truncation toward zero, refused where an int cannot hold the result.
std::optional<int> truncate_to_int(float value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const float truncated = std::trunc(value);
    // 2^31 is exactly representable; every float below it in magnitude fits.
    if (truncated >= 2147483648.0f || truncated < -2147483648.0f)
        return std::nullopt;
    return static_cast<int>(truncated);
}

}  // namespace

std::optional<float> read_number(const QString& text) {
    bool ok = false;
    const float value = text.toFloat(&ok);
    if (!ok) {
        // Overflow is also !ok: tell it apart from text that is simply no number.
        const double wide = text.toDouble(&ok);
        // A finite double means a number beyond float range, such as "1e40"; an infinite one is
        // refused too; otherwise the text was no number and reads as 0.
        if (ok || std::isinf(wide))
            return std::nullopt;
        return 0.f;
    }
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> size_from_entry(const QString& text, int image_dimension) {
    QString t = text;
    // The sign may stand anywhere and is blanked before parsing: "50%" of 3000 gives 50 * 3000 /
    // 100 = 1500, and "12,5" gives 12.
    const bool percent = t.contains(QLatin1Char('%'));
    t.replace(QLatin1Char('%'), QLatin1Char(' '));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<float> x = read_number(t);
    if (!x)
        return std::nullopt;
    float v = *x;
    if (percent) {
        v = *x * static_cast<float>(image_dimension);
        v = v / 100.f;
    }
    return truncate_to_int(v);
}

std::optional<int> adapt_dimension(const QString& other_text, int image_this, int image_other) {
    const std::optional<float> other = read_number(other_text);
    if (!other || *other <= 0.f || image_other <= 0)
        return std::nullopt;
    // Example: other 1000 of an image 4000 wide gives ratio 0.25, so a dimension of 3000 adapts to
    // 750.
    const float ratio = *other / static_cast<float>(image_other);
    return truncate_to_int(static_cast<float>(image_this) * ratio);
}

float scale_percent(int box_width, int box_height, int image_width, int image_height) {
    // Box 800x600 on a 3000x2250 image: 26.67 by both height and width, shown as "26.67%".
    const float by_height = static_cast<float>(box_height) * 100.f / static_cast<float>(image_height);
    const float by_width = static_cast<float>(box_width) * 100.f / static_cast<float>(image_width);
    return std::min(by_height, by_width);
}

QString scale_label_text(float percent) {
    return QStringLiteral("%1%").arg(QLocale::c().toString(static_cast<double>(percent), 'f', 2));
}

bool scale_warns(float percent) {
    // 80 itself does not warn; 80.5 and 120 do; exactly 100 is exempt.
    return percent > 80.f && percent != 100.f;
}

std::optional<int> read_integer(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

}  // namespace sizes
