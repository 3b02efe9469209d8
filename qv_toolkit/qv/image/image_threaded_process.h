#pragma once
// Spreads the pixel work of one image over threads, in one of two forms:
//
// - Region form: splits a rectangle into bands of whole rows (or columns) and queues one task a
//   band on a pool that lives until the process ends, one pool for each storage type. The caller
//   polls every 100 microseconds until its own bands are done.
// - Pixel-range form: splits the rows into bands and starts one thread a band for this call
//   only; each worker gets its band as two pixel iterators and the band's byte offset.
//
// Workers run on worker threads, never on the caller's, and write only inside their band. The
// number of bands is "custom_core_count" from stk::global_int when set, else the hardware
// thread count, and at least 1.
#include <qv/image/image_unified.h>

#include <stk/thread.h>
#include <stk/thread_pool.h>

#include <QRect>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace qv {

// The automatic band count, read afresh on every call.
int image_thread_count();

template <typename Impl>
using region_worker = std::function<void(image_unified<Impl>&, QRect)>;

template <typename Impl>
using range_worker = std::function<void(image_unified<Impl>&, unified_pixel_iterator<Impl>,
                                        unified_pixel_iterator<Impl>, unsigned int)>;

namespace detail {

// Keeps a parameter out of template argument deduction, so that lambdas convert to it.
template <typename T>
struct non_deduced {
    using type = T;
};

// The bands of `rect`: count − 1 bands of extent / count lines, then the remainder. Bands may
// be empty (a rectangle narrower than the count); none is dropped, so tasks stay in band order.
std::vector<QRect> split_region(const QRect& rect, int count, bool columns);

// Whether this thread is a worker of the region pool of one instantiation. Such a worker runs a
// nested region call's bands itself: waiting on its own pool would never end.
template <typename Impl, int N>
bool& is_region_pool_worker() {
    thread_local bool worker = false;
    return worker;
}

// Row addresses as the pixel-range form hands them out: read-only access, so a QImage that
// shares its pixels is never copied here. Row `height` is the end of the pixels.
struct pixel_rows {
    unsigned char* first = nullptr;
    std::ptrdiff_t bytes_per_row = 0;
    int width = 0;
    int height = 0;

    unsigned char* row(int r) const { return first ? first + bytes_per_row * r : nullptr; }
};

pixel_rows rows_of(const image_freeimage& storage);
pixel_rows rows_of(const image_crossbreed& storage);
template <int N>
pixel_rows rows_of(const image_simple<N, unsigned char>& storage) {
    return {const_cast<unsigned char*>(storage.data()), std::ptrdiff_t(storage.width()) * N, storage.width(),
            storage.height()};
}

}  // namespace detail

// Region form. Returns when every band of this call has been processed.
template <typename Impl, int N = 0>
void image_threaded_process(image_unified<Impl>& image, QRect rect,
                            typename detail::non_deduced<region_worker<Impl>>::type worker, bool columns) {
    const int count = N > 0 ? N : image_thread_count();
    const std::vector<QRect> bands = detail::split_region(rect, count, columns);

    if (detail::is_region_pool_worker<Impl, N>()) {
        for (const QRect& band : bands)
            if (!band.isEmpty())
                worker(image, band);
        return;
    }

    // Image work can't go on without its workers: none to be had is a fatal report.
    static stk::thread_pool<void> threads = stk::thread_pool_or_exit(count);
    const auto remaining = std::make_shared<std::atomic<int>>(static_cast<int>(bands.size()));
    for (const QRect& band : bands) {
        threads.add([worker, &image, band, remaining](stk::thread&) mutable {
            detail::is_region_pool_worker<Impl, N>() = true;
            if (!band.isEmpty())
                worker(image, band);
            // Let go of the worker's captures before the caller may return.
            worker = nullptr;
            remaining->fetch_sub(1);
        });
    }
    while (remaining->load() != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// Pixel-range form. Returns when every band's thread has ended.
template <typename Impl, int N = 0>
void image_threaded_process(image_unified<Impl>& image,
                            typename detail::non_deduced<range_worker<Impl>>::type worker) {
    const int count = N > 0 ? N : image_thread_count();
    const detail::pixel_rows rows = detail::rows_of(image.storage());
    const int chunk = rows.height / count;

    std::vector<stk::thread> threads(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int first_row = i * chunk;
        const int end_row = i == count - 1 ? rows.height : first_row + chunk;
        const unified_pixel_iterator<Impl> begin{rows.row(first_row), rows.first, rows.width};
        const unified_pixel_iterator<Impl> end{rows.row(end_row), rows.first, rows.width};
        const auto offset = static_cast<unsigned int>(rows.bytes_per_row * first_row);
        try {
            threads[std::size_t(i)].start(
                [worker, &image, begin, end, offset](stk::thread&) { worker(image, begin, end, offset); });
        } catch (const std::system_error& error) {
            stk::fatal_without_thread(error);
        }
    }
    threads.clear();  // each thread is joined as it is destroyed
}

}  // namespace qv
