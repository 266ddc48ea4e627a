// A fresh APPDATA folder per test (the data directory lies under it), file
// helpers, and the environment put back as it was afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "lib/workspace/records.hpp"

namespace state_test {

namespace fs = std::filesystem;

// A token that no test output may ever show (ctest fails the run on it).
inline const std::string secret_token = "tok-Zq81-never-shown";

inline std::optional<std::string> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// Names of the entries of dir, sorted.
inline std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets or unsets one variable for the life of the object.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    set(value);
  }
  ~EnvVar() { set(old_ ? old_->c_str() : nullptr); }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

  void set(const char* value) {
    if (value)
      ::setenv(name_.c_str(), value, 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// One record in every list, with text that JSON must escape and non-ASCII text.
inline workspace::AppState sample_state() {
  workspace::AppState state;
  state.sync.base_url = "https://site.example";
  state.sync.token = secret_token;
  state.sync.last_ping = "2026-03-15 10:30 UTC";
  state.biens.push_back({"b1", "Studio \"Gare\" é", "appartement", "3 rue\nBasse", "Lyon", "69001",
                         28.5, 98000.0, 512.25, "notes €"});
  state.locataires.push_back({"l1", "b1", "Léa", "lea@example.fr", 650.0, 40.0, true});
  state.paiements.push_back({"p1", "b1", "l1", 3, 2026, 690.0, "payé"});
  state.charges.push_back({"c1", "b1", "taxe", "Taxe foncière", 720.0});
  state.chat.push_back({"user", "Bonjour"});
  return state;
}

class DataDirFixture : public testing::Test {
 protected:
  DataDirFixture() {
    std::string pattern = (fs::temp_directory_path() / "lumerand-state-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
      ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
    appdata_.set(root_.c_str());
  }
  ~DataDirFixture() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  const fs::path& root() const { return root_; }
  fs::path data_dir() const { return root_ / "Lumerand" / "Desktop"; }
  fs::path state_path() const { return data_dir() / "state.json"; }
  fs::path temporary_path() const { return data_dir() / "state.json.tmp"; }

 private:
  fs::path root_;
  EnvVar appdata_{"APPDATA", nullptr};
};

}  // namespace state_test
