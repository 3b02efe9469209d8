// sort_and_deduplicate: natural order and one entry per path, in any system locale.
#include "intake/image_order.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Wraps each path in an image_entry with no placements and keeps the given order, so each test
// starts from an unsorted list.
std::vector<image_entry> entries(const QStringList& paths) {
    std::vector<image_entry> list;
    for (const QString& path : paths)
        list.push_back({path, {}});
    return list;
}

QStringList paths_of(const std::vector<image_entry>& list) {
    QStringList paths;
    for (const image_entry& entry : list)
        paths += entry.path;
    return paths;
}

// Every test runs once for each language in the instantiation below. SetUp makes that language the
// default locale so the sort sees it, and TearDown restores the system locale so later suites are
// not affected.
class ImageOrder : public testing::TestWithParam<QLocale::Language> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(GetParam())); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_P(ImageOrder, NumbersSortByValue) {
    // row2 sorts before row10 as well, so numbers in the folder part are compared by value too,
    // not only those in the file name.
    auto list = entries({"/s/img10.jpg", "/s/img2.jpg", "/s/img1.jpg", "/s/row2/img1.jpg", "/s/row10/img1.jpg"});
    sort_and_deduplicate(list);
    EXPECT_EQ(paths_of(list),
              QStringList({"/s/img1.jpg", "/s/img2.jpg", "/s/img10.jpg", "/s/row2/img1.jpg", "/s/row10/img1.jpg"}));
}

TEST_P(ImageOrder, RepeatedPathsLeaveOneEntryButCaseVariantsStay) {
    // Eight entries hold five distinct paths: b.jpg three times, IMG.jpg twice, and img.jpg,
    // img01.jpg and img1.jpg once each. Paths that differ only in case are not repeats.
    auto list = entries({"/a/b.jpg", "/a/IMG.jpg", "/a/b.jpg", "/a/img.jpg", "/a/b.jpg", "/a/img01.jpg", "/a/img1.jpg",
                         "/a/IMG.jpg"});
    sort_and_deduplicate(list);
    QStringList sorted = paths_of(list);
    EXPECT_EQ(sorted.size(), 5);
    EXPECT_EQ(sorted.count("/a/b.jpg"), 1);
    EXPECT_EQ(sorted.count("/a/IMG.jpg"), 1);
    EXPECT_EQ(sorted.count("/a/img.jpg"), 1);
    // Texts the collator may take as equal both stay, next to each other.
    EXPECT_EQ(sorted.count("/a/img01.jpg"), 1);
    EXPECT_EQ(sorted.count("/a/img1.jpg"), 1);
    // b.jpg comes first in every locale, also in C, where the capital of IMG.jpg would sort first
    // by plain character codes.
    EXPECT_EQ(sorted.first(), "/a/b.jpg");
}

TEST_P(ImageOrder, TheEarlierEntryOfAPathKeepsItsPlacements) {
    // Two entries share /a/1.jpg. The earlier one carries placement 7 and must be the one that
    // survives, after the sort has moved it ahead of 2.jpg.
    std::vector<image_entry> list = {{"/a/2.jpg", {}}, {"/a/1.jpg", {{7, 0.25f, 0.5f}}}, {"/a/1.jpg", {}}};
    sort_and_deduplicate(list);
    ASSERT_EQ(paths_of(list), QStringList({"/a/1.jpg", "/a/2.jpg"}));
    ASSERT_EQ(list[0].placements.size(), 1u);
    EXPECT_EQ(list[0].placements[0].id, 7);
}

TEST_P(ImageOrder, ShortListsStayAsTheyAre) {
    std::vector<image_entry> none;
    sort_and_deduplicate(none);
    EXPECT_TRUE(none.empty());
    auto one = entries({"/x.jpg"});
    sort_and_deduplicate(one);
    EXPECT_EQ(paths_of(one), QStringList({"/x.jpg"}));
}

// C is what a system without a locale has (LANG unset); Qt's C collator knows no numbers.
INSTANTIATE_TEST_SUITE_P(Locales, ImageOrder, testing::Values(QLocale::C, QLocale::English, QLocale::German),
                         [](const testing::TestParamInfo<QLocale::Language>& info) {
                             // Names each instantiation after its language (C, English, German),
                             // so a failure shows which locale broke the order.
                             return QLocale::languageToString(info.param).toStdString();
                         });

}  // namespace
