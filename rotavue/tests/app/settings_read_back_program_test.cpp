// The real program whose reads of the settings' lock fail for a while (EIO, as a share whose
// connection falters answers them, or a failing disk), while a trial write in the folder would
// succeed and another program saves beside it: on this machine's disk, through sshfs and through
// SMB. A read-back that fails tells nothing of what the server kept, so a save is refused, naming
// the error the reads met (never a lock of another program's), rather than numbered in this run
// alone; once the reads succeed again, the exports are "ok", and no number is handed out twice.
#include "settings_on_a_share.h"
#include "settings_program.h"
#include "settings_savers.h"
#include "share_mounts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace {

using app_test::message_of;
using app_test::settings_on_a_share;
using app_test::settings_program;
using share_kind = app_test::served_share::kind;

using app_test::users_settings;

struct failing_reads_case {
    const char* what;
    const char* name;
    std::optional<share_kind> kind;  // none: this machine's disk
    const char* failing;             // the paths whose reads fail (fnmatch)
};

void PrintTo(const failing_reads_case& c, std::ostream* out) {
    *out << c.what;
}

const failing_reads_case failing_reads_cases[] = {
    {"the lock itself, this machine's disk", "disk_lock", std::nullopt, "*/Rotavue v2.conf.write-lock"},
    {"the lock itself, sshfs", "sshfs_lock", share_kind::sshfs, "*/Rotavue v2.conf.write-lock"},
    {"the lock itself, SMB", "smb_lock", share_kind::smb, "*/Rotavue v2.conf.write-lock"},
    {"every file of the lock, sshfs", "sshfs_all", share_kind::sshfs, "*/Rotavue v2.conf.write-lock*"},
    {"the lock's guard, SMB", "smb_guard", share_kind::smb, "*/Rotavue v2.conf.write-lock.guard*"},
};

class reads_failing : public ::testing::TestWithParam<failing_reads_case>, protected app_test::kept_settings {};

// Program A exports once, then three times while its reads of the case's files fail, and a program
// beside it saves the export counter again and again through the same mount: each of the three is
// refused ("error"), naming the error its reads met, never a lock taken or held by another program.
// Once the reads succeed, A's export is "ok"; no number is handed out twice, and nothing is left
// beside the settings once all have ended.
TEST_P(reads_failing, refuse_the_save_naming_the_error) {
    const QString skip = keep_settings(users_settings, GetParam().kind);
    if (!settings)
        GTEST_SKIP() << skip.toStdString();
    const QString failing = scratch.filePath("reads fail");
    settings_program a;
    settings->keep_settings_of(a, 0);
    a.preload(QV_FAIL_READS);
    a.environment_changes.insert("QV_FAIL_READS_OF", GetParam().failing);
    a.environment_changes.insert("QV_FAIL_READS_WHILE", failing);
    ASSERT_NO_FATAL_FAILURE(a.start());
    std::multiset<int> numbers{a.export_photos()};

    app_test::savers beside(1, *settings, 1, scratch.filePath("savers"), "rotavue_id");
    ASSERT_TRUE(app_test::write_bytes(failing, ""));
    for (int i = 0; i < 3; ++i) {
        a.ask_export();
        const QVariantMap answer = a.export_answer();
        const std::string message = message_of(answer);
        EXPECT_EQ(answer.value("Result").toString().toStdString(), "error") << "export " << i + 1;
        if (answer.value("Result") == "ok")
            numbers.insert(app_test::viewer_export_number(a.home.path("www/shoe.html")));
        EXPECT_NE(message.find("Input/output error"), std::string::npos) << message;
        EXPECT_EQ(message.find("another program"), std::string::npos) << message;
    }
    ASSERT_TRUE(QFile::remove(failing));
    const std::multiset<int> saved = beside.let_go();
    EXPECT_FALSE(saved.empty()) << "the program beside saved meanwhile";
    numbers.insert(saved.begin(), saved.end());
    numbers.insert(a.export_photos());
    for (const int number : numbers)
        EXPECT_EQ(numbers.count(number), 1u) << "number " << number << " handed out twice";
    ASSERT_NO_FATAL_FAILURE(a.close());
    EXPECT_EQ(settings->export_counter(), *numbers.rbegin() + 1) << "the counter never goes back";
    EXPECT_EQ(settings->locks_left(), "");
}

INSTANTIATE_TEST_SUITE_P(failing_reads, reads_failing, ::testing::ValuesIn(failing_reads_cases),
                         [](const ::testing::TestParamInfo<failing_reads_case>& info) { return info.param.name; });

}  // namespace
