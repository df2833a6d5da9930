/*
 * Carries out log off, restart, shutdown, standby, hibernate and lock, asked for either in a small
 * window or by command-line switches. The class table publishes the form's fields and handlers by
 * name, and Loaded then sets focus order and keys on whatever controls the layout supplied.
 * FormCreate hands over to ParseParam, which calls the Execute handlers directly, so a switch ends
 * in the same system call as its action. Log off and lock go straight to the system interface,
 * restart and shutdown pass through ExitWindowsPrivileged, and standby and hibernate share
 * SuspendSystem with its one cached entry point.
 */
#include "app/ufrmMain.h"

#include "app/ufrmMainLayout.h"
#include "components/ComponentClasses.h"
#include "components/OrvLinkLabel.h"
#include "components/OrvStylePanel.h"
#include "framework/Actions.h"
#include "framework/Application.h"
#include "framework/GraphicsClasses.h"
#include "framework/Label.h"
#include "framework/Panel.h"
#include "framework/PlatformServices.h"
#include "framework/SpeedButton.h"
#include "framework/StandardClasses.h"
#include "framework/SysUtils.h"
#include "graphics/ScaledPicture.h"
#include "platform/WindowBackend.h"

TfrmMain* frmMain = nullptr;

const TClassInfo& TfrmMain::StaticClass() {
  // Built on the first call and kept in a function-local static, so later calls return the same
  // object.
  static const TClassInfo info =
      ClassBuilder<TfrmMain>("TfrmMain", &TForm::StaticClass())
          .PublishedField<&TfrmMain::OrvStylePanel1>("OrvStylePanel1")
          .PublishedField<&TfrmMain::PAMain>("PAMain")
          .PublishedField<&TfrmMain::ActionList1>("ActionList1")
          .PublishedField<&TfrmMain::ACLock>("ACLock")
          .PublishedField<&TfrmMain::ACLogoff>("ACLogoff")
          .PublishedField<&TfrmMain::ACRestart>("ACRestart")
          .PublishedField<&TfrmMain::ACShutdown>("ACShutdown")
          .PublishedField<&TfrmMain::ACStandby>("ACStandby")
          .PublishedField<&TfrmMain::Label1>("Label1")
          .PublishedField<&TfrmMain::ILWinIcons>("ILWinIcons")
          .PublishedField<&TfrmMain::OrvLLClose>("OrvLLClose")
          .PublishedField<&TfrmMain::SpeedButton1>("SpeedButton1")
          .PublishedField<&TfrmMain::SpeedButton2>("SpeedButton2")
          .PublishedField<&TfrmMain::SpeedButton3>("SpeedButton3")
          .PublishedField<&TfrmMain::SpeedButton4>("SpeedButton4")
          .PublishedField<&TfrmMain::SpeedButton5>("SpeedButton5")
          .PublishedField<&TfrmMain::SpeedButton6>("SpeedButton6")
          .PublishedField<&TfrmMain::ACHibernate>("ACHibernate")
          .PublishedMethod<&TfrmMain::OrvLLCloseClick>("OrvLLCloseClick")
          .PublishedMethod<&TfrmMain::ACLogoffExecute>("ACLogoffExecute")
          .PublishedMethod<&TfrmMain::ACRestartExecute>("ACRestartExecute")
          .PublishedMethod<&TfrmMain::ACShutdownExecute>("ACShutdownExecute")
          .PublishedMethod<&TfrmMain::ACStandbyExecute>("ACStandbyExecute")
          .PublishedMethod<&TfrmMain::ACLockExecute>("ACLockExecute")
          .PublishedMethod<&TfrmMain::FormCreate>("FormCreate")
          .PublishedMethod<&TfrmMain::ACHibernateExecute>("ACHibernateExecute")
          .Creatable()
          .Build();
  return info;
}

void RegisterMainWindowClasses() {
  RegisterClass(TfrmMain::StaticClass());
}

void RegisterMainWindowPictures() {
  RegisterPictureVariants(MainWindowPictureVariants());
}

TfrmMain::TfrmMain(TComponent* owner) : TForm(owner) {}

// No one may reach the window through the global once it is gone.
TfrmMain::~TfrmMain() {
  // While the main window is whole: OnDestroy may name any of its methods.
  DoDestroy();
  // The comparison keeps the global intact when it already points to another instance.
  if (frmMain == this) frmMain = nullptr;
}

std::string_view TfrmMain::CompiledLayout() const {
  return MainWindowCompiledLayout();
}

void TfrmMain::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  Application->ProcessMessages();
  // Added with |= after the inherited call has filled the parameters, so the class style set there
  // is kept.
  if (IsWindowsXPOrLater()) params.WindowClass.style |= platform::kClassStyleDropShadow;
}

void TfrmMain::Loaded() {
  TForm::Loaded();
  // The buttons' panel comes before the caption bar with the close button.
  // A layout may lack any of them.
  if (PAMain != nullptr) PAMain->SetTabOrder(0);
  if (OrvStylePanel1 != nullptr) OrvStylePanel1->SetTabOrder(1);
  struct ButtonKey {
    TSpeedButton* Button;
    const char* Key;
  };
  // In the order they stand from left to right.
  const ButtonKey keys[] = {
      {SpeedButton1, "L"}, {SpeedButton2, "O"}, {SpeedButton3, "R"},
      {SpeedButton4, "S"}, {SpeedButton6, "H"}, {SpeedButton5, "P"},
  };
  // Counts only the buttons that exist, so the order has no gaps: without SpeedButton2,
  // SpeedButton3 gets 1 instead of 2.
  int order = 0;
  for (const ButtonKey& entry : keys) {
    if (entry.Button == nullptr) continue;
    entry.Button->SetTabStop(true);
    entry.Button->SetTabOrder(order++);
    entry.Button->SetAccessibleKey(entry.Key);
  }
  // Leaves the whole method, so steps that don't concern the close button belong above this line.
  if (OrvLLClose == nullptr) return;
  OrvLLClose->SetTabStop(true);
  OrvLLClose->SetAccessibleName("Close");
  OrvLLClose->SetAccessibleKey("Escape");
}

void TfrmMain::OrvLLCloseClick(TObject*) {
  Close();
}

// Logging off needs no shutdown privilege, so this skips ExitWindowsPrivileged.
void TfrmMain::ACLogoffExecute(TObject*) {
  Platform().System->ExitWindowsEx(platform::kEwxLogoff, 0);
}

void TfrmMain::ACRestartExecute(TObject*) {
  ExitWindowsPrivileged(platform::kEwxReboot);
}

void TfrmMain::ACShutdownExecute(TObject*) {
  ExitWindowsPrivileged(platform::kEwxPowerOff);
}

void TfrmMain::ACStandbyExecute(TObject*) {
  SuspendSystem(false, false, false);
}

void TfrmMain::ACLockExecute(TObject*) {
  Platform().System->LockWorkStation();
}

void TfrmMain::ACHibernateExecute(TObject*) {
  SuspendSystem(true, false, false);
}

void TfrmMain::FormCreate(TObject*) {
  ParseParam();
}

void TfrmMain::ParseParam() {
  struct Switch {
    const char* Name;
    // The handlers leave their sender unnamed and unused, which is why ParseParam can pass null.
    void (TfrmMain::*Handler)(TObject*);
  };
  static constexpr Switch kSwitches[] = {
      {"/LOGOFF", &TfrmMain::ACLogoffExecute},     {"/RESTART", &TfrmMain::ACRestartExecute},
      {"/SHUTDOWN", &TfrmMain::ACShutdownExecute}, {"/LOCK", &TfrmMain::ACLockExecute},
      {"/STANDBY", &TfrmMain::ACStandbyExecute},   {"/HIBERNATE", &TfrmMain::ACHibernateExecute},
  };
  int count = ParamCount();
  // Argument 0 is the program itself. With `/lock /foo`, the first is upper-cased to /LOCK and
  // runs its handler, the second matches nothing and is passed over without a message.
  for (int i = 1; i <= count; ++i) {
    std::string argument = AnsiUpperCase(ParamStr(i));
    for (const Switch& entry : kSwitches) {
      if (argument == entry.Name) {
        (this->*entry.Handler)(nullptr);
        // Ends only the table search. Later arguments are still handled, and a repeated switch
        // runs again.
        break;
      }
    }
  }
  Application->ProcessMessages();
  // Tests the number of arguments, not of matches, so a lone unknown switch also ends the program
  // without showing the window.
  if (count == 0) {
    SetVisible(true);
  } else {
    Application->Terminate();
  }
}

namespace {

platform::ISystemApi& System() {
  return *Platform().System;
}

// Belongs to the system it was looked up in, so it must be cleared when tests put another one in
// place.
platform::FARPROC gSuspendEntry = nullptr;

}  // namespace

bool IsWindowsXPOrLater() {
  if (Win32Platform != platform::kVerPlatformWin32NT) return false;
  // Version 5.0 fails, while 5.1 and 5.2 pass the first test. Version 6.0 has minor number 0 and
  // passes only through the second.
  return (Win32MajorVersion >= 5 && Win32MinorVersion >= 1) || Win32MajorVersion > 5;
}

platform::FARPROC GetProcFromModule(const std::string& moduleName, const std::string& exportName) {
  platform::HMODULE module = System().GetModuleHandleA(moduleName.c_str());
  // GetModuleHandleA finds only modules already in the process, so loading is the fallback.
  if (module == nullptr) module = System().LoadLibraryA(moduleName.c_str());
  if (module == nullptr) return nullptr;
  return System().GetProcAddress(module, exportName.c_str());
}

bool SuspendSystem(bool hibernate, bool force, bool disableWakeEvent) {
  if (gSuspendEntry == nullptr)
    gSuspendEntry = GetProcFromModule("POWRPROF.dll", "SetSuspendState");
  // False covers both a missing entry point and, below, a refused request; callers can't tell them
  // apart.
  if (gSuspendEntry == nullptr) return false;
  return System().SetSuspendState(gSuspendEntry, hibernate, force, disableWakeEvent) != 0;
}

bool ExitWindowsPrivileged(std::uint32_t flags) {
  // Other Windows families have no token privileges and go straight to ExitWindowsEx.
  if (Win32Platform == platform::kVerPlatformWin32NT) {
    platform::HANDLE token = nullptr;
    // Adjusting needs the first right; the query right is needed because the previous state is
    // asked for as well.
    if (System().OpenProcessToken(System().GetCurrentProcess(),
                                  platform::kTokenAdjustPrivileges | platform::kTokenQuery,
                                  &token) != 0) {
      platform::TOKEN_PRIVILEGES privileges{};
      platform::TOKEN_PRIVILEGES previous{};
      // A null system name means the local machine. The identifier is written straight into the
      // structure passed on below.
      platform::BOOL found = System().LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege",
                                                            &privileges.Privileges[0].Luid);
      privileges.PrivilegeCount = 1;
      privileges.Privileges[0].Attributes = platform::kSePrivilegeEnabled;
      platform::DWORD returnLength = 0;
      // Without a found identifier the entry would still hold zeros, so the adjustment is skipped.
      if (found != 0) {
        System().AdjustTokenPrivileges(token, platform::FALSE_, &privileges,
                                       sizeof(platform::TOKEN_PRIVILEGES), &previous,
                                       &returnLength);
      }
    }
  }
  // Success means that the request was accepted, not that the session has ended, since
  // ExitWindowsEx returns before the shutdown completes.
  return System().ExitWindowsEx(flags, 0) != 0;
}

void ForgetSuspendEntryForTesting() {
  gSuspendEntry = nullptr;
}
