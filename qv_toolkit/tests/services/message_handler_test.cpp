// The Qt message handler's prefixes, streams and context suffix.
#include "services_test_support.h"

#include <qv/services/message_handler.h>

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

// Standard output and standard error, taken while it lives.
class captured_streams {
public:
    // out and err are declared before old_out and old_err, so they are built before these
    // initialisers take their buffers. The destructor body restores both buffers before the
    // streams are destroyed.
    captured_streams() : old_out(std::cout.rdbuf(out.rdbuf())), old_err(std::cerr.rdbuf(err.rdbuf())) {}
    ~captured_streams() {
        std::cout.rdbuf(old_out);
        std::cerr.rdbuf(old_err);
    }
    std::ostringstream out;
    std::ostringstream err;

private:
    std::streambuf* old_out;
    std::streambuf* old_err;
};

class message_handler : public ::testing::Test {
protected:
    // Puts Qt's own handler back after each test, so a handler installed by one test doesn't write
    // to the next test's streams.
    void TearDown() override { qv::install_qt_message_handler(false, false); }
};

TEST_F(message_handler, each_level_gets_its_prefix_and_stream) {
    struct level_case {
        QtMsgType type;
        const char* line;
        bool on_error_stream;
    };
    // Critical and fatal messages go to standard error and the rest to standard output. The
    // non-ASCII bytes check that the text reaches the stream unchanged as UTF-8.
    const std::vector<level_case> cases = {
        {QtDebugMsg, "Debug: x \xc3\xa4\n", false},      {QtInfoMsg, "Info: x \xc3\xa4\n", false},
        {QtWarningMsg, "Warning: x \xc3\xa4\n", false},  {QtCriticalMsg, "Critical: x \xc3\xa4\n", true},
        {QtFatalMsg, "Fatal: x \xc3\xa4\n", true},
    };
    qv::install_qt_message_handler(true, false);
    for (const auto& c : cases) {
        captured_streams streams;
        // Through Qt where it returns (a fatal message would end the test program).
        const QString text = QString::fromUtf8("x \xc3\xa4");
        if (c.type == QtFatalMsg)
            qv::qt_message_handler(c.type, QMessageLogContext(), text);
        else
            qt_message_output(c.type, QMessageLogContext(), text);
        // Both streams are checked, so a line written to the wrong stream, or to both, fails.
        EXPECT_EQ((c.on_error_stream ? streams.err : streams.out).str(), c.line);
        EXPECT_EQ((c.on_error_stream ? streams.out : streams.err).str(), "");
    }
}

TEST_F(message_handler, a_line_ends_at_a_zero_character) {
    captured_streams streams;
    // The explicit length 12 keeps the zero character and "after" inside the QString. Only the
    // text before the zero is written.
    qv::qt_message_handler(QtDebugMsg, QMessageLogContext(), QString::fromUtf8("before\0after", 12));
    EXPECT_EQ(streams.out.str(), "Debug: before\n");
}

TEST_F(message_handler, with_context_lines_name_file_line_and_function_when_known) {
    // The second argument turns on the context suffix.
    qv::install_qt_message_handler(true, true);
    captured_streams streams;
    qv::qt_message_handler(QtWarningMsg, QMessageLogContext("view.cpp", 42, "void view::paint()", "default"), "w");
    // A null file name gives no suffix at all, even though the function name is known.
    qv::qt_message_handler(QtWarningMsg, QMessageLogContext(nullptr, 0, "void view::paint()", "default"), "v");
    EXPECT_EQ(streams.out.str(), "Warning: w (view.cpp:42, void view::paint())\nWarning: v\n");
}

TEST_F(message_handler, uninstalling_gives_qt_its_own_handler_back) {
    qv::install_qt_message_handler(true, false);
    qv::install_qt_message_handler(false, false);
    captured_streams streams;
    // Neither redirected stream sees this message, which shows the toolkit's handler is no longer
    // called.
    qDebug() << "to Qt's handler";
    EXPECT_EQ(streams.out.str(), "");
    EXPECT_EQ(streams.err.str(), "");
}

}  // namespace
