// Output sizes through the real program, with its memory capped so that a failing run fails at
// once instead of growing for minutes: a full size no JPEG can hold (65535 for 6553) is refused
// before anything is written, in the validation's words; a full size a JPEG holds but memory
// does not is named as a picture there is no memory for.
#include "export_fixtures.h"
#include "remote_program.h"

#include <QDir>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

using app_test::rotavue_process;
using export_fixtures::files_below;

// What caps the memory the program may take: about 4 GB of address space, of which the idle
// program takes some 1.6 GB (1 GB of it the heap its allocator keeps for photographs).
struct memory_cap {
    QStringList wrapper;
    QProcessEnvironment environment;
};

memory_cap capped_memory() {
    memory_cap cap;
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of address space for its shadow memory, so the program
    // can't start with its address space capped. Its own allocator caps every allocation at 2 GB
    // instead, and gives null as the capped allocator would.
    const QString options = qEnvironmentVariable("ASAN_OPTIONS");
    cap.environment.insert("ASAN_OPTIONS", options + (options.isEmpty() ? "" : ":") +
                                               "allocator_may_return_null=1:max_allocation_size_mb=2048");
#else
    cap.wrapper = QStringList{"prlimit", "--as=4294967296", "--"};
#endif
    return cap;
}

class output_size : public ::testing::Test {
protected:
    // Exports two photographs of 450 × 300 with the full-size box `width` × `height`; the answer.
    QVariantMap export_with_full_size(const char* width, const char* height) {
        home.make_photos(2);
        home.store_setting("output_full_width", width);
        home.store_setting("output_full_height", height);
        const memory_cap cap = capped_memory();
        return app_test::start_and_export(home, program, controller, {home.path("photos")}, cap.wrapper, cap.environment);
    }

    app_test::program_home home;
    std::unique_ptr<rotavue_process> program;
    app_test::remote_test_client controller;
};

TEST_F(output_size, a_full_size_no_jpeg_holds_is_refused_before_anything_is_written) {
    // Fitted to 450 × 300: 65535 × 43690.
    const QVariantMap answer = export_with_full_size("65535", "65535");
    const QString message = answer.value("Message").toString();
    EXPECT_EQ(answer.value("Result"), "error");
    EXPECT_TRUE(message.startsWith("The entered output width is not a valid value")) << message.toStdString();
    EXPECT_TRUE(message.contains("65535") && message.contains("65500")) << message.toStdString();
    EXPECT_TRUE(files_below(home.path("www")).isEmpty()) << files_below(home.path("www")).join(", ").toStdString();
    EXPECT_TRUE(program->running());
}

TEST_F(output_size, a_full_size_a_jpeg_holds_but_memory_does_not_is_named_as_such) {
    // Fitted to 450 × 300: 40000 × 26666, 4.3 GB of pixels.
    const QVariantMap answer = export_with_full_size("40000", "30000");
    const QString message = answer.value("Message").toString();
    EXPECT_EQ(answer.value("Result"), "error");
    EXPECT_TRUE(message.contains(home.path("www/shoe/full_0_0.jpg")) && message.contains("memory"))
        << message.toStdString();
    EXPECT_FALSE(message.contains("Can't write")) << message.toStdString();
    const QStringList written = files_below(home.path("www/"));
    EXPECT_TRUE(written.contains("shoe/0_0.jpg") && written.contains("shoe/0_1.jpg")) << written.join(", ").toStdString();
    EXPECT_FALSE(written.contains("shoe/full_0_0.jpg"));
    EXPECT_TRUE(program->running());
}

}  // namespace
