#pragma once
// The last step of the exported viewer: everything in front of the marker "/*OBF*/" stays as it
// is (Hammer.js), everything behind it is compacted (each run of white space becomes one blank)
// and every name of the viewer's own script gets a new short name, drawn afresh at each export.
//
// The rewrite is purely textual, so values that are data (names, paths, icon addresses) travel
// between the two data marks below: the obfuscator writes what stands between them unchanged and
// drops the marks. The escaping helpers of escape.h put them around every value they escape.
#include <functional>
#include <string>
#include <string_view>

constexpr char js_data_begin = '\x01';
constexpr char js_data_end = '\x02';

// `data` between the two marks. It must not hold either mark itself.
std::string js_protected(std::string_view data);

// `text` without any data mark: what the browser gets for a text that was never obfuscated.
std::string js_without_data_marks(std::string text);

// Rewrites `text` behind the first "/*OBF*/"; the marker itself is dropped. New names are "a",
// distinct digits drawn from a generator seeded with the current time, then the digits of
// `suffix_number` (its sign dropped), so the names of different exports on one page stay apart.
// Renamed: identifiers starting with "qvrt", and names declared with "var" or "function", except
// those starting with "qv_". Throws std::logic_error("js obfuscator failed") when the suffix or a
// draw gives no digit, or when a data mark stands alone.
std::string js_obfuscator(std::string text, int suffix_number);

// The same with the generator given: `draw` is called once per new name, and again whenever its
// digits were already drawn in this call.
std::string js_obfuscator(std::string text, int suffix_number, const std::function<long long()>& draw);
