// The real program saving its settings where saves fail for a while and then succeed again: a small
// disk left with 4, 8 or 12 KiB free (one program, and two exporting in turns), then given room; a
// full disk behind a share (sshfs, SMB) or of an ext4, with one program alone, and beside another
// that holds the settings' lock; writes of the settings that fail for a while on a disk with room;
// and a settings folder made read-only and then writable again (a disk remounted, a folder's mode
// for a user, a share's disk through sshfs and through SMB), two programs exporting in turns. The
// settings file is replaced only by a whole one and keeps the user's keys, a failed save is said
// once for what it is, no number is handed out that the file already gave, and the export counter
// in the file never goes back.
#include "scratch_mounts.h"
#include "settings_on_a_share.h"
#include "settings_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using app_test::file_bytes;
using app_test::mounted_folder;
using app_test::program_user;
using app_test::settings_program;
using share_kind = app_test::served_share::kind;

const QByteArray users_settings = "[General]\nexport_name=mine\nrotavue_id=100\nshow_play=false\n"
                                  "users_own=a note of the user's own kept whole\n"
                                  "[studio]\ncamera=north turntable\nlight=5600\n";
const QVariantMap users_keys{{"export_name", "mine"},
                             {"show_play", "false"},
                             {"users_own", "a note of the user's own kept whole"},
                             {"studio/camera", "north turntable"},
                             {"studio/light", "5600"}};

// What Qt reads of the settings file at `path` now, parsed from a copy of its bytes (a settings
// object on the file itself may answer from what this process parsed of it before).
QVariantMap values_in(const QString& path) {
    QTemporaryFile copy(QDir::tempPath() + "/settings-read-XXXXXX.conf");
    const QByteArray bytes = file_bytes(path);
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return {};
    QVariantMap values;
    const QSettings parsed(copy.fileName(), QSettings::IniFormat);
    for (const QString& key : parsed.allKeys())
        values.insert(key, parsed.value(key));
    return values;
}

int counter_in(const QVariantMap& values) {
    return values.value("rotavue_id", 0).toInt();
}

// Whether `values` hold every key of the user's own, whole.
::testing::AssertionResult hold_the_users_keys(const QVariantMap& values, const QString& path) {
    for (auto it = users_keys.cbegin(); it != users_keys.cend(); ++it)
        if (values.value(it.key()).toString() != it.value().toString())
            return ::testing::AssertionFailure() << it.key().toStdString() << " is not kept whole; the file holds: "
                                                 << file_bytes(path).toStdString();
    return ::testing::AssertionSuccess();
}

// How many lines of `output` hold `words` (and begin with `start`, where given).
int lines_with(const std::string& output, const std::string& words, const std::string& start = {}) {
    const std::vector<std::string> lines = app_test::lines_of(output);
    return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(words) != std::string::npos && line.rfind(start, 0) == 0;
    }));
}

// How many lines of the program's log say that the disk is full.
int full_disk_said(const settings_program& program) {
    return lines_with(program.program->output(), "No space left on device", "Warning: ");
}

// Messages of the settings that would name another program, a file server, a lock, its guard or
// its line where it is the disk that is full, in the log or in an answer.
void expect_no_misleading_message(const settings_program& program) {
    const std::string output = program.program->output();
    for (const char* misleading : {"held by another program", "taken by another program", "could not be replaced",
                                   "can't be used", "of its lock stands", "of the settings' lock stands",
                                   "did not move", "does not answer"})
        EXPECT_EQ(lines_with(output, misleading), 0) << misleading << ": " << output;
}

// The settings file a test's programs use, its counter watched from export to export: it must never
// go back, and always hold the user's keys whole.
class watched_settings {
public:
    explicit watched_settings(QString path) : path_(std::move(path)) {}

    // The counter as the file holds it now, checked against what it held before.
    int look() {
        const QVariantMap values = values_in(path_);
        EXPECT_TRUE(hold_the_users_keys(values, path_));
        const int counter = counter_in(values);
        EXPECT_GE(counter, last_) << "the counter went back; the file holds: " << file_bytes(path_).toStdString();
        last_ = std::max(last_, counter);
        return counter;
    }

    // `program` exports; its number is handed out after the file held `counter_before`: never one
    // the file gave already. The number.
    int export_by(settings_program& program) {
        const int before = look();
        const int number = program.export_photos();
        EXPECT_GE(number, before) << "a number the file gave already: " << program.program->output();
        look();
        return number;
    }

    const QString& path() const { return path_; }

private:
    QString path_;
    int last_ = 0;
};

// ---- A nearly full disk ----

// `program` exports three times on a disk that is nearly full, each "ok" and numbered on from the
// file's counter (100, 101, 102), saved or counted in the run; `after_each` is checked after each,
// with its number. Whether a save failed.
bool exports_while_full(watched_settings& file, settings_program& program,
                        const std::function<void(int number)>& after_each = {}) {
    bool a_save_failed = false;
    for (int expected = 100; expected <= 102; ++expected) {
        EXPECT_EQ(file.export_by(program), expected);
        a_save_failed = a_save_failed || file.look() != expected + 1;
        if (after_each)
            after_each(expected);
    }
    return a_save_failed;
}

// The disk of exports_while_full given room: the next export is numbered on from the higher of the
// file's counter and the program's own (103), and saved, also as the program closes.
void exports_once_there_is_room(watched_settings& file, settings_program& program, const mounted_folder& disk) {
    ASSERT_TRUE(disk.remove_filler());
    EXPECT_EQ(file.export_by(program), 103);
    EXPECT_EQ(file.look(), 104) << "the save succeeds once there is room";
    ASSERT_NO_FATAL_FAILURE(program.close());
    EXPECT_EQ(file.look(), 104);
}

struct room_case {
    const char* what;
    int free_kib;
};

void PrintTo(const room_case& c, std::ostream* out) {
    *out << c.what;
}

const room_case room_cases[] = {{"4 KiB free", 4}, {"8 KiB free", 8}, {"12 KiB free", 12}};

class nearly_full_disk : public ::testing::TestWithParam<room_case> {
protected:
    // The settings folder of `program` on a small disk that holds the user's settings and leaves the
    // case's room; why the test is to be skipped where there can be none.
    QString make_nearly_full(settings_program& program) {
        QString why;
        disk = mounted_folder::small_memory_disk(program.home.path("config/Quorvane"), why);
        if (!disk)
            return why;
        if (!program.write_settings(users_settings) || !disk->fill_leaving(GetParam().free_kib * 1024))
            ADD_FAILURE() << "can't write the settings and fill the disk";
        return {};
    }

    std::unique_ptr<mounted_folder> disk;
};

// Three exports on the nearly full disk are each "ok" and numbered on from the file's counter (100,
// 101, 102): a save that fails is counted in the run. The settings file is only ever replaced by a
// whole one, so it keeps every key of the user's. A save that failed is said once, naming the full
// disk, and as nothing else. Once the disk has room, the next export is numbered on from the
// higher of the file's counter and the program's own, and its save succeeds.
TEST_P(nearly_full_disk, keeps_the_settings_whole_says_a_failed_save_once_and_counts_on_once_there_is_room) {
    settings_program program;
    const QString skip = make_nearly_full(program);
    if (!disk)
        GTEST_SKIP() << skip.toStdString();
    ASSERT_FALSE(HasFailure());
    watched_settings file(program.settings());
    ASSERT_NO_FATAL_FAILURE(program.start());

    const bool a_save_failed = exports_while_full(file, program);
    EXPECT_EQ(full_disk_said(program), a_save_failed ? 1 : 0) << program.program->output();
    expect_no_misleading_message(program);

    ASSERT_NO_FATAL_FAILURE(exports_once_there_is_room(file, program, *disk));
    EXPECT_TRUE(values_in(file.path()).contains("images_horizontal")) << "the option panel's keys";
}

// Two programs on the nearly full disk export in turns, three times each: no number is handed out
// that the file gave already, the counter never goes back, and the file keeps the user's keys.
// Once the disk has room, each numbers its next export on from the higher of the file's counter
// and its own, and its save succeeds.
TEST_P(nearly_full_disk, two_programs_never_hand_out_a_number_the_file_gave) {
    settings_program a;
    settings_program b;
    const QString skip = make_nearly_full(a);
    if (!disk)
        GTEST_SKIP() << skip.toStdString();
    ASSERT_FALSE(HasFailure());
    b.share_settings_of(a);
    watched_settings file(a.settings());
    ASSERT_NO_FATAL_FAILURE(a.start());
    ASSERT_NO_FATAL_FAILURE(b.start());

    int next_of_a = 0;
    int next_of_b = 0;
    for (int turn = 0; turn < 3; ++turn) {
        next_of_a = file.export_by(a) + 1;
        next_of_b = file.export_by(b) + 1;
    }
    for (const settings_program* program : {&a, &b}) {
        EXPECT_LE(full_disk_said(*program), 1) << program->program->output();
        expect_no_misleading_message(*program);
    }

    ASSERT_TRUE(disk->remove_filler());
    for (auto [program, own_next] : {std::pair{&a, next_of_a}, std::pair{&b, next_of_b}}) {
        const int counter = file.look();
        const int number = file.export_by(*program);
        EXPECT_EQ(number, std::max(counter, own_next)) << "the higher of the file's counter and the program's own";
        EXPECT_EQ(file.look(), number + 1) << "the save succeeds once there is room";
    }
    ASSERT_NO_FATAL_FAILURE(a.close());
    ASSERT_NO_FATAL_FAILURE(b.close());
    file.look();
}

INSTANTIATE_TEST_SUITE_P(nearly_full, nearly_full_disk, ::testing::ValuesIn(room_cases),
                         [](const ::testing::TestParamInfo<room_case>& info) {
                             return std::to_string(info.param.free_kib) + "_kib_free";
                         });

// ---- A full disk behind a share ----

// Where the full disk of full_disk_behind is: a share's server's, through sshfs (which answers a
// write the server could not make as an I/O error, and tells the disk of none) or SMB, or this
// machine's own ext4 (of blocks of 4 KiB, as the disk in memory counts its room).
struct full_disk_case {
    const char* what;
    const char* name;
    std::optional<share_kind> kind;  // none: an ext4 of this machine's
    int free_kib;
};

void PrintTo(const full_disk_case& c, std::ostream* out) {
    *out << c.what;
}

const full_disk_case full_disk_cases[] = {
    {"sshfs, no room", "sshfs_0_kib", share_kind::sshfs, 0},
    {"sshfs, 4 KiB free", "sshfs_4_kib", share_kind::sshfs, 4},
    {"SMB, no room", "smb_0_kib", share_kind::smb, 0},
    {"SMB, 4 KiB free", "smb_4_kib", share_kind::smb, 4},
    {"ext4, no room", "ext4_0_kib", std::nullopt, 0},
    {"ext4, 4 KiB free", "ext4_4_kib", std::nullopt, 4},
};

// The user's settings on a small disk of their own behind the case's share (a 256 KiB disk in the
// server's memory), or on an ext4 of this machine's, filled up to the case's room.
class full_disk_behind : public ::testing::TestWithParam<full_disk_case> {
protected:
    // The settings of `programs` on the case's disk, filled; why the test is to be skipped where it
    // can't be had.
    QString make_full(std::initializer_list<settings_program*> programs) {
        QString why;
        share = app_test::settings_on_a_share::make(GetParam().kind, 1, scratch.filePath("served"), why);
        if (!share)
            return why;
        disk = GetParam().kind ? mounted_folder::small_memory_disk(share->served_folder(), why)
                               : mounted_folder::ext4_image(scratch.filePath("disk.img"), {"-b", "4096"},
                                                            share->served_folder(), why);
        if (!disk)
            return why;
        if (!share->write_settings(users_settings))
            ADD_FAILURE() << "can't write the settings";
        for (settings_program* program : programs)
            share->keep_settings_of(*program, 0);
        return {};
    }

    bool fill() const { return disk->fill_leaving(GetParam().free_kib * 1024); }

    QTemporaryDir scratch;
    std::unique_ptr<app_test::settings_on_a_share> share;  // taken away after the disk under it
    std::unique_ptr<mounted_folder> disk;
};

// The lines of the program's log that say a save failed.
std::string failed_saves_said(const settings_program& program) {
    std::string said;
    for (const std::string& line : app_test::lines_of(program.program->output()))
        if (line.rfind("Warning: ", 0) == 0 && line.find("could not be written (") != std::string::npos)
            said += line + "\n";
    return said;
}

// One program alone exports three times while the disk is full: a save that fails is said once,
// for what the folder met ("No space left on device", or through sshfs "Input/output error"), and
// the export is "ok", numbered on within the run from the file's counter, as for every failed save;
// never refused or said as a lock, a guard or a line of another program's, and nothing of the
// lock's is left standing between the exports. Once the disk has room again, the next export is
// "ok" at once, numbered above every earlier one, and saved.
TEST_P(full_disk_behind, a_program_alone_fails_its_saves_as_its_own_and_leaves_no_lock) {
    settings_program program;
    const QString skip = make_full({&program});
    if (!disk)
        GTEST_SKIP() << skip.toStdString();
    ASSERT_FALSE(HasFailure());
    watched_settings file(share->served_settings());
    ASSERT_NO_FATAL_FAILURE(program.start());
    ASSERT_TRUE(fill());

    EXPECT_TRUE(exports_while_full(file, program, [&](int number) {
        EXPECT_EQ(share->locks_left(), "") << "after export " << number << ": " << program.program->output();
    })) << "the disk was full";
    const std::string said = failed_saves_said(program);
    EXPECT_EQ(app_test::lines_of(said).size(), 1u) << program.program->output();
    EXPECT_TRUE(said.find("No space left on device") != std::string::npos ||
                said.find(QFileInfo(share->settings(0)).path().toStdString() + "\": Input/output error") != std::string::npos)
        << said;
    expect_no_misleading_message(program);

    ASSERT_NO_FATAL_FAILURE(exports_once_there_is_room(file, program, *disk));
    EXPECT_EQ(share->locks_left(), "");
}

// Program A is stopped holding the settings' lock, taken before the disk filled up. Program B's
// export meets A's lock, not a failure of its own: it is refused naming the lock as held by another
// program. Once there is room again and A goes on, both export "ok", B above A.
TEST_P(full_disk_behind, a_lock_another_program_holds_is_still_anothers) {
    settings_program a;
    settings_program b;
    const QString skip = make_full({&a, &b});
    if (!disk)
        GTEST_SKIP() << skip.toStdString();
    ASSERT_FALSE(HasFailure());
    a.preload(QV_STOP_IN_SETTINGS_WRITE);
    a.environment_changes.insert("QV_STOP_AFTER_LOCKING", share->settings(0) + ".write-lock");
    ASSERT_NO_FATAL_FAILURE(a.start());
    ASSERT_NO_FATAL_FAILURE(b.start());
    a.ask_export();
    ASSERT_TRUE(a.wait([&] { return a.stopped(); })) << a.why_not("not stopped holding the lock");
    ASSERT_TRUE(fill());

    b.ask_export();
    const QVariantMap answer = b.export_answer();
    EXPECT_EQ(answer.value("Result").toString().toStdString(), "error") << b.program->output();
    EXPECT_NE(app_test::message_of(answer).find("\"" + share->settings(0).toStdString() + ".write-lock\" is held by "
                                                 "another program"),
              std::string::npos)
        << app_test::message_of(answer);

    ASSERT_TRUE(disk->remove_filler());
    a.go_on();
    EXPECT_EQ(a.exported_number(), 100);
    EXPECT_EQ(b.export_photos(), 101);
    ASSERT_NO_FATAL_FAILURE(a.close());
    ASSERT_NO_FATAL_FAILURE(b.close());
    EXPECT_EQ(share->locks_left(), "");
}

INSTANTIATE_TEST_SUITE_P(full_disks, full_disk_behind, ::testing::ValuesIn(full_disk_cases),
                         [](const ::testing::TestParamInfo<full_disk_case>& info) { return info.param.name; });

// ---- Writes that fail with room on the disk ----

// The settings' writes fail for a while (EIO, as a failing disk or a network block device
// answers them) on a disk with room: Qt 5.15 commits such a save with what it wrote, and nothing
// the folder shows tells why. The file keeps every key and its counter, the save is not made and
// the export is refused, said once, rather than numbered in the run alone (the next save may
// succeed, and another program would then number from the file too). Once the writes succeed
// again, the export takes the file's number and its save succeeds.
TEST(failing_writes, refuse_the_export_keep_the_file_and_number_on_from_it_once_they_succeed) {
    settings_program program;
    ASSERT_TRUE(program.write_settings(users_settings));
    const QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString failing = scratch.filePath("writes fail");
    ASSERT_TRUE(app_test::write_bytes(failing, "while this stands\n"));
    program.preload(QV_FAIL_WRITES);
    // What Qt saves the settings through, to the program's own file: its temporary file, made
    // without a name where the system lets it.
    program.environment_changes.insert("QV_FAIL_WRITES_OF", "Rotavue v2.conf.saving-????????????????.??????");
    program.environment_changes.insert("QV_FAIL_WRITES_UNNAMED_IN", QFileInfo(program.settings()).absolutePath());
    program.environment_changes.insert("QV_FAIL_WRITES_WHILE", failing);
    watched_settings file(program.settings());
    ASSERT_NO_FATAL_FAILURE(program.start());

    for (int turn = 0; turn < 2; ++turn) {
        program.ask_export();
        const QVariantMap answer = program.export_answer();
        EXPECT_EQ(answer.value("Result").toString().toStdString(), "error") << program.program->output();
        EXPECT_EQ(file.look(), 100) << "no save was made";
    }
    EXPECT_EQ(lines_with(program.program->output(), "nothing that its folder shows tells why", "Warning: "), 1)
        << program.program->output();
    expect_no_misleading_message(program);
    const QStringList beside = QDir(QFileInfo(file.path()).absolutePath())
                                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(beside, QStringList{"Rotavue v2.conf"}) << "what the failed saves made is gone";

    ASSERT_TRUE(QFile::remove(failing));
    EXPECT_EQ(file.export_by(program), 100);
    EXPECT_EQ(file.look(), 101) << "the save succeeds once the writes do";
    ASSERT_NO_FATAL_FAILURE(program.close());
    EXPECT_TRUE(values_in(file.path()).contains("images_horizontal")) << "the option panel's keys";
}

// ---- A settings folder read-only for a while ----

enum class folder_kind { disk_remounted, folder_mode_for_a_user, sshfs, smb };

struct read_only_case {
    const char* what;
    folder_kind kind;
    int turns_of_a;  // exports of A while the folder is read-only
    int turns_of_b;  // and of B, in turns with A
};

void PrintTo(const read_only_case& c, std::ostream* out) {
    *out << c.what;
}

// The settings folder of two programs, made read-only and writable again.
class folder_read_only_for_a_while : public ::testing::TestWithParam<read_only_case> {
protected:
    // The user's settings in the case's folder, used by `a` and `b`; why the test is to be skipped
    // where it can't be made.
    QString make_folder(settings_program& a, settings_program& b) {
        QString why;
        switch (GetParam().kind) {
        case folder_kind::disk_remounted:
            disk = mounted_folder::small_memory_disk(a.home.path("config/Quorvane"), why);
            if (!disk)
                return why;
            break;
        case folder_kind::folder_mode_for_a_user: {
            const std::optional<program_user> user = app_test::user_to_run_as(why);
            if (!user)
                return why;
            if (!a.write_settings(users_settings))
                ADD_FAILURE() << "can't write the settings";
            a.run_as(*user);
            b.run_as(*user);
            break;
        }
        case folder_kind::sshfs:
        case folder_kind::smb:
            share = app_test::settings_on_a_share::make(
                GetParam().kind == folder_kind::sshfs ? share_kind::sshfs : share_kind::smb, 1, scratch.filePath("served"),
                why);
            if (!share)
                return why;
            QDir().mkpath(share->served_folder());
            disk = mounted_folder::small_memory_disk(share->served_folder(), why);
            if (!disk)
                return why;
            if (!share->write_settings(users_settings))
                ADD_FAILURE() << "can't write the settings";
            share->keep_settings_of(a, 0);
            share->keep_settings_of(b, 0);
            served = share->served_settings();
            return {};
        }
        if (GetParam().kind == folder_kind::disk_remounted && !a.write_settings(users_settings))
            ADD_FAILURE() << "can't write the settings";
        b.share_settings_of(a);
        served = a.settings();
        return {};
    }

    bool make_read_only() const {
        if (disk)
            return disk->make_read_only();
        return ::chmod(QFile::encodeName(QFileInfo(served).path()).constData(), 0500) == 0;
    }

    bool make_writable() const {
        if (disk)
            return disk->make_writable();
        return ::chmod(QFile::encodeName(QFileInfo(served).path()).constData(), 0700) == 0;
    }

    QTemporaryDir scratch;
    std::unique_ptr<app_test::settings_on_a_share> share;  // taken away after the disk under it
    std::unique_ptr<mounted_folder> disk;
    QString served;  // the settings file as the test sees it
};

// Two programs export once each, then in turns while the folder is read-only (each numbers on
// within its run, so they may use the same numbers then), then in turns again once it is
// writable: from then on no number repeats any handed out before, and the counter in the file
// never goes back.
TEST_P(folder_read_only_for_a_while, no_number_repeats_once_it_is_writable_and_the_counter_never_goes_back) {
    settings_program a;
    settings_program b;
    const QString skip = make_folder(a, b);
    if (served.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_FALSE(HasFailure());
    watched_settings file(served);
    ASSERT_NO_FATAL_FAILURE(a.start());
    ASSERT_NO_FATAL_FAILURE(b.start());

    std::set<int> handed_out{file.export_by(a), file.export_by(b)};
    ASSERT_EQ(file.look(), 102);
    ASSERT_TRUE(make_read_only());
    for (int turn = 0; turn < std::max(GetParam().turns_of_a, GetParam().turns_of_b); ++turn)
        for (auto [program, turns] : {std::pair{&a, GetParam().turns_of_a}, std::pair{&b, GetParam().turns_of_b}})
            if (turn < turns)
                handed_out.insert(file.export_by(*program));
    ASSERT_TRUE(make_writable());

    for (int turn = 0; turn < 2; ++turn)
        for (settings_program* program : {&a, &b}) {
            const int number = file.export_by(*program);
            EXPECT_EQ(handed_out.count(number), 0u) << "number " << number << " was handed out before";
            handed_out.insert(number);
            EXPECT_EQ(file.look(), number + 1) << "saved";
        }
    ASSERT_NO_FATAL_FAILURE(a.close());
    ASSERT_NO_FATAL_FAILURE(b.close());
    file.look();
}

const read_only_case read_only_cases[] = {
    {"a disk remounted, A three exports and B one", folder_kind::disk_remounted, 3, 1},
    {"a disk remounted, three each", folder_kind::disk_remounted, 3, 3},
    {"the folder's mode for a user, A three exports and B one", folder_kind::folder_mode_for_a_user, 3, 1},
    {"the folder's mode for a user, three each", folder_kind::folder_mode_for_a_user, 3, 3},
    {"sshfs, A three exports and B one", folder_kind::sshfs, 3, 1},
    {"sshfs, three each", folder_kind::sshfs, 3, 3},
    {"SMB, A three exports and B one", folder_kind::smb, 3, 1},
    {"SMB, three each", folder_kind::smb, 3, 3},
};

// The case's name: its folder's kind, then the exports of each while it is read-only.
std::string read_only_case_name(const ::testing::TestParamInfo<read_only_case>& info) {
    static const std::map<folder_kind, std::string> kinds{{folder_kind::disk_remounted, "disk"},
                                                          {folder_kind::folder_mode_for_a_user, "mode"},
                                                          {folder_kind::sshfs, "sshfs"},
                                                          {folder_kind::smb, "smb"}};
    return kinds.at(info.param.kind) + "_" + std::to_string(info.param.turns_of_a) + "_" +
           std::to_string(info.param.turns_of_b);
}

INSTANTIATE_TEST_SUITE_P(read_only_folders, folder_read_only_for_a_while, ::testing::ValuesIn(read_only_cases),
                         read_only_case_name);

}  // namespace
