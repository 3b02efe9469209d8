// The load road's fuzzing, run over what it keeps (qv_toolkit/fuzz/): its seeds, legal files of
// every format loading takes, each loads as a picture, whole, of the size its header gives; the
// reproducers of what it found and what was mended (they held a reader for ever, made it allocate
// gigabytes or crashed it), each answered without a contradiction, in the time the test is given.
// In the sanitizer build also without a report.
#include "../../fuzz/load_road.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QFileInfoList inputs_in(const char* folder) {
    return QDir(QStringLiteral(LOAD_ROAD_FUZZ_FOLDER "/") + folder).entryInfoList(QDir::Files, QDir::Name);
}

load_road::outcome load_input(const QFileInfo& input) {
    QFile file(input.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return load_road::load(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()));
}

class load_road_corpus : public ::testing::Test {
protected:
    static void SetUpTestSuite() { load_road::prepare(); }
};

TEST_F(load_road_corpus, every_seed_loads_whole_at_the_size_its_header_gives) {
    const QFileInfoList seeds = inputs_in("load_road_seeds");
    ASSERT_FALSE(seeds.isEmpty());
    for (const QFileInfo& seed : seeds) {
        SCOPED_TRACE(seed.fileName().toStdString());
        const load_road::outcome loaded = load_input(seed);
        EXPECT_TRUE(loaded.loaded) << loaded.failure;
        EXPECT_EQ(load_road::contradiction(loaded), "");
        EXPECT_EQ(loaded.warnings, "");
    }
}

TEST_F(load_road_corpus, every_reproducer_is_answered_without_a_contradiction) {
    const QFileInfoList reproducers = inputs_in("load_road_reproducers");
    ASSERT_FALSE(reproducers.isEmpty());
    for (const QFileInfo& reproducer : reproducers) {
        SCOPED_TRACE(reproducer.fileName().toStdString());
        EXPECT_EQ(load_road::contradiction(load_input(reproducer)), "");
    }
}

}  // namespace
