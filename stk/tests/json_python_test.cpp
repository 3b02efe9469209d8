// The JSON writer and reader checked against Python's json module, the reference reader.
#include <stk/json.h>
#include <stk/json_reader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "json_values.h"
#include "locale_guard.h"

namespace {

using stk::json::interpret;
using stk::json::value;
using test_json::arr;
using test_json::obj;

struct run_result {
    int status = -1;
    std::string output;  // standard output and standard error
};

// Runs a program (looked up in PATH) without a shell and collects what it prints.
run_result run(const std::vector<std::string>& arguments) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        dup2(pipe_ends[1], STDERR_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipe_ends[1]);
    run_result result;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

constexpr int not_found = 127;  // the status of a child whose program could not be started

class temp_dir {
public:
    temp_dir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/stk_json_XXXXXX";
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~temp_dir() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    // Writes the bytes to a new file in the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string file = path_ + "/" + name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// What `python3 -m json.tool` makes of the file, in its compact form.
run_result json_tool_compact(const std::string& file) {
    return run({"python3", "-m", "json.tool", "--compact", "--no-ensure-ascii", file});
}

// Quote, backslash, line feed, tab, non-ASCII and numbers under a decimal-comma locale: the
// written text is valid JSON with the intended content, and reads back equal.
TEST(JsonPython, WriterOutputIsWhatPythonReads) {
    locale_guard german("de_DE.UTF-8");
    if (!german.active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps.sh generates it)";
    temp_dir dir;
    ASSERT_TRUE(dir.ok());

    const value v = obj({
        {"quote", "say \"hi\""},
        {"backslash", "C:\\path\\"},
        {"lines", "one\ntwo\r\n"},
        {"tab", "a\tb"},
        {"controls", "\x01\x1f"},
        {"non-ASCII", "Grüße € 😀"},
        {"key with \"quote\" and \\", 1},
        {"numbers", arr({0.5, -2.25, 1234567.125, 42, -7, std::int64_t{-9007199254740993}})},
        {"flags", arr({true, false, value()})},
        {"nested", obj({{"empty", obj({})}, {"list", arr({})}})},
    });
    const std::string expected =
        R"({"quote": "say \"hi\"", "backslash": "C:\\path\\", "lines": "one\ntwo\r\n", "tab": "a\tb",)"
        R"( "controls": "\u0001\u001f", "non-ASCII": "Grüße € 😀", "key with \"quote\" and \\": 1,)"
        R"( "numbers": [0.5, -2.25, 1234567.125, 42, -7, -9007199254740993],)"
        R"( "flags": [true, false, null], "nested": {"empty": {}, "list": []}})";

    const std::string pretty = v.to_json(true, 0, "%f");
    const std::string compact = v.to_json(false, 0, "%f");
    const run_result reference = json_tool_compact(dir.write("expected.json", "[" + expected + "," + expected + "]"));
    if (reference.status == not_found)
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(reference.status, 0) << reference.output;
    const run_result ours = json_tool_compact(dir.write("ours.json", "[" + pretty + "," + compact + "]"));
    EXPECT_EQ(ours.status, 0) << ours.output;
    EXPECT_EQ(ours.output, reference.output) << pretty << "\n" << compact;

    EXPECT_EQ(interpret(pretty), v);
    EXPECT_EQ(interpret(compact), v);
}

// Texts that Python accepts, including its own \u escapes, come back equal after our read and
// write. Doubles inside arrays and objects are written with "%f", so the ones there are those six
// decimals hold; a top-level double takes the format given, and with "%.17g" it reads back
// exactly (compared as numbers: "%.17g" writes 0.0 as 0).
TEST(JsonPython, AcceptedTextsComeBackEqual) {
    temp_dir dir;
    ASSERT_TRUE(dir.ok());
    const std::vector<std::string> texts = {
        R"({"a": 1, "b": [1, 2.5, -3e2, 1E-2, 0.1, 0.000001], "c": {"d": -123456.125}})",
        "3.141592653589793",
        "1e-7",
        "2.2250738585072014e-308",
        R"( [ "quote \" backslash \\ slash \/ " , "\b\f\n\r\t" ] )",
        R"("\u0000\u001f\u007f\u00e9\u20ac\ud83d\ude00 Grüße")",
        R"(["\ud800", "\udc00x", "\ud800\ud800", "\uDBFF\uDFFF"])",
        R"({"": 0, "": 1, "\"}": "]{", "k\n": "v"})",
        R"([true, false, null, -0, 0.0, -0.0, 1e2, 123456789012, -9223372036854775808, 9223372036854775807])",
        R"([1.7976931348623157e308, -1e400, 1e-400])",
        R"([[[[[]]]], {}, [{}], "", {"x": [{}, []]}])",
        "\t\r\n {\n\"a\"\t:\r[ ]\n}\n",
        R"("plain")",
        "42",
        "-1.5",
        "true",
        "null",
        std::string(500, '[') + std::string(500, ']'),
    };
    const std::string script =
        "import json, sys\n"
        "bad = []\n"
        "for i in range(int(sys.argv[2])):\n"
        "    a = json.load(open(f'{sys.argv[1]}/in{i}', encoding='utf-8'))\n"
        "    b = json.load(open(f'{sys.argv[1]}/out{i}', encoding='utf-8'))\n"
        "    if a != b: bad.append(i)\n"
        "print(bad)\n";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        dir.write("in" + std::to_string(i), texts[i]);
        dir.write("out" + std::to_string(i), interpret(texts[i]).to_json(true, 0, "%.17g"));
    }
    const std::string checker = dir.write("check.py", script);
    const run_result r = run({"python3", checker, dir.path(), std::to_string(texts.size())});
    if (r.status == not_found)
        GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "[]\n") << "texts that did not come back equal (by index)";
}

}  // namespace
