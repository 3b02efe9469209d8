/*
 * Keeps a style sheet as a map from selector to sorted name-value pairs. set parses bare
 * declarations into the empty selector, and a name given again replaces its earlier value.
 * to_string writes the map back as text for apply.
 */
#include <stk/qt/stylesheet.h>

#include <stk/split.h>

#include <QWidget>

namespace stk::qt {

stylesheet::stylesheet(const QString& text) {
    data[std::string()];
    set(text.toStdString());
}

void stylesheet::set(const std::string& text) {
    auto& declarations = data[std::string()];
    split(text, ';', [&declarations](array<const char>& segment) {
        // With at most one split, a value keeps any further ':', so "url:a:b" gives name "url" and
        // value "a:b".
        const auto parts = split_to_vector(std::string(segment.data, segment.size), ':', 1);
        if (parts.size() < 2 || parts[0].empty() || parts[1].empty())
            return;
        declarations[parts[0]] = parts[1];
    });
}

std::string stylesheet::to_string() const {
    std::string text;
    // The empty selector sorts before every other key, so bare declarations come first in the
    // text.
    for (const auto& [selector, declarations] : data) {
        if (declarations.empty())
            continue;
        if (!selector.empty())
            text += selector + "{";
        for (const auto& [name, value] : declarations)
            text += name + ":" + value + ";";
        if (!selector.empty())
            text += "}\n";
    }
    return text;
}

void stylesheet::apply(QWidget* widget) const { widget->setStyleSheet(QString::fromStdString(to_string())); }

}  // namespace stk::qt
