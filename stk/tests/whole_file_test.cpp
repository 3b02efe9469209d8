// Files written whole: what stands at the target is replaced only by a complete file, never
// followed when it is a link, and left as it was when the write fails; leftovers of writers that
// were killed go with the next write into their folder, and nothing else does.
#include "file_size_limit.h"

#include <stk/whole_file.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <csignal>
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

TEST(WrittenWhole, TheNextWriteRemovesWhatKilledWritersLeftAndNothingElse) {
    scratch s;
    const std::string folder = s.path("out");
    fs::create_directory(folder);
    // A writer killed half-way, as by kill -9 during an export.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        stk::whole_file file(folder + "/0_22.jpg");
        file.write("half a pict");
        std::raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> left = entries(folder);
    ASSERT_EQ(left.size(), 1u);
    // What ExifTool leaves beside a file it was writing when it was killed.
    write_text(folder + "/" + left[0] + "_exiftool_tmp", "");

    // Not leftovers of writers that have ended: this process's own temporary file (it is still
    // writing), names that merely look alike, an older program's ExifTool leftover, a photograph.
    stk::whole_file still_writing(folder + "/1_0.jpg");
    ASSERT_TRUE(still_writing.is_open());
    std::vector<std::string> kept = {fs::path(still_writing.temporary_path()).filename().string(),
                                     ".qv-writing-x.jpg",
                                     ".qv-writing-.jpg",
                                     ".qv-writing-123",
                                     "photo.qv-writing-1-0.jpg",
                                     "0_22.jpg_exiftool_tmp",
                                     "0_0.jpg"};
    for (std::size_t i = 1; i < kept.size(); ++i)
        write_text(folder + "/" + kept[i], "not a leftover");

    EXPECT_EQ(stk::write_whole_file(folder + "/0_22.jpg", "complete"), "");
    kept.push_back("0_22.jpg");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(entries(folder), kept);
}

}  // namespace
