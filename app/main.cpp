// The process entry point: picks the platform and runs the program.

#include <memory>

#include "app/Quellon.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/recording/RecordingSystem.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  platform::HeadlessBackend backend;
  platform::RecordingSystem system;
  return RunQuellon({&backend, &system, nullptr}, std::move(args));
}
