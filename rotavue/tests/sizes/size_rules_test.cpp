// The option panel's size arithmetic: the percentage entry, Adapt, the scale labels, values that are not finite, and reading the first photograph's size.
#include <sizes/image_size.h>
#include <sizes/size_rules.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <optional>

namespace {

// text is the entry, image_dimension the image's size along that side, and expected the pixel
// size, or nullopt where the text is refused.
struct entry_case {
    const char* text;
    int image_dimension;
    std::optional<int> expected;
};

TEST(size_rules, percentage_entry) {
    // As the table has it, "300.7" without % is pixels cut to 300, "1,5%" of 4000 gives 60, so a
    // comma reads as a decimal point, text that does not parse whole gives 0, and a negative
    // passes through.
    const entry_case cases[] = {
        {"50%", 4000, 2000},      {"10%", 3000, 300},     {"12.5%", 6000, 750}, {"33.3%", 1000, 333},
        {"300.7", 4000, 300},     {"abc", 4000, 0},       {"1,5%", 4000, 60},   {" 640 ", 4000, 640},
        {"-20", 4000, -20},       {"12a", 4000, 0},       {"%", 4000, 0},
        // Not finite, or beyond an int: refused rather than cut into nonsense.
        {"inf", 4000, std::nullopt}, {"nan%", 4000, std::nullopt}, {"1e39", 4000, std::nullopt},
        {"1e30", 4000, std::nullopt}, {"3e9%", 4000, std::nullopt},
    };
    for (const entry_case& c : cases)
        EXPECT_EQ(sizes::size_from_entry(QString::fromUtf8(c.text), c.image_dimension), c.expected) << c.text;
}

struct adapt_case {
    const char* other;
    int image_this;
    int image_other;
    std::optional<int> expected;
};

TEST(size_rules, adapt_keeps_the_aspect_and_refuses_bad_values) {
    // Results are truncated, not rounded: 266.67 becomes 266; zero, negative, unreadable and
    // non-finite entries give nullopt.
    const adapt_case cases[] = {
        {"200", 4000, 3000, 266},  // 200 / 3000 * 4000 = 266.67
        {"400", 6000, 4000, 600},
        {"300", 4000, 3000, 400},  // height of a portrait 3000 x 4000 image for width 300
        {"0", 4000, 3000, std::nullopt},    {"-5", 4000, 3000, std::nullopt}, {"abc", 4000, 3000, std::nullopt},
        {"50%", 4000, 3000, std::nullopt},  // no percent handling here: reads as 0
        {"inf", 4000, 3000, std::nullopt},  {"1e30", 4000, 3000, std::nullopt},
    };
    for (const adapt_case& c : cases)
        EXPECT_EQ(sizes::adapt_dimension(QString::fromUtf8(c.other), c.image_this, c.image_other), c.expected)
            << c.other;
}

struct scale_case {
    int box_width, box_height, image_width, image_height;
    const char* text;
    bool warns;
};

TEST(size_rules, scale_label_text_and_warning) {
    // The smaller of the two ratios is shown: 1200x800 on 4000x3000 is 30% by width and 26.67% by
    // height; 90% and 200% warn, while 80% and 100% do not.
    const scale_case cases[] = {
        {1200, 800, 4000, 3000, "26.67%", false}, {3600, 2700, 4000, 3000, "90.00%", true},
        {4000, 3000, 4000, 3000, "100.00%", false}, {3200, 2400, 4000, 3000, "80.00%", false},
        {8000, 9000, 4000, 3000, "200.00%", true}, {300, 200, 4000, 3000, "6.67%", false},
    };
    for (const scale_case& c : cases) {
        const float percent = sizes::scale_percent(c.box_width, c.box_height, c.image_width, c.image_height);
        EXPECT_EQ(sizes::scale_label_text(percent), QString::fromUtf8(c.text));
        EXPECT_EQ(sizes::scale_warns(percent), c.warns) << c.text;
    }
}

TEST(size_rules, scale_label_ignores_the_locale) {
    // The name is copied before the next setlocale call can overwrite the string it points to; it
    // is restored at the end, since EXPECT_EQ does not return on failure.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string kept = old != nullptr ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no German locale";
    // A German locale writes the decimal separator as a comma, so this checks for a point
    // regardless of the locale.
    EXPECT_EQ(sizes::scale_label_text(26.666f), "26.67%");
    std::setlocale(LC_NUMERIC, kept.c_str());
}

TEST(image_size_reader, reads_the_stored_size_and_notices_a_changed_file) {
    // One reader is used for the same path before and after the file is rewritten, so a size kept
    // for the path alone would fail the second check.
    QTemporaryDir folder;
    const QString path = folder.filePath("first.png");
    ASSERT_TRUE(QImage(64, 48, QImage::Format_RGB32).save(path));
    image_size_reader reader;
    EXPECT_EQ(reader.size_of(path), QSize(64, 48));
    ASSERT_TRUE(QImage(30, 90, QImage::Format_RGB32).save(path));
    EXPECT_EQ(reader.size_of(path), QSize(30, 90));

    // A text file named .jpg and a path that does not exist must both give nullopt.
    QFile broken(folder.filePath("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a photograph");
    broken.close();
    EXPECT_EQ(reader.size_of(broken.fileName()), std::nullopt);
    EXPECT_EQ(reader.size_of(folder.filePath("missing.png")), std::nullopt);
}

}  // namespace
