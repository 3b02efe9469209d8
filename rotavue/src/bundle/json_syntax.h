#pragma once
// Whether a text is one JSON value (RFC 8259) and nothing else but white space, and where it
// stops being one. The utility library's reader takes any text without complaint; this says
// whether a file is JSON at all before it is read. Raw control characters inside strings are let
// through, as older writers left line breaks unescaped, and so is a backslash before a character
// that makes no escape (the reader keeps it as written): the other application's writer escapes
// double quotes only. (Qt 5.15's own parser is no help here:
// it leaks an object's earlier container value when a key comes again, which bundles may do.)
#include <QByteArray>
#include <QString>

namespace bundle {

struct json_syntax_error {
    QString reason;  // empty when the text is JSON
    int offset = 0;  // the byte where the text stops being JSON
    bool ok() const { return reason.isEmpty(); }
};

// Nesting deeper than this is refused, so no text can exhaust the stack. A bundle nests four
// deep; deep nesting slows the reader (16 MB nested 511 deep took it 3.7 s, 64 deep no longer
// than 4 deep: 0.6 s), so the limit stays low.
constexpr int max_json_nesting = 64;

json_syntax_error check_json_syntax(const QByteArray& text);

}  // namespace bundle
