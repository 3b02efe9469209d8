#pragma once
// A Qt style sheet as sorted declarations, so declarations can be merged (a property named
// again replaces the earlier value) and written back.
#include <QString>
#include <map>
#include <string>

class QWidget;

namespace stk::qt {

class stylesheet {
public:
    // Declarations without selector: "name:value;" one after another.
    explicit stylesheet(const QString& text = QString());

    // Parses declarations into the empty selector. Nothing is trimmed; a segment without ':'
    // or with an empty name or value is skipped. Selectors are not recognised: a selector
    // and its brace become part of the first property's name.
    void set(const std::string& text);

    // Each non-empty selector as "selector{name:value;...}\n", the empty one as bare
    // "name:value;" declarations; names sorted byte-wise.
    std::string to_string() const;

    // Sets `widget`'s style sheet to to_string().
    void apply(QWidget* widget) const;

    // Selector (empty for plain declarations) -> property name -> value.
    std::map<std::string, std::map<std::string, std::string>> data;
};

}  // namespace stk::qt
