#pragma once
// Another program that rewrites files the export reads, in place, over and over, each time with
// the file's other version: as `cp` over a file, a tethering program, a block-wise copy or a sync
// client does. It works in busy spells with quiet ones between, longer than the second a file must
// stand unchanged to be read, so that an export meets files in the middle of a rewrite, files
// that changed a moment ago, and files at rest. A quiet spell also lasts until two exports were
// answered within it (export_answered()), however long they take on a busy machine: the second
// was asked for within the spell and met the files at rest from its start to its answer. It stops
// when it goes.
#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace export_fixtures {

class in_place_rewriter {
public:
    using versions = std::vector<std::array<QByteArray, 2>>;  // per path, its two versions, of one length

    enum class style {
        truncated_then_halves,  // emptied, half written, the rest written, with short pauses
        one_write_from_start,   // one pwrite of the whole version at offset 0, not truncated, back to back
        // Every file held open while it is half written (up to the middle of where the two
        // versions differ), then a pause of 1.5 s, as a copy waiting for the rest of its data.
        paused_half_way,
        // Each block of 16 KiB written by an open, a write and a close of its own, 10 ms apart, as
        // a shell loop of `dd conv=notrunc` does; rewrite after rewrite for the busy spell.
        blocks_each_opened,
        // Written through a shared writable mapping held for the busy spell, 0 to 50 ms apart,
        // each time in two halves 5 ms apart: after the first write none of the file's times move.
        through_shared_mapping,
    };

    in_place_rewriter(QStringList paths, versions of_each, style how)
        : paths_(std::move(paths)), versions_(std::move(of_each)), style_(how), thread_([this] { run(); }) {}
    in_place_rewriter(const in_place_rewriter&) = delete;
    in_place_rewriter& operator=(const in_place_rewriter&) = delete;
    ~in_place_rewriter() {
        stop_ = true;
        thread_.join();
    }

    int rewrites() const { return rewrites_; }
    // An export that may have met the files was answered.
    void export_answered() { ++answered_; }

private:
    using clock = std::chrono::steady_clock;
    using milliseconds = std::chrono::milliseconds;

    static constexpr milliseconds busy_spell{150};
    static constexpr milliseconds quiet_spell{1300};
    // After a long spell (a pause half way, blocks rewritten for a while, a mapping held), exports
    // that waited it out take longer: more time at rest between two such spells.
    static constexpr milliseconds quiet_after_long_spell{2500};
    static constexpr milliseconds half_way_pause{1500};
    static constexpr milliseconds blocks_spell_length{600};
    static constexpr milliseconds mapped_spell{2000};
    static constexpr int block_size = 16 << 10;

    static void pause() { std::this_thread::sleep_for(std::chrono::microseconds(400)); }

    static void write_all(int fd, const char* bytes, std::size_t size, off_t at) {
        while (size > 0) {
            const ssize_t wrote = ::pwrite(fd, bytes, size, at);
            if (wrote <= 0)
                return;
            bytes += wrote;
            at += wrote;
            size -= std::size_t(wrote);
        }
    }

    static int open_for_writing(const QString& path, int flags = 0) {
        return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | flags);
    }

    // Where a read that stops half way mixes the two versions: the middle of where they differ.
    static std::size_t half_way(const std::array<QByteArray, 2>& two) {
        const QByteArray& a = two[0];
        const QByteArray& b = two[1];
        const auto size = std::size_t(std::min(a.size(), b.size()));
        std::size_t first = 0;
        while (first < size && a[int(first)] == b[int(first)])
            ++first;
        std::size_t last = size;
        while (last > first && a[int(last - 1)] == b[int(last - 1)])
            --last;
        return first + (last - first) / 2;
    }

    void rewrite(const QString& path, const QByteArray& version) const {
        const bool truncate = style_ == style::truncated_then_halves;
        const int fd = open_for_writing(path, truncate ? O_TRUNC : 0);
        if (fd < 0)
            return;
        if (truncate) {
            const std::size_t half = std::size_t(version.size()) / 2;
            pause();
            write_all(fd, version.constData(), half, 0);
            pause();
            write_all(fd, version.constData() + half, std::size_t(version.size()) - half, off_t(half));
        } else {
            write_all(fd, version.constData(), std::size_t(version.size()), 0);
        }
        ::close(fd);
    }

    // One spell of rewrites, each file with its version of `round`.
    void busy(std::size_t round) {
        switch (style_) {
        case style::truncated_then_halves:
        case style::one_write_from_start: {
            const clock::time_point spell_end = clock::now() + busy_spell;
            while (!stop_ && clock::now() < spell_end) {
                for (int i = 0; i < paths_.size() && !stop_; ++i) {
                    rewrite(paths_[i], version(i, round));
                    ++rewrites_;
                }
                ++round;
            }
            return;
        }
        case style::paused_half_way: return paused_half_way_spell(round);
        case style::blocks_each_opened: return blocks_spell(round);
        case style::through_shared_mapping: return mapped_spell_of(round);
        }
    }

    const QByteArray& version(int i, std::size_t round) const { return versions_[std::size_t(i)][round % 2]; }

    void paused_half_way_spell(std::size_t round) {
        std::vector<int> held;
        for (int i = 0; i < paths_.size(); ++i) {
            const int fd = open_for_writing(paths_[i]);
            held.push_back(fd);
            if (fd >= 0)
                write_all(fd, version(i, round).constData(), half_way(versions_[std::size_t(i)]), 0);
        }
        sleep_unless_stopped(half_way_pause);
        for (int i = 0; i < paths_.size(); ++i) {
            if (held[std::size_t(i)] < 0)
                continue;
            const std::size_t from = half_way(versions_[std::size_t(i)]);
            const QByteArray& bytes = version(i, round);
            write_all(held[std::size_t(i)], bytes.constData() + from, std::size_t(bytes.size()) - from, off_t(from));
            ::close(held[std::size_t(i)]);
            ++rewrites_;
        }
    }

    void blocks_spell(std::size_t round) {
        int longest = 0;
        for (const auto& two : versions_)
            longest = std::max(longest, two[0].size());
        const clock::time_point spell_end = clock::now() + blocks_spell_length;
        for (; !stop_ && clock::now() < spell_end; ++round) {
            for (int at = 0; at < longest && !stop_; at += block_size) {
                for (int i = 0; i < paths_.size(); ++i) {
                    const QByteArray& bytes = version(i, round);
                    if (at >= bytes.size())
                        continue;
                    const int fd = open_for_writing(paths_[i]);
                    if (fd < 0)
                        continue;
                    write_all(fd, bytes.constData() + at, std::size_t(std::min(block_size, bytes.size() - at)), off_t(at));
                    ::close(fd);
                }
                std::this_thread::sleep_for(milliseconds(10));
            }
            rewrites_ += paths_.size();
        }
    }

    // Each file mapped for the spell and written through the mapping, each time in two halves.
    void mapped_spell_of(std::size_t round) {
        struct mapping {
            int fd = -1;
            char* bytes = nullptr;
            std::size_t size = 0;
        };
        std::vector<mapping> mapped;
        for (int i = 0; i < paths_.size(); ++i) {
            mapping m;
            m.size = std::size_t(version(i, 0).size());
            m.fd = ::open(QFile::encodeName(paths_[i]).constData(), O_RDWR | O_CLOEXEC);
            void* at = m.fd < 0 ? MAP_FAILED : ::mmap(nullptr, m.size, PROT_READ | PROT_WRITE, MAP_SHARED, m.fd, 0);
            m.bytes = at == MAP_FAILED ? nullptr : static_cast<char*>(at);
            mapped.push_back(m);
        }
        std::minstd_rand jitter{unsigned(round)};
        const clock::time_point spell_end = clock::now() + mapped_spell;
        while (!stop_ && clock::now() < spell_end) {
            ++round;
            for (int i = 0; i < paths_.size(); ++i) {
                const mapping& m = mapped[std::size_t(i)];
                if (m.bytes == nullptr)
                    continue;
                const QByteArray& bytes = version(i, round);
                std::copy(bytes.constData(), bytes.constData() + m.size / 2, m.bytes);
                std::this_thread::sleep_for(milliseconds(5));
                std::copy(bytes.constData() + m.size / 2, bytes.constData() + m.size, m.bytes + m.size / 2);
                ++rewrites_;
            }
            std::this_thread::sleep_for(milliseconds(jitter() % 51));
        }
        // The spell ends with each file's version of the round whole, and let go.
        for (const mapping& m : mapped) {
            if (m.bytes != nullptr)
                ::munmap(m.bytes, m.size);
            if (m.fd >= 0)
                ::close(m.fd);
        }
    }

    void sleep_unless_stopped(milliseconds duration) const {
        const clock::time_point end = clock::now() + duration;
        while (!stop_ && clock::now() < end)
            std::this_thread::sleep_for(milliseconds(5));
    }

    void run() {
        for (std::size_t round = 1; !stop_; ++round) {
            busy(round);
            const bool long_spell = style_ != style::truncated_then_halves && style_ != style::one_write_from_start;
            const int answered_before = answered_;
            sleep_unless_stopped(long_spell ? quiet_after_long_spell : quiet_spell);
            while (!stop_ && answered_ < answered_before + 2)
                std::this_thread::sleep_for(milliseconds(5));
        }
    }

    const QStringList paths_;
    const versions versions_;
    const style style_;
    std::atomic<bool> stop_{false};
    std::atomic<int> rewrites_{0};
    std::atomic<int> answered_{0};
    std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace export_fixtures
