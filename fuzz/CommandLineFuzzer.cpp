// A whole Windows command line as the Windows program gets it: split by the
// framework's rule, then handed to the main window's ParseParam, which
// performs the switches among the arguments (on the recording system).
// Arguments without quotes or blanks lost come back whole when quoted and
// split again, and no argument makes more than one request.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ufrmMain.h"
#include "app/ufrmMainLayout.h"
#include "framework/CommandLine.h"
#include "framework/LayoutReader.h"
#include "framework/SysUtils.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzPlatform.h"

namespace {

TfrmMain& MainWindow() {
  static TfrmMain* form = [] {
    std::unique_ptr<TComponent> root(CreateComponentFromLayout(MainWindowLayout(), nullptr));
    auto* main = dynamic_cast<TfrmMain*>(root.get());
    FuzzCheck(main != nullptr, "the main window's layout makes no main window");
    root.release();
    return main;
  }();
  return *form;
}

std::size_t Requests(const platform::RecordingSystem& system) {
  std::size_t requests = 0;
  for (const auto& call : system.Calls()) {
    if (call.Name == "LockWorkStation" || call.Name == "ExitWindowsEx" ||
        call.Name == "SetSuspendState") {
      ++requests;
    }
  }
  return requests;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzPlatform& platform = StartFuzzPlatform();
  TfrmMain& form = MainWindow();
  std::string_view line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args = SplitCommandLine(line);

  bool quotable = true;
  std::string quoted;
  for (const std::string& arg : args) {
    quotable = quotable && !arg.empty() && arg.find('\0') == std::string::npos;
    quoted += "\"" + arg + "\" ";
  }
  if (quotable) {
    FuzzCheck(SplitCommandLine(quoted) == args, "quoted arguments split differently");
  }

  // As the Windows entry point does when the system gives no line at all.
  if (args.empty()) args.emplace_back("Quellon.exe");
  const std::size_t arguments = args.size() - 1;
  SetCommandLineArgs(std::move(args));
  platform.System.ClearCalls();
  form.ParseParam();
  FuzzCheck(Requests(platform.System) <= arguments, "more requests than arguments");
  return 0;
}

#if defined(QUELLON_LIBFUZZER)
#include <algorithm>
#include <cstring>
#include <random>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// Half of the mutations put quotes, backslashes, separators at the ends of
// their range, NULs or switches at the start, the end or anywhere in the
// line, or quote a stretch of it.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  static const std::string_view kTokens[] = {
      "\"",          "\"\"",
      "\"\"\"",      "\\",
      "\\\\",        "\\\"",
      "\\\\\"",      " ",
      "\t",          std::string_view("\0", 1),
      "\x01",        "\x1f",
      "\x20",        "\x21",
      "\x7f",        "\xff",
      "/LOCK",       "/lock",
      "\"/LOCK\"",   "/LO\"CK\"",
      "/HIBERNATE",  "/SHUTDOWN",
      "/STANDBY",    "/RESTART",
      "/LOGOFF",     "/\xe9tat",
      "Quellon.exe", "\"C:\\Program Files\\Quellon\\Quellon.exe\"",
  };
  std::minstd_rand random(seed);
  if (random() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  std::string line(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  switch (random() % 3) {
    case 0:
      at = 0;
      break;
    case 1:
      at = line.size();
      break;
    default:
      at = line.empty() ? 0 : random() % (line.size() + 1);
      break;
  }
  if (random() % 4 == 0 && !line.empty()) {
    std::size_t end = at + random() % (line.size() - std::min(at, line.size()) + 1);
    line.insert(std::min(end, line.size()), "\"");
    line.insert(at, "\"");
  } else {
    line.insert(at, kTokens[random() % std::size(kTokens)]);
  }
  if (line.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, line.data(), line.size());
  return line.size();
}
#endif
