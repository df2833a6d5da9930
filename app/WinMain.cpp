// The process entry point on Windows: the command line comes whole from the
// system and is split by the framework's Windows rule, so quoting behaves as
// it does for every Windows program. DLLs named alone come from the system's
// folder only, from the first one loaded on.

#include "app/Quellon.h"
#include "framework/CommandLine.h"
#include "platform/NativePlatform.h"
#include "platform/win32/DllSearchOrder.h"
#include "platform/win32/ProcessCommandLine.h"

int main() {
  platform::SearchDllsInSystemFolderOnly();
  std::vector<std::string> args = SplitCommandLine(platform::ProcessCommandLine());
  if (args.empty()) args.emplace_back("Quellon.exe");
  const auto requests =
      args.size() > 1 ? platform::SystemRequests::Expected : platform::SystemRequests::OnDemand;
  std::unique_ptr<platform::NativePlatform> native = platform::CreateNativePlatform(true, requests);
  return RunQuellon({native->Backend(), native->System(), native->Text()}, std::move(args));
}
