#pragma once
// Another program that rewrites files the export reads, in place, over and over, each time with
// the file's other version: as `cp` over a file, a tethering program or a sync client does. It
// works in busy spells with quiet ones between, so that an export meets files in the middle of a
// rewrite as well as files that have settled. It stops when it goes.
#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace export_fixtures {

class in_place_rewriter {
public:
    using versions = std::vector<std::array<QByteArray, 2>>;  // per path, its two versions

    enum class style {
        truncated_then_halves,  // emptied, half written, the rest written, with short pauses
        one_write_from_start,   // one pwrite of the whole version at offset 0, not truncated, back to back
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

private:
    using clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds busy_spell{150};
    static constexpr std::chrono::milliseconds quiet_spell{100};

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

    void rewrite(const QString& path, const QByteArray& version) const {
        const bool truncate = style_ == style::truncated_then_halves;
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | (truncate ? O_TRUNC : 0));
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

    void run() {
        std::size_t round = 0;
        while (!stop_) {
            const clock::time_point spell_end = clock::now() + busy_spell;
            while (!stop_ && clock::now() < spell_end) {
                ++round;
                for (int i = 0; i < paths_.size() && !stop_; ++i) {
                    rewrite(paths_[i], versions_[std::size_t(i)][round % 2]);
                    ++rewrites_;
                }
            }
            const clock::time_point quiet_end = clock::now() + quiet_spell;
            while (!stop_ && clock::now() < quiet_end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    const QStringList paths_;
    const versions versions_;
    const style style_;
    std::atomic<bool> stop_{false};
    std::atomic<int> rewrites_{0};
    std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace export_fixtures
