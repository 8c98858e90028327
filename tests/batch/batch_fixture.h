/*
 * Runs the batch command in-process and picks its output apart for the tests. runBatch puts the
 * program name in front of the arguments, adds a null end to argv and calls batch::run with string
 * streams, so the tests read the exit status, standard output and error output directly without
 * starting a process. readFile, lines and fields split a file into lines and a CSV line into
 * fields. TempDir gives each test a fresh directory, made in SetUp and removed in TearDown.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"

namespace sporavel::testing {

struct BatchResult {
    int status;
    std::string out, err;
};

// args is taken by value so the name can be put in front and argv can point into its strings; args
// must not change after argv is built, or those pointers would dangle.
inline BatchResult runBatch(std::vector<std::string> args) {
    args.insert(args.begin(), "sporavel-batch");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    const int status = batch::run(static_cast<int>(args.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// getline yields no field after a final comma, so one empty field is added: "a,b," gives a, b and
// "". An empty line gives no fields.
inline std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) out.push_back(field);
    if (!line.empty() && line.back() == ',') out.push_back("");
    return out;
}

// A fresh directory for a test's files, removed afterwards.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "sporavel-test-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place; if it fails, the assertion ends SetUp before dir
        // is set.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

}  // namespace sporavel::testing
