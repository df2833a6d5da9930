/*
 * Runs the previewer as a child process and returns the PNG it wrote as pixels. The exit status
 * decides between reading that file and returning an empty buffer with the reason.
 */
#include "tests/e2e/PreviewPicture.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "tests/e2e/ChildProcess.h"
#include "tests/e2e/PngPicture.h"

namespace e2e {

TPixelBuffer PreviewPicture(const std::string& previewer, const std::string& layout,
                            const std::string& factor, const std::filesystem::path& directory,
                            std::chrono::milliseconds patience, std::string* error,
                            const std::string& focus) {
  // One file a factor and focus: a test may hold several previews at once.
  std::string name = factor.empty() ? "preview" : "preview-" + factor;
  // Factor "2" with focus "ok" gives preview-2-ok.png and preview-2-ok-stderr.txt.
  if (!focus.empty()) name += "-" + focus;
  const std::string path = (directory / (name + ".png")).string();
  ChildProcess::Options preview;
  preview.Argv = {previewer};
  if (!factor.empty()) preview.Argv.insert(preview.Argv.end(), {"--scale", factor});
  if (!focus.empty()) preview.Argv.insert(preview.Argv.end(), {"--focus", focus});
  preview.Argv.insert(preview.Argv.end(), {layout, path});
  preview.ErrorPath = (directory / (name + "-stderr.txt")).string();
  preview.Environment = {{"XDG_CACHE_HOME", (directory / "cache").string()}};
  std::string failure;
  const std::optional<int> status = RunToEnd(preview, patience, &failure);
  // A PNG that cannot be read after a status of 0 throws from ReadPngPicture; it does not reach
  // `error`.
  if (status && *status == 0) return ReadPngPicture(path);
  if (error != nullptr) {
    std::ostringstream said;
    said << "quellon-preview failed: " << failure;
    if (!status) said << " (it did not end)";
    // This stays the last insertion: an empty or missing file inserts nothing and sets the
    // stream's fail bit, after which further text would be lost.
    said << std::ifstream(preview.ErrorPath).rdbuf();
    *error = said.str();
  }
  return TPixelBuffer();
}

}  // namespace e2e
