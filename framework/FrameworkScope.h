#pragma once
// The framework's units brought up for a scope and taken down at its end, in
// the order the program needs: the platform services, the system's version
// numbers, the command-line arguments, then the Application and Screen
// objects. The end reverses it: Application (and with it every form it
// owns), Screen, then the services that were installed before.
//
// The program, the previewer and the tests all start the framework through
// this one class, so that none of them runs on a different order.

#include <string>
#include <vector>

#include "framework/PlatformServices.h"

class TFrameworkScope {
 public:
  // `args` are the program's arguments, argument 0 being the program itself.
  explicit TFrameworkScope(const PlatformServices& services, std::vector<std::string> args = {});
  ~TFrameworkScope();
  TFrameworkScope(const TFrameworkScope&) = delete;
  TFrameworkScope& operator=(const TFrameworkScope&) = delete;

 private:
  ScopedPlatform platform_;
};
