#pragma once
// Actions: named commands with a caption, hint, picture and enabled state,
// kept in an action list, and the links through which controls follow them.
//
// An action tells its links of every change: a property setter first hands
// the new value to each link (which passes it on to its client while the
// client still shows the action's old value), then stores it and signals a
// change, on which each link's OnChange runs (the client's ActionChange).
// An action that goes away detaches its links first.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Component.h"
#include "framework/Control.h"
#include "framework/NotifyEvent.h"

class TBasicActionLink;
class TActionList;
class TImageList;

// A checked conversion of an object to a class it is not.
class EInvalidCast : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TBasicAction : public TComponent {
 public:
  explicit TBasicAction(TComponent* owner);
  ~TBasicAction() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TNotifyEvent GetOnExecute() const { return onExecute_; }
  void SetOnExecute(TNotifyEvent handler);
  TNotifyEvent GetOnUpdate() const { return onUpdate_; }
  void SetOnUpdate(TNotifyEvent handler) { onUpdate_ = std::move(handler); }

  // Runs OnExecute; true when it was assigned.
  virtual bool Execute();
  // Runs OnUpdate; true when it was assigned.
  virtual bool Update();
  // The component that executes the action, while it does.
  TComponent* ActionComponent() const { return actionComponent_; }
  void SetActionComponent(TComponent* component) { actionComponent_ = component; }

  void RegisterChanges(TBasicActionLink* link);
  void UnRegisterChanges(TBasicActionLink* link);

 protected:
  // Signals a change to every link.
  void Change();
  const std::vector<TBasicActionLink*>& Clients() const { return clients_; }

 private:
  std::vector<TBasicActionLink*> clients_;
  TNotifyEvent onExecute_;
  TNotifyEvent onUpdate_;
  TComponent* actionComponent_ = nullptr;
};

// An action that lies in an action list.
class TContainedAction : public TBasicAction {
 public:
  explicit TContainedAction(TComponent* owner) : TBasicAction(owner) {}
  ~TContainedAction() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TActionList* GetActionList() const { return actionList_; }
  void SetActionList(TActionList* list);
  // The action's place in its list, -1 without one.
  int GetIndex() const;
  const std::string& GetCategory() const { return category_; }
  void SetCategory(const std::string& value);

  // In a stored layout an action lies inside its list.
  void SetParentComponent(TComponent* parent) override;

 private:
  friend class TActionList;
  TActionList* actionList_ = nullptr;
  std::string category_;
};

class TCustomAction : public TContainedAction {
 public:
  explicit TCustomAction(TComponent* owner) : TContainedAction(owner) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  const std::string& GetCaption() const { return caption_; }
  void SetCaption(const std::string& value);
  bool GetChecked() const { return checked_; }
  void SetChecked(bool value);
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool value);
  int GetGroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int value);
  int GetHelpContext() const { return helpContext_; }
  void SetHelpContext(int value);
  const std::string& GetHint() const { return hint_; }
  void SetHint(const std::string& value);
  int GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  int GetShortCut() const { return shortCut_; }
  void SetShortCut(int value);
  bool GetVisible() const { return visible_; }
  void SetVisible(bool value);

  // Updates, then runs OnExecute when the action is enabled.
  bool Execute() override;

 private:
  std::string caption_;
  bool checked_ = false;
  bool enabled_ = true;
  int groupIndex_ = 0;
  int helpContext_ = 0;
  std::string hint_;
  int imageIndex_ = -1;
  int shortCut_ = 0;
  bool visible_ = true;
};

// The action a stored layout creates, with every property published.
class TAction : public TCustomAction {
 public:
  explicit TAction(TComponent* owner) : TCustomAction(owner) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
};

class TActionList : public TComponent {
 public:
  explicit TActionList(TComponent* owner) : TComponent(owner) {}
  ~TActionList() override;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  const std::vector<TContainedAction*>& Actions() const { return actions_; }
  int ActionCount() const { return static_cast<int>(actions_.size()); }

  TImageList* GetImages() const { return images_; }
  void SetImages(TImageList* images);

  // Where the designer showed the list; no effect at run time.
  int GetLeft() const { return designLeft_; }
  void SetLeft(int value) { designLeft_ = value; }
  int GetTop() const { return designTop_; }
  void SetTop(int value) { designTop_ = value; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TContainedAction;
  std::vector<TContainedAction*> actions_;
  TImageList* images_ = nullptr;
  int designLeft_ = 0;
  int designTop_ = 0;
};

// The link between a client and an action.
class TBasicActionLink {
 public:
  TBasicActionLink() = default;
  virtual ~TBasicActionLink();
  TBasicActionLink(const TBasicActionLink&) = delete;
  TBasicActionLink& operator=(const TBasicActionLink&) = delete;

  TBasicAction* GetAction() const { return action_; }
  virtual void SetAction(TBasicAction* action);
  // Makes `client` the object this link serves.
  virtual void AssignClient(TObject* /*client*/) {}

  // Executes the action on behalf of `component`.
  virtual bool Execute(TComponent* component = nullptr);
  virtual bool Update();

  // Runs when the action signals a change, with the action as sender.
  TNotifyEvent OnChange;

 protected:
  friend class TBasicAction;
  virtual void Change();

 private:
  TBasicAction* action_ = nullptr;
};

// A link that follows the properties of a TCustomAction.
class TActionLink : public TBasicActionLink {
 public:
  virtual bool IsCaptionLinked() const;
  virtual bool IsCheckedLinked() const;
  virtual bool IsEnabledLinked() const;
  virtual bool IsGroupIndexLinked() const;
  virtual bool IsHelpContextLinked() const;
  virtual bool IsHintLinked() const;
  virtual bool IsImageIndexLinked() const;
  virtual bool IsShortCutLinked() const;
  virtual bool IsVisibleLinked() const;
  virtual bool IsOnExecuteLinked() const;

  // A new value of the action, before the action stores it.
  virtual void SetCaption(const std::string& /*value*/) {}
  virtual void SetChecked(bool /*value*/) {}
  virtual void SetEnabled(bool /*value*/) {}
  virtual void SetGroupIndex(int /*value*/) {}
  virtual void SetHelpContext(int /*value*/) {}
  virtual void SetHint(const std::string& /*value*/) {}
  virtual void SetImageIndex(int /*value*/) {}
  virtual void SetShortCut(int /*value*/) {}
  virtual void SetVisible(bool /*value*/) {}
  virtual void SetOnExecute(const TNotifyEvent& /*value*/) {}

 protected:
  // The action as a TCustomAction, or null.
  TCustomAction* CustomAction() const;
};

// A link whose client is a control: the control's caption, enabled state,
// hint, visibility, help context and click follow the action while they
// still show the action's value.
class TControlActionLink : public TActionLink {
 public:
  // Throws EInvalidCast when `client` is not a control.
  void AssignClient(TObject* client) override;
  TControl* Client() const { return client_; }

  bool IsCaptionLinked() const override;
  bool IsEnabledLinked() const override;
  bool IsHelpContextLinked() const override;
  bool IsHintLinked() const override;
  bool IsVisibleLinked() const override;
  bool IsOnExecuteLinked() const override;
  void SetCaption(const std::string& value) override;
  void SetEnabled(bool value) override;
  void SetHelpContext(int value) override;
  void SetHint(const std::string& value) override;
  void SetVisible(bool value) override;
  void SetOnExecute(const TNotifyEvent& value) override;

 protected:
  TControl* client_ = nullptr;
};

// The TControlActionLinkClass of the link class `Link`.
template <class Link>
std::unique_ptr<TControlActionLink> CreateActionLink(TControl* client) {
  auto link = std::make_unique<Link>();
  link->AssignClient(client);
  return link;
}
