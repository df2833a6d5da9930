// The system requests against the real system, as far as that is safe: the
// version (which the manifest decides), the look-ups, the token steps on the
// test's own token and the calls through a looked-up entry. Nothing here
// locks, logs off, shuts down or suspends.

#include "platform/win32/Win32System.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using platform::Win32System;

TEST(Win32SystemTest, TheManifestLetsTheSystemReportItsOwnVersion) {
  Win32System system;
  platform::OsVersionInfo info;
  ASSERT_NE(system.GetVersionExA(&info), 0);
  EXPECT_EQ(info.dwPlatformId, platform::kVerPlatformWin32NT);
  // Without the manifest's supportedOS entries Windows 8.1 and later say 6.2.
  EXPECT_EQ(info.dwMajorVersion, 10u);
  EXPECT_EQ(info.dwMinorVersion, 0u);
  EXPECT_GT(info.dwBuildNumber, 0u);
}

TEST(Win32SystemTest, ANullVersionRecordFailsWithoutACrash) {
  Win32System system;
  EXPECT_EQ(system.GetVersionExA(nullptr), 0);
}

TEST(Win32SystemTest, ModulesAndExportsAreLookedUpAsTheSystemHasThem) {
  Win32System system;
  EXPECT_NE(system.GetModuleHandleA("KERNEL32.dll"), nullptr);
  EXPECT_EQ(system.LoadLibraryA("no-such-library-here.dll"), nullptr);

  platform::HMODULE power = system.LoadLibraryA("POWRPROF.dll");
  ASSERT_NE(power, nullptr);
  // Once loaded, the module is found without loading it again.
  EXPECT_EQ(system.GetModuleHandleA("POWRPROF.dll"), power);
  EXPECT_NE(system.GetProcAddress(power, "SetSuspendState"), nullptr);
  EXPECT_EQ(system.GetProcAddress(power, "NoSuchExport"), nullptr);
}

// Stands in for SetSuspendState: what the call through the entry delivers.
std::vector<int> gSuspendArguments;
BOOLEAN WINAPI RecordSuspend(BOOLEAN hibernate, BOOLEAN force, BOOLEAN disableWake) {
  gSuspendArguments = {hibernate, force, disableWake};
  return hibernate ? TRUE : FALSE;
}

TEST(Win32SystemTest, TheSuspendEntryIsCalledWithItsArgumentsInOrder) {
  Win32System system;
  auto entry = reinterpret_cast<platform::FARPROC>(&RecordSuspend);
  EXPECT_NE(system.SetSuspendState(entry, 1, 0, 0), 0);
  EXPECT_EQ(gSuspendArguments, (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(system.SetSuspendState(entry, 0, 1, 1), 0);
  EXPECT_EQ(gSuspendArguments, (std::vector<int>{0, 1, 1}));
  // No entry: nothing is called.
  gSuspendArguments.clear();
  EXPECT_EQ(system.SetSuspendState(nullptr, 1, 0, 0), 0);
  EXPECT_TRUE(gSuspendArguments.empty());
}

TEST(Win32SystemTest, TheShutdownPrivilegeIsEnabledOnTheProcessToken) {
  Win32System system;
  platform::HANDLE token = nullptr;
  ASSERT_NE(
      system.OpenProcessToken(system.GetCurrentProcess(),
                              platform::kTokenAdjustPrivileges | platform::kTokenQuery, &token),
      0);
  ASSERT_NE(token, nullptr);

  platform::TOKEN_PRIVILEGES privileges{};
  ASSERT_NE(
      system.LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid),
      0);
  // SE_SHUTDOWN_PRIVILEGE is the locally unique identifier 19.
  EXPECT_EQ(privileges.Privileges[0].Luid.LowPart, 19u);
  EXPECT_EQ(privileges.Privileges[0].Luid.HighPart, 0);
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = platform::kSePrivilegeEnabled;

  platform::TOKEN_PRIVILEGES previous{};
  platform::DWORD returnLength = 0;
  EXPECT_NE(
      system.AdjustTokenPrivileges(token, platform::FALSE_, &privileges,
                                   sizeof(platform::TOKEN_PRIVILEGES), &previous, &returnLength),
      0);
  // The previous state came back through the 16-byte record.
  EXPECT_EQ(returnLength, sizeof(platform::TOKEN_PRIVILEGES));
  EXPECT_EQ(previous.PrivilegeCount, 1u);
  EXPECT_EQ(previous.Privileges[0].Luid.LowPart, 19u);

  // The system now holds it enabled.
  TOKEN_PRIVILEGES now{};
  DWORD length = 0;
  privileges.Privileges[0].Attributes = platform::kSePrivilegeEnabled;
  ASSERT_NE(
      ::AdjustTokenPrivileges(token, FALSE, reinterpret_cast<::TOKEN_PRIVILEGES*>(&privileges),
                              sizeof(now), &now, &length),
      0);
  EXPECT_EQ(now.Privileges[0].Attributes & SE_PRIVILEGE_ENABLED,
            static_cast<DWORD>(SE_PRIVILEGE_ENABLED));
  CloseHandle(token);
}

TEST(Win32SystemTest, AnUnknownPrivilegeIsNotFound) {
  Win32System system;
  platform::LUID luid;
  EXPECT_EQ(system.LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &luid), 0);
}

TEST(Win32SystemTest, TheShellGetsTheOwnerWindowTheBackendNames) {
  std::vector<platform::WindowId> asked;
  Win32System system([&](platform::WindowId window) -> void* {
    asked.push_back(window);
    return nullptr;
  });
  // A file that is not there: the shell says so (2, file not found) and
  // opens nothing.
  auto result = reinterpret_cast<INT_PTR>(system.ShellExecuteA(
      7, "open", "Z:\\no\\such\\quellon-file.txt", "", "", platform::kSwShowNormal));
  EXPECT_LE(result, 32);
  EXPECT_EQ(asked, std::vector<platform::WindowId>{7});

  // No window: no look-up.
  asked.clear();
  system.ShellExecuteA(0, "open", "Z:\\no\\such\\quellon-file.txt", "", "", 1);
  EXPECT_TRUE(asked.empty());
}

}  // namespace
