#include "viewer/escape.h"
#include "viewer/js_obfuscator.h"

#include <gtest/gtest.h>

namespace {

using viewer::escape_css_string;
using viewer::escape_html_attribute;
using viewer::escape_js_string;

TEST(Escape, ScriptStringsCannotBeLeftOrEndTheScriptElement) {
    EXPECT_EQ(escape_js_string("plain/name-1.jpg"), "plain/name-1.jpg");
    EXPECT_EQ(escape_js_string("a'b\"c\\d"), "a\\'b\\\"c\\\\d");
    EXPECT_EQ(escape_js_string("line\r\nbreak\ttab\x01"), "line\\r\\nbreak\\ttab\\x01");
    // Each < becomes \x3C, so neither </script nor <!-- can appear in the output.
    EXPECT_EQ(escape_js_string("</script><!--"), "\\x3C/script>\\x3C!--");
    EXPECT_EQ(escape_js_string("\xE2\x80\xA8|\xE2\x80\xA9|\xC3\xA9"), "\\u2028|\\u2029|\xC3\xA9");
}

TEST(Escape, AttributesAndStyleStrings) {
    EXPECT_EQ(escape_html_attribute("a\"b'c<d>e&f"), "a&quot;b&#39;c&lt;d&gt;e&amp;f");
    EXPECT_EQ(escape_css_string("x\")</style>\\\n"), "x\\22 )\\3C /style\\3E \\5C \\A ");
    EXPECT_EQ(escape_css_string("data:image/png;base64,iVBORw0+/="), "data:image/png;base64,iVBORw0+/=");
}

TEST(Escape, UrlPathSegment) {
    EXPECT_EQ(viewer::url_path_segment("Ring_01-b.v~"), "Ring_01-b.v~");
    EXPECT_EQ(viewer::url_path_segment("a b#c?d%e/f:\xC3\xA9"), "a%20b%23c%3Fd%25e%2Ff%3A%C3%A9");
}

TEST(Escape, LandingPlacesAreProtectedFromTheObfuscator) {
    EXPECT_EQ(viewer::in_script_string("var x'"), js_protected("var x\\'"));
    // After the attribute or CSS escape, every backslash is doubled, because the result also sits
    // inside a script string: a"b becomes a\22 b and then a\\22 b.
    EXPECT_EQ(viewer::in_markup_attribute("a\"b\\"), js_protected("a&quot;b\\\\"));
    EXPECT_EQ(viewer::in_markup_css_url("a\"b"), js_protected("a\\\\22 b"));
    // Control bytes, the marks among them, never reach the text raw.
    const std::string escaped = viewer::in_script_string(std::string("\x01\x02", 2));
    EXPECT_EQ(js_without_data_marks(escaped), "\\x01\\x02");
}

}  // namespace
