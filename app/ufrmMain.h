#pragma once
// The main window: a borderless 228 × 69 form with a caption bar and six
// buttons, one per power operation, and the routines the operations rest on.
//
// Keys: the six buttons in their visual order, then the close button, are
// the focus order; one letter per button presses it (L, O, R, S, H, P) and
// Esc presses the close button. The names and keys are what assistive
// technology reads.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/Form.h"
#include "platform/SystemApi.h"

class TOrvStylePanel;
class TPanel;
class TActionList;
class TAction;
class TLabel;
class TImageList;
class TOrvLinkLabel;
class TSpeedButton;

class TfrmMain : public TForm {
 public:
  explicit TfrmMain(TComponent* owner);
  ~TfrmMain() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
  // Only the compiled form: the text (MainWindowLayout) is for the tests
  // and the previewer, and stays out of the program.
  std::string_view CompiledLayout() const override;

  // Components, in their declared order; the stored layout creates them.
  TOrvStylePanel* OrvStylePanel1 = nullptr;
  TPanel* PAMain = nullptr;
  TActionList* ActionList1 = nullptr;
  TAction* ACLock = nullptr;
  TAction* ACLogoff = nullptr;
  TAction* ACRestart = nullptr;
  TAction* ACShutdown = nullptr;
  TAction* ACStandby = nullptr;
  TLabel* Label1 = nullptr;
  TImageList* ILWinIcons = nullptr;
  TOrvLinkLabel* OrvLLClose = nullptr;
  TSpeedButton* SpeedButton1 = nullptr;
  TSpeedButton* SpeedButton2 = nullptr;
  TSpeedButton* SpeedButton3 = nullptr;
  TSpeedButton* SpeedButton4 = nullptr;
  TSpeedButton* SpeedButton5 = nullptr;
  TSpeedButton* SpeedButton6 = nullptr;
  TAction* ACHibernate = nullptr;

  // Handlers, in their declared order.
  void OrvLLCloseClick(TObject* sender);
  void ACLogoffExecute(TObject* sender);
  void ACRestartExecute(TObject* sender);
  void ACShutdownExecute(TObject* sender);
  void ACStandbyExecute(TObject* sender);
  void ACLockExecute(TObject* sender);
  void FormCreate(TObject* sender);
  // Performs the command-line switches in argument order, then shows the
  // window (no arguments) or asks the application to end (any argument).
  void ParseParam();
  void ACHibernateExecute(TObject* sender);

 protected:
  void CreateParams(TCreateParams& params) override;
  // Gives the controls their focus order, keys and names once loaded.
  void Loaded() override;
};

// The main window while it lives: the application creates it and, going
// down, takes it down.
extern TfrmMain* frmMain;

// An NT-family system of version 5.1 or later.
bool IsWindowsXPOrLater();

// The entry point of `exportName` in `moduleName`, loading the module when
// it is not loaded yet; null when either is missing. A module loaded here
// stays loaded.
platform::FARPROC GetProcFromModule(const std::string& moduleName, const std::string& exportName);

// Standby or hibernate through the power library's SetSuspendState, looked
// up on first use and cached; a failed look-up is repeated next time.
bool SuspendSystem(bool hibernate, bool force, bool disableWakeEvent);

// Enables the shutdown privilege on the NT family, then asks the system to
// end the session with `flags`. ExitWindowsEx runs whatever the privilege
// step gave.
bool ExitWindowsPrivileged(std::uint32_t flags);

// Forgets the cached SetSuspendState entry, for tests that swap systems.
void ForgetSuspendEntryForTesting();

// Registers the classes the main window's layout names.
void RegisterMainWindowClasses();
// Makes the main window's pictures at other scales known (read only when a
// form is drawn at another scale than 100 %).
void RegisterMainWindowPictures();
