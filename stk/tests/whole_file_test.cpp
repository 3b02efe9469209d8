// Files written whole: what stands at the target is replaced only by a complete file, never
// followed when it is a link, and left as it was when the write fails; leftovers of writers that
// were killed go with a later write into their folder, and nothing else does, never a live
// writer's files.
#include "file_size_limit.h"

#include <stk/whole_file.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <csignal>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A folder for one test, removed with it.
struct scratch {
    fs::path root;
    scratch() {
        std::string pattern = (fs::temp_directory_path() / "stk_whole_file_XXXXXX").string();
        root = mkdtemp(pattern.data());
    }
    ~scratch() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string path(const std::string& name) const { return (root / name).string(); }
};

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in the folder, hidden ones too, sorted.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WrittenWhole, ReplacesWhatStandsAtTheTargetAndNeverFollowsALink) {
    const struct {
        const char* what;
        std::function<void(const scratch&, const std::string& target)> plant;
    } cases[] = {
        {"nothing", [](const scratch&, const std::string&) {}},
        {"an older file", [](const scratch&, const std::string& target) { write_text(target, "old"); }},
        {"a link to another file of the user's",
         [](const scratch& s, const std::string& target) { fs::create_symlink(s.path("precious.txt"), target); }},
        {"a link to nowhere",
         [](const scratch& s, const std::string& target) { fs::create_symlink(s.path("gone"), target); }},
    };
    for (const auto& c : cases) {
        scratch s;
        write_text(s.path("precious.txt"), "the user's own");
        fs::create_directory(s.path("out"));
        const std::string target = s.path("out/page.html");
        c.plant(s, target);

        EXPECT_EQ(stk::write_whole_file(target, "<div>new</div>"), "") << c.what;
        EXPECT_FALSE(fs::is_symlink(target)) << c.what;
        EXPECT_EQ(read_text(target), "<div>new</div>") << c.what;
        EXPECT_EQ(read_text(s.path("precious.txt")), "the user's own") << c.what;
        EXPECT_FALSE(fs::exists(s.path("gone"))) << c.what;
        EXPECT_EQ(entries(s.path("out")), std::vector<std::string>{"page.html"}) << c.what << ": nothing else stays";
    }
}

TEST(WrittenWhole, KeepsTheSuffixForToolsAndThePermissionsOfTheFileItReplaces) {
    scratch s;
    const std::string target = s.path("full_0_0.jpg");
    write_text(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    stk::whole_file file(target);
    ASSERT_TRUE(file.is_open()) << file.error();
    const fs::path temporary = file.temporary_path();
    EXPECT_EQ(temporary.extension(), ".jpg");
    EXPECT_EQ(temporary.parent_path(), fs::path(target).parent_path()) << "in the target's own folder";
    EXPECT_EQ(temporary.filename().string().rfind(stk::whole_file_marker, 0), 0u) << temporary;
    ASSERT_TRUE(file.write("new") && file.close());
    EXPECT_EQ(read_text(target), "old") << "nothing changes before the commit";
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(read_text(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A new file takes its name only where nothing has it: a file, a link (also one to nowhere) or a
// folder of that name stays as it was, and so does what a link leads to.
TEST(WrittenWhole, ANewFileNeverTakesTheNameOfWhatStandsThere) {
    const struct {
        const char* what;
        std::function<void(const scratch&, const std::string& target)> plant;
    } taken[] = {
        {"a file", [](const scratch&, const std::string& target) { write_text(target, "kept before"); }},
        {"a link to a file",
         [](const scratch& s, const std::string& target) { fs::create_symlink(s.path("precious.txt"), target); }},
        {"a link to nowhere",
         [](const scratch& s, const std::string& target) { fs::create_symlink(s.path("gone"), target); }},
        {"a folder", [](const scratch&, const std::string& target) { fs::create_directory(target); }},
    };
    for (const auto& c : taken) {
        scratch s;
        write_text(s.path("precious.txt"), "the user's own");
        const std::string target = s.path("copy");
        c.plant(s, target);
        const auto before = fs::symlink_status(target).type();
        stk::whole_file file(target);
        ASSERT_TRUE(file.write("new")) << c.what;
        EXPECT_EQ(file.commit_as_new(), stk::whole_file::new_file::name_taken) << c.what;
        EXPECT_EQ(fs::symlink_status(target).type(), before) << c.what;
        EXPECT_EQ(read_text(s.path("precious.txt")), "the user's own") << c.what;
        EXPECT_FALSE(fs::exists(s.path("gone"))) << c.what;
    }
    scratch s;
    stk::whole_file file(s.path("copy"));
    ASSERT_TRUE(file.write("new"));
    EXPECT_EQ(file.commit_as_new(), stk::whole_file::new_file::made) << file.error();
    EXPECT_EQ(read_text(s.path("copy")), "new");
    EXPECT_EQ(entries(s.root.string()), std::vector<std::string>{"copy"}) << "nothing else stays";
}

TEST(WrittenWhole, AWriteThatFailsLeavesTheOldFileAsItWas) {
    const std::string old_text = "the earlier export's complete file";
    const std::string large(64 * 1024, 'x');
    const struct {
        const char* what;
        std::function<std::string(const scratch&)> write;  // returns the error
        bool error_told;
    } cases[] = {
        {"the file system fills up half-way",
         [&](const scratch& s) {
             const stk_test::file_size_limit full(16 * 1024);
             return stk::write_whole_file(s.path("out/target"), large);
         },
         true},
        {"the folder is gone", [&](const scratch& s) { return stk::write_whole_file(s.path("gone/target"), large); },
         true},
        {"a folder stands at the target",
         [&](const scratch& s) {
             fs::create_directory(s.path("out/folder"));
             return stk::write_whole_file(s.path("out/folder"), large);
         },
         true},
        {"the writer gives up before it commits",
         [&](const scratch& s) {
             stk::whole_file file(s.path("out/target"));
             EXPECT_TRUE(file.write(large));
             return file.error();
         },
         false},
    };
    for (const auto& c : cases) {
        scratch s;
        fs::create_directory(s.path("out"));
        write_text(s.path("out/target"), old_text);
        const std::string error = c.write(s);
        EXPECT_EQ(error.empty(), !c.error_told) << c.what << ": " << error;
        EXPECT_EQ(read_text(s.path("out/target")), old_text) << c.what;
        std::vector<std::string> after = entries(s.path("out"));
        after.erase(std::remove(after.begin(), after.end(), "folder"), after.end());
        EXPECT_EQ(after, std::vector<std::string>{"target"}) << c.what << ": no temporary file stays";
    }
}

// A process id that names no process here (one that has ended).
pid_t ended_process_id() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Sets the file's modification time a day back, as a leftover's that has lain there long.
void make_old(const std::string& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24));
}

// Leaves in `folder` what the writer of a spin's file killed half-way (as by kill -9 during an
// export) leaves there.
void leave_files_of_a_killed_writer(const std::string& folder) {
    const pid_t child = fork();
    if (child == 0) {
        stk::whole_file file(folder + "/0_22.jpg");
        file.write("half a pict");
        std::raise(SIGKILL);
        _exit(1);
    }
    waitpid(child, nullptr, 0);
}

// Only names of exactly the form the writer makes are leftovers: the marker, the writer's process
// id, sixteen lower-case hexadecimal digits, and the target's suffix (ExifTool's temporary file
// beside one, and the writer's lock file, are of that form too). Every name here carries the id
// of a process that has ended and lies there since yesterday; the user's files are kept.
TEST(WrittenWhole, TheNextWriteRemovesOnlyLeftoversOfExactlyItsOwnForm) {
    const std::string pid = std::to_string(ended_process_id());
    const std::string ours = ".qv-writing-" + pid + "-0123456789abcdef";
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {ours + ".jpg", true},
        {ours, true},
        {ours + ".", true},
        {ours + ".html", true},
        {ours + ".jpg_exiftool_tmp", true},
        {ours + "-lock", true},
        {ours + ".abcdefghijklmnop", true},
        {".qv-writing-" + pid + "-my notes.txt", false},
        {".qv-writing-" + pid + "-2024-holiday.jpg", false},
        {".qv-writing-" + pid + "-x", false},
        {".qv-writing-" + pid + "-0123456789abcde.jpg", false},
        {".qv-writing-" + pid + "-0123456789abcdef0.jpg", false},
        {".qv-writing-" + pid + "-0123456789ABCDEF.jpg", false},
        {".qv-writing-" + pid + "-0123456789abcdeg.jpg", false},
        {".qv-writing-0" + pid + "-0123456789abcdef.jpg", false},
        {".qv-writing--0123456789abcdef.jpg", false},
        {".qv-writing-" + pid + "0123456789abcdef.jpg", false},
        {ours + ".jpg.bak", false},
        {ours + "_notes.txt", false},
        {ours + "-lock.jpg", false},
        {ours + ".abcdefghijklmnopq", false},
        {"photo" + ours + ".jpg", false},
        {".qv-writing-x.jpg", false},
        {".qv-writing-" + pid, false},
        {"0_22.jpg_exiftool_tmp", false},
        {"0_0.jpg", false},
    };
    scratch s;
    const std::string folder = s.path("out");
    fs::create_directory(folder);
    for (const auto& c : cases) {
        write_text(folder + "/" + c.name, "planted");
        make_old(folder + "/" + c.name);
    }
    fs::create_directory(folder + "/" + ours + ".d");  // a folder of our form is no file of ours

    EXPECT_EQ(stk::write_whole_file(folder + "/0_22.jpg", "complete"), "");
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(folder + "/" + c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(folder + "/" + ours + ".d"));
    EXPECT_EQ(read_text(folder + "/0_22.jpg"), "complete");
}

// Runs `cleaner` in a child in a process-id namespace of its own, as a sandboxed or
// containerised copy of the program runs (a host sharing a network folder is the same case): no
// process id of this test's names a process there. As root, or else in a user namespace mapped
// to this user. 0 when the cleaner returned true, 77 when no such namespace can be made here.
int run_in_another_process_id_namespace(const std::function<bool()>& cleaner) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWPID) != 0) {
            if (unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0)
                _exit(77);
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        const pid_t inside = fork();  // the first process of the new namespace
        if (inside == 0)
            _exit(cleaner() ? 0 : 1);
        int status = 0;
        waitpid(inside, &status, 0);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

// A writer of a picture whose pixels are written and whose tags ExifTool is writing: into a
// temporary file of its own beside the writer's.
std::unique_ptr<stk::whole_file> writer_in_the_tags_step(const std::string& folder) {
    auto file = std::make_unique<stk::whole_file>(folder + "/0_3.jpg");
    file->write("pixels");
    file->close();
    write_text(file->temporary_path() + "_exiftool_tmp", "pixels and tags");
    return file;
}

// A live writer's temporary files are never removed, whatever process ids say and however long
// it has been writing: through each step of its write, including ExifTool's temporary file and
// ExifTool putting a new file in the place of the writer's. What a writer that has ended left is
// removed once it is old; young files of our form with no lock to tell (an earlier version's, or
// on a folder without locks) are kept a while.
TEST(WrittenWhole, ALiveWritersFilesAreKeptByAWriterInAnotherProcessIdNamespace) {
    const struct {
        const char* what;
        // Leaves the writer's files in the folder; the writer, while it lives.
        std::function<std::unique_ptr<stk::whole_file>(const std::string& folder)> writer;
        bool old;  // its files lie there since yesterday
        bool kept;
    } cases[] = {
        {"a live writer writing the pixels",
         [](const std::string& folder) {
             auto file = std::make_unique<stk::whole_file>(folder + "/0_3.jpg");
             file->write("the first half");
             return file;
         },
         true, true},
        {"a live writer whose file ExifTool is writing the tags into", writer_in_the_tags_step, true, true},
        {"a live writer whose file ExifTool has replaced by renaming its own over it",
         [](const std::string& folder) {
             auto file = writer_in_the_tags_step(folder);
             fs::rename(file->temporary_path() + "_exiftool_tmp", file->temporary_path());
             return file;
         },
         true, true},
        {"a writer that was killed",
         [](const std::string& folder) {
             leave_files_of_a_killed_writer(folder);
             return std::unique_ptr<stk::whole_file>();
         },
         true, false},
        {"files of our form with no lock, written a moment ago (on a folder where locks do not reach)",
         [](const std::string& folder) {
             write_text(folder + "/.qv-writing-" + std::to_string(ended_process_id()) + "-0123456789abcdef.jpg", "");
             return std::unique_ptr<stk::whole_file>();
         },
         false, true},
    };
    for (const auto& c : cases) {
        scratch s;
        const std::string folder = s.path("out");
        fs::create_directory(folder);
        std::unique_ptr<stk::whole_file> writer = c.writer(folder);
        std::vector<std::string> left = entries(folder);
        ASSERT_FALSE(left.empty()) << c.what;
        for (const std::string& name : left)
            if (c.old)
                make_old(folder + "/" + name);

        const int cleaned = run_in_another_process_id_namespace(
            [&] { return stk::write_whole_file(folder + "/0_4.jpg", "the other's").empty(); });
        if (cleaned == 77)
            GTEST_SKIP() << "no process-id namespace can be made here: not root, and unprivileged user namespaces "
                            "are not allowed";
        ASSERT_EQ(cleaned, 0) << c.what;

        std::vector<std::string> expected = c.kept ? left : std::vector<std::string>{};
        expected.push_back("0_4.jpg");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries(folder), expected) << c.what;
        if (writer) {
            EXPECT_TRUE(writer->commit()) << c.what << ": " << writer->error();
            writer.reset();
            EXPECT_EQ(entries(folder), (std::vector<std::string>{"0_3.jpg", "0_4.jpg"})) << c.what;
        }
    }
}

}  // namespace
