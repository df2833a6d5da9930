#include "tests/windows/e2e/RelayTrace.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace e2e {

namespace {

// "0024:Call user32.ExitWindowsEx(00000002,00000000) ret=140092ebd"
struct TracedCall {
  std::string Thread;
  std::string Call;  // without the library
  unsigned long long ReturnAddress = 0;
};

bool ParseCall(const std::string& line, TracedCall& call) {
  const std::size_t colon = line.find(":Call ");
  if (colon == std::string::npos) return false;
  const std::size_t start = colon + 6;
  const std::size_t open = line.find('(', start);
  const std::size_t close = line.rfind(") ret=");
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  const std::size_t dot = line.rfind('.', open);
  if (dot == std::string::npos || dot < start) return false;
  call.Thread = line.substr(0, colon);
  call.Call = line.substr(dot + 1, close + 1 - (dot + 1));
  call.ReturnAddress = std::strtoull(line.c_str() + close + 6, nullptr, 16);
  return true;
}

}  // namespace

std::vector<std::string> RelayedCalls(const std::string& traceText) {
  std::vector<std::string> calls;
  std::string guiThread;
  // The program's image: it is far smaller than 16 MiB, and the system's
  // libraries lie elsewhere, so a call returning into the same 16 MiB as
  // the version query came from the program itself.
  unsigned long long image = 0;
  std::istringstream lines(traceText);
  std::string line;
  while (std::getline(lines, line)) {
    TracedCall call;
    if (!ParseCall(line, call)) continue;
    if (guiThread.empty()) {
      if (call.Call.rfind("GetVersionExA(", 0) == 0) {
        guiThread = call.Thread;
        image = call.ReturnAddress >> 24;
      }
      continue;
    }
    if (call.Thread == guiThread && call.ReturnAddress >> 24 == image) calls.push_back(call.Call);
  }
  return calls;
}

std::vector<std::string> RelayedCallsInFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return RelayedCalls(text.str());
}

}  // namespace e2e
