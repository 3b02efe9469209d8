// Bands of the region and pixel-range forms, the thread count, and the mean colour.
#include "ops_support.h"

#include <qv/image/image_threaded_process.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <tuple>

namespace {

using namespace ops_test;

// Band corners as QRect reports them, with right and bottom inclusive. Equality and printing let
// EXPECT_EQ compare whole band lists and show them on failure.
struct band_record {
    int left, top, right, bottom;
    friend bool operator==(const band_record& a, const band_record& b) {
        return std::tie(a.left, a.top, a.right, a.bottom) == std::tie(b.left, b.top, b.right, b.bottom);
    }
    friend std::ostream& operator<<(std::ostream& out, const band_record& b) {
        return out << '(' << b.left << ',' << b.top << ")-(" << b.right << ',' << b.bottom << ')';
    }
};

// The sub-rectangles that the region form hands to its worker, sorted by position.
std::vector<band_record> region_bands(QRect rect, int count, bool columns) {
    scoped_core_count cores(count);
    grey image(100, 100, false);
    // The worker may run on several pool threads at once, so pushes are serialised by this mutex.
    // Sorting afterwards removes any dependence on completion order.
    std::mutex guard;
    std::vector<band_record> bands;
    qv::image_threaded_process(image, rect,
                               [&](grey&, QRect band) {
                                   std::lock_guard<std::mutex> lock(guard);
                                   bands.push_back({band.left(), band.top(), band.right(), band.bottom()});
                               },
                               columns);
    // Sorting by left, then top, orders both row bands and column bands, since the other
    // coordinate is the same for all bands of one split.
    std::sort(bands.begin(), bands.end(), [](const band_record& a, const band_record& b) {
        return std::tie(a.left, a.top) < std::tie(b.left, b.top);
    });
    return bands;
}

struct region_case {
    const char* name;
    QRect rect;
    int count;
    bool columns;
    std::vector<band_record> bands;
};

TEST(RegionForm, SplitsIntoBandsWithTheRemainderLast) {
    // Each band gets size/count rows or columns, and the last also takes the remainder: 10 rows in
    // 4 bands are 2, 2, 2 and 4, and 100 columns in 3 are 33, 33 and 34. With 3 rows and 8 bands
    // every band but the last has 0 rows, so only the last reaches the worker. A count of 0 or
    // below gives one band, and an empty rectangle gives none.
    const std::vector<region_case> cases = {
        {"rows, 4", QRect(QPoint(0, 0), QPoint(99, 9)), 4, false,
         {{0, 0, 99, 1}, {0, 2, 99, 3}, {0, 4, 99, 5}, {0, 6, 99, 9}}},
        {"columns, 3", QRect(QPoint(0, 0), QPoint(99, 49)), 3, true, {{0, 0, 32, 49}, {33, 0, 65, 49}, {66, 0, 99, 49}}},
        {"offset columns, 2", QRect(QPoint(5, 7), QPoint(14, 26)), 2, true, {{5, 7, 9, 26}, {10, 7, 14, 26}}},
        {"3 rows, 8 bands: only the remainder runs", QRect(0, 0, 10, 3), 8, false, {{0, 0, 9, 2}}},
        {"one band", QRect(0, 0, 10, 7), 1, false, {{0, 0, 9, 6}}},
        {"a stored 0 means one band", QRect(0, 0, 10, 7), 0, false, {{0, 0, 9, 6}}},
        {"a negative count means one band", QRect(0, 0, 10, 7), -3, true, {{0, 0, 9, 6}}},
        {"empty rectangle", QRect(0, 0, 0, 5), 4, false, {}},
    };
    for (const region_case& c : cases)
        EXPECT_EQ(region_bands(c.rect, c.count, c.columns), c.bands) << c.name;
}

TEST(RegionForm, RunsTheWorkerOnAPoolThread) {
    scoped_core_count cores(1);
    grey image(4, 4, false);
    std::thread::id worker_thread;
    qv::image_threaded_process(image, QRect(0, 0, 4, 4), [&](grey&, QRect) { worker_thread = std::this_thread::get_id(); },
                               false);
    // A default thread id would mean the worker never ran. An id different from the caller's shows
    // it ran on another thread, even with a count of 1.
    EXPECT_NE(worker_thread, std::thread::id());
    EXPECT_NE(worker_thread, std::this_thread::get_id());
}

// A task that calls the region form of its own storage type again would wait for a pool that
// can't become idle while it runs; the nested call runs its bands itself.
TEST(RegionForm, ANestedCallFromAPoolTaskFinishes) {
    scoped_core_count cores(3);
    plain4 image(8, 9, false);
    std::mutex guard;
    int inner_rows = 0;
    qv::image_threaded_process(image, QRect(0, 0, 8, 9),
                               [&](plain4& same, QRect band) {
                                   qv::image_threaded_process(same, band,
                                                              [&](plain4&, QRect inner) {
                                                                  std::lock_guard<std::mutex> lock(guard);
                                                                  inner_rows += inner.height();
                                                              },
                                                              false);
                               },
                               false);
    // The inner calls' bands together cover each outer band exactly once, so their heights add up
    // to the image's 9 rows.
    EXPECT_EQ(inner_rows, 9);
}

TEST(RegionForm, CallersOnTwoThreadsEachGetAllTheirBands) {
    scoped_core_count cores(4);
    // Atomic because workers started by both callers add to it concurrently. Each of the 2 callers
    // handles 20 images of 50 rows, hence 2000.
    std::atomic<int> rows{0};
    const auto run = [&rows] {
        for (int i = 0; i < 20; ++i) {
            grey image(3, 50, false);
            qv::image_threaded_process(image, QRect(0, 0, 3, 50), [&rows](grey&, QRect band) { rows += band.height(); },
                                       false);
        }
    };
    std::thread other(run);
    run();
    other.join();
    EXPECT_EQ(rows.load(), 2 * 20 * 50);
}

// The row span of one pixel range, derived from its iterators, plus the byte offset the form
// passed. The ordering sorts by first row, then end row, so empty ranges at row 0 come before the
// range that holds the rows.
struct range_record {
    std::ptrdiff_t first_row, end_row;
    unsigned offset;
    bool operator<(const range_record& o) const { return first_row < o.first_row || (first_row == o.first_row && end_row < o.end_row); }
    bool operator==(const range_record& o) const {
        return first_row == o.first_row && end_row == o.end_row && offset == o.offset;
    }
};

template <typename Image>
std::vector<range_record> range_bands(Image& image, int count) {
    scoped_core_count cores(count);
    std::mutex guard;
    std::vector<range_record> bands;
    const std::ptrdiff_t row_bytes = image.bytes_per_line();
    qv::image_threaded_process(image, [&](Image&, auto begin, auto end, unsigned offset) {
        EXPECT_EQ(begin.width, image.width());
        std::lock_guard<std::mutex> lock(guard);
        // The distance from the iterator's first position to its current one, divided by the row
        // length in bytes, gives a row index. A width equal to the image width shows that each
        // range spans whole rows.
        bands.push_back({(begin.current - begin.first) / row_bytes, (end.current - end.first) / row_bytes, offset});
    });
    std::sort(bands.begin(), bands.end());
    return bands;
}

TEST(PixelRangeForm, SplitsRowsAndGivesEachBandItsOffset) {
    plain4 ten_rows(5, 10, false);
    const unsigned row = 5 * 4;
    // Rows split as in the region form: 2, 2, 2 and 4 of 10. The offset is the first row times the
    // 20-byte row, so the third range starts at 80.
    EXPECT_EQ(range_bands(ten_rows, 4),
              (std::vector<range_record>{{0, 2, 0}, {2, 4, 2 * row}, {4, 6, 4 * row}, {6, 10, 6 * row}}));

    // More threads than rows: the first workers get empty ranges, the last all rows.
    freeimage two_rows(7, 2, false);
    EXPECT_EQ(range_bands(two_rows, 4),
              (std::vector<range_record>{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 2, 0}}));

    crossbreed qimage(3, 3, false);
    // A count of 0 still gives one range with all three rows.
    EXPECT_EQ(range_bands(qimage, 0), (std::vector<range_record>{{0, 3, 0}}));
}

TEST(PixelRangeForm, ReadingASharedQImageDoesNotCopyItsPixels) {
    crossbreed image(4, 4, true);
    const QImage shared = image;  // shares the pixels
    const uchar* before = shared.constBits();
    // average_color only reads the pixels. Touching them through a non-const accessor would make
    // Qt's implicit sharing detach and copy them, and constBits would then differ.
    image.average_color();
    EXPECT_EQ(image.constBits(), before);
}

TEST(AverageColor, IsTheOpaqueTruncatedMean) {
    const crossbreed red_blue = make_image<crossbreed>(2, 1, [](int x, int) { return x == 0 ? 0xFFFF0000u : 0xFF0000FFu; });
    // Red and blue average to 127.5 in those two channels, truncated to 127, and the result's
    // alpha is 255.
    EXPECT_EQ(red_blue.average_color(), qv::make_argb(255, 127, 0, 127));

    // Alpha is not read: a transparent pixel counts like an opaque one.
    const crossbreed transparent = make_image<crossbreed>(2, 2, [](int x, int) { return x == 0 ? 0x00C86432u : 0xFFC86432u; });
    EXPECT_EQ(transparent.average_color(), 0xFFC86432u);

    // An image without pixels yields opaque black.
    EXPECT_EQ(crossbreed().average_color(), qv::argb_opaque_black);
}

}  // namespace
