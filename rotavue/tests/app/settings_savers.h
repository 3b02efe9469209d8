#pragma once
// Programs of the settings store that only save, beside the real program of a test: each takes a
// counter in the settings again and again without a pause, as a crowd of programs that save does;
// and the test of one program that exports among them, on this machine's disk, sshfs and SMB.
#include "settings_on_a_share.h"
#include "settings_program.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace app_test {

// Programs of the settings store that only save, each taking a counter in the settings ("count",
// or `key`) again and again without a pause, through the mount its settings home names (in turns
// among `mounts` of them from `first_mount` on), until it is let go (its standard input ends), with
// its store's own waits and refusals.
class savers {
public:
    savers(int count, const settings_on_a_share& share, int mounts, const QString& homes,
           const QString& key = QStringLiteral("count"), int first_mount = 0) {
        for (int i = 0; i < count; ++i) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("XDG_CONFIG_HOME", share.config_home(first_mount + i % mounts));
            environment.insert("HOME", homes + QStringLiteral("/saver%1").arg(i));
            QDir().mkpath(environment.value("HOME"));
            savers_.push_back(std::make_unique<QProcess>());
            savers_.back()->setProcessEnvironment(environment);
            savers_.back()->start(QV_SETTINGS_COUNTER_PEER, {"until-input-ends", key});
            if (!savers_.back()->waitForStarted())
                ADD_FAILURE() << "a program that only saves did not start";
        }
    }
    ~savers() { let_go(); }
    savers(const savers&) = delete;
    savers& operator=(const savers&) = delete;

    // Lets them end their last save and end; the numbers they took, each as often as it took it.
    std::multiset<int> let_go() {
        std::multiset<int> taken;
        for (const auto& saver : savers_) {
            saver->closeWriteChannel();
            if (!saver->waitForFinished(app_test::program_timeout_ms)) {
                ADD_FAILURE() << "a program that only saves did not end";
                saver->kill();
                saver->waitForFinished();
            }
            for (const QByteArray& line : saver->readAllStandardOutput().split('\n'))
                if (!line.isEmpty())
                    taken.insert(line.toInt());
        }
        savers_.clear();
        return taken;
    }

private:
    std::vector<std::unique_ptr<QProcess>> savers_;
};

// The places of the settings a program among programs that only save is tested in.
inline const settings_place places_among_savers[] = {
    {"a folder of this machine's disk", std::nullopt, 1},
    {"sshfs", served_share::kind::sshfs, 1},
    {"SMB", served_share::kind::smb, 1},
};

// A test of the real program on the user's settings, kept where its case says: started, and its
// first export (number 1) made on its own, so that every later one has at hand what it reads and
// waits as soon as it is asked (skipped where the place can't be had).
class program_among_savers : public ::testing::TestWithParam<settings_place> {
protected:
    void SetUp() override {
        program.home.make_photos(2);
        QString why;
        share = settings_on_a_share::make(GetParam().kind, GetParam().mounts, scratch.filePath("served"), why);
        if (!share)
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(share->write_settings("[General]\nexport_name=mine\nrotavue_id=1\nshow_play=false\n"));
        share->keep_settings_of(program, 0);
        before_start();
        ASSERT_NO_FATAL_FAILURE(program.start());
        ASSERT_EQ(program.export_photos(), 1) << program.program->output();
    }

    // What a test does to the program before it starts.
    virtual void before_start() {}

    QTemporaryDir scratch;
    settings_program program;
    std::unique_ptr<settings_on_a_share> share;
};

}  // namespace app_test
