// The log capture: writers on several threads through std::ostream, C stdio and the raw
// descriptors, a child process's output, and giving the descriptors back.
#include <log/output_capture.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <set>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

ino_t inode_of(int fd) {
    struct stat info{};
    return fstat(fd, &info) == 0 ? info.st_ino : 0;
}

TEST(log_capture, whole_lines_from_several_threads_and_every_kind_of_writer) {
    log_capture_buffer buffer;
    std::set<std::string> taken;
    {
        output_capture capture(buffer);
        ASSERT_TRUE(capture.active());
        std::ostream stream(&buffer);  // what std::cout and std::cerr write into
        constexpr int per_thread = 300;
        std::atomic<bool> go{false};
        std::vector<std::thread> writers;
        writers.emplace_back([&] {
            while (!go) {
            }
            for (int i = 0; i < per_thread; ++i)
                stream << ("ostream " + std::to_string(i) + "\n");
        });
        writers.emplace_back([&] {
            while (!go) {
            }
            for (int i = 0; i < per_thread; ++i)
                std::printf("printf %d\n", i);
        });
        writers.emplace_back([&] {
            while (!go) {
            }
            for (int i = 0; i < per_thread; ++i)
                std::fprintf(stderr, "stderr %d\n", i);
        });
        writers.emplace_back([&] {
            while (!go) {
            }
            for (int i = 0; i < per_thread; ++i) {
                const std::string line = "write " + std::to_string(i) + "\n";
                ASSERT_EQ(::write(STDOUT_FILENO, line.data(), line.size()), ssize_t(line.size()));
            }
        });
        // The GUI thread empties the buffer while the writers write.
        std::string collected;
        go = true;
        for (int round = 0; round < 50; ++round)
            collected += buffer.take();
        for (auto& writer : writers)
            writer.join();
        capture.flush();
        collected += buffer.take();
        for (const std::string& line : lines_of(collected))
            taken.insert(line);
        capture.flush();
    }
    for (const std::string& line : lines_of(buffer.take()))
        taken.insert(line);
    for (const char* kind : {"ostream", "printf", "stderr", "write"}) {
        for (int i = 0; i < 300; ++i)
            EXPECT_EQ(taken.count(std::string(kind) + " " + std::to_string(i)), 1u) << kind << " " << i;
    }
    EXPECT_EQ(taken.size(), 4u * 300u) << "a line was torn or doubled";
}

// Nobody takes the text for a while (the user reads in the log window): the newest text stays,
// from the start of a line, and the buffer holds no more than its limit, also for one long line.
TEST(log_capture, keeps_the_newest_whole_lines_within_its_limit) {
    constexpr std::size_t limit = 1000;
    log_capture_buffer buffer(limit);
    std::ostream stream(&buffer);
    for (int i = 0; i < 500; ++i)
        stream << "line " << i << '\n';
    const std::string kept = buffer.take();
    EXPECT_LE(kept.size(), limit);
    const std::vector<std::string> lines = lines_of(kept);
    ASSERT_FALSE(lines.empty());
    EXPECT_GT(lines.size(), 50u);
    EXPECT_EQ(lines.front().rfind("line ", 0), 0u) << kept;
    EXPECT_EQ(lines.back(), "line 499");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], "line " + std::to_string(500 - lines.size() + i));

    const std::string long_line(3 * limit, 'y');
    buffer.append(long_line.data(), long_line.size());
    buffer.append("end\n", 4);
    const std::string tail = buffer.take();
    EXPECT_LE(tail.size(), limit);
    EXPECT_EQ(tail.substr(tail.size() - 5), "yend\n");
}

TEST(log_capture, a_child_process_is_captured_and_the_descriptors_come_back) {
    const ino_t out_before = inode_of(STDOUT_FILENO);
    const ino_t err_before = inode_of(STDERR_FILENO);
    log_capture_buffer buffer;
    {
        output_capture capture(buffer);
        EXPECT_NE(inode_of(STDOUT_FILENO), out_before);
        ASSERT_EQ(std::system("echo from a child; echo child error >&2"), 0);
        capture.flush();
        const std::string text = buffer.take();
        EXPECT_NE(text.find("from a child\n"), std::string::npos) << text;
        EXPECT_NE(text.find("child error\n"), std::string::npos) << text;
    }
    EXPECT_EQ(inode_of(STDOUT_FILENO), out_before);
    EXPECT_EQ(inode_of(STDERR_FILENO), err_before);
    std::printf("after the capture\n");
    std::fflush(stdout);
    EXPECT_TRUE(buffer.empty());
}

TEST(log_capture, ends_while_a_child_still_holds_the_descriptors) {
    log_capture_buffer buffer;
    pid_t child = -1;
    {
        output_capture capture(buffer);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Like a browser opened for the help page: it keeps the inherited descriptors open.
            pause();
            _exit(0);
        }
    }  // returns although the pipe's write end is still open in the child
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(log_capture, echo_copies_the_output_to_the_original_descriptor) {
    // The original standard output is a pipe of the test's own, so the echo can be read back.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(stdout);
    const int kept = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    log_capture_buffer buffer;
    {
        output_capture capture(buffer, true);
        std::printf("echoed <b>line</b>\n");
        capture.flush();
    }
    std::fflush(stdout);
    dup2(kept, STDOUT_FILENO);
    close(kept);
    char echoed[64] = {};
    const ssize_t n = read(fds[0], echoed, sizeof echoed - 1);
    close(fds[0]);
    EXPECT_EQ(std::string(echoed, n > 0 ? std::size_t(n) : 0), "echoed <b>line</b>\n");
    EXPECT_EQ(buffer.take(), "echoed <b>line</b>\n");
}

}  // namespace

namespace {

TEST(log_capture, a_line_written_in_parts_through_a_stream_stays_whole) {
    log_capture_buffer buffer;
    std::ostream stream(&buffer);
    stream << "first half, ";
    std::thread([&buffer] { std::ostream(&buffer) << "other thread\n"; }).join();
    stream << "second half" << std::endl;
    EXPECT_EQ(buffer.take(), "other thread\nfirst half, second half\n");
}

}  // namespace
