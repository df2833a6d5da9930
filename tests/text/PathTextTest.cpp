#include "platform/linux/fonts/PathText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The caches name their files as std::filesystem did before them: the same
// parent, file name and joins, for the shapes of path the environment gives.
TEST(PathTextTest, ReadsPathsAsStdFilesystemDoes) {
  for (const char* path : {"/home/u/.cache/quellon/font-matches", "/home/u/", "/a", "/", "//a//b",
                           "name", "", "/a/b//"}) {
    const std::filesystem::path standard(path);
    EXPECT_EQ(platform::ParentPath(path), standard.parent_path().string()) << path;
    EXPECT_EQ(platform::FileName(path), standard.filename().string()) << path;
  }
  for (const char* directory : {"/tmp/cache", "/tmp/cache/", "/"}) {
    EXPECT_EQ(platform::JoinPath(directory, "quellon"),
              (std::filesystem::path(directory) / "quellon").string())
        << directory;
  }
}

}  // namespace
