/*
 * Keeps controls in step with the actions they share. An action lists its links, each link points
 * back to its action, and whichever dies first removes itself from the other. A property setter
 * offers the new value to the links, then stores it, then calls Change. A TControlActionLink
 * passes a value on only while its control still matches the action's old value, so that order
 * must be kept. Action lists and their actions point at each other in the same way, and a list
 * does not delete its actions.
 */
#include "framework/Actions.h"

#include <algorithm>

#include "framework/GraphicsClasses.h"

// --- TBasicAction ---

const TClassInfo& TBasicAction::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TBasicAction>("TBasicAction", &TComponent::StaticClass()).Build();
  return info;
}

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

// A link's destructor unregisters from its action, so a link that kept its pointer would later
// call into a destroyed object.
TBasicAction::~TBasicAction() {
  BeginDestroy();
  // Links forget the action; their clients hear of it by free notification.
  for (TBasicActionLink* link : clients_) link->action_ = nullptr;
  clients_.clear();
}

void TBasicAction::SetOnExecute(TNotifyEvent handler) {
  // The links come first: TControlActionLink compares the control's OnClick with the handler still
  // stored here, and storing the new one first would make a following control look as if it had
  // its own. The handler is moved only after the loop, since each link needs it.
  for (TBasicActionLink* link : std::vector<TBasicActionLink*>(clients_)) {
    if (auto* actionLink = dynamic_cast<TActionLink*>(link)) actionLink->SetOnExecute(handler);
  }
  onExecute_ = std::move(handler);
  Change();
}

bool TBasicAction::Execute() {
  // The result says only that a handler was assigned and ran, not what it achieved. No member is
  // read after the call, because the handler may free the action.
  if (!onExecute_) return false;
  onExecute_(this);
  return true;
}

bool TBasicAction::Update() {
  if (!onUpdate_) return false;
  onUpdate_(this);
  return true;
}

void TBasicAction::RegisterChanges(TBasicActionLink* link) {
  // A link is listed at most once, so that one change reaches it once.
  if (std::find(clients_.begin(), clients_.end(), link) == clients_.end()) {
    clients_.push_back(link);
  }
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* link) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), link), clients_.end());
}

void TBasicAction::Change() {
  // A client's reaction may unlink it; walk a copy.
  for (TBasicActionLink* link : std::vector<TBasicActionLink*>(clients_)) {
    // The live list is searched before the link is touched: an earlier link's reaction may have
    // removed or destroyed this one, while the copy still holds its pointer.
    if (std::find(clients_.begin(), clients_.end(), link) != clients_.end()) link->Change();
  }
}

// --- TContainedAction ---

const TClassInfo& TContainedAction::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TContainedAction>("TContainedAction", &TBasicAction::StaticClass())
          .Property<&TContainedAction::GetCategory, &TContainedAction::SetCategory>("Category",
                                                                                    std::string())
          .Build();
  return info;
}

TContainedAction::~TContainedAction() {
  SetActionList(nullptr);
}

void TContainedAction::SetActionList(TActionList* list) {
  // An action with a list stands in that list's actions_ exactly once, and both sides change
  // together here. Giving the same list again keeps the action's position; a new list gets it at
  // the end.
  if (list == actionList_) return;
  if (actionList_ != nullptr) {
    auto& actions = actionList_->actions_;
    actions.erase(std::remove(actions.begin(), actions.end(), this), actions.end());
  }
  actionList_ = list;
  if (list != nullptr) list->actions_.push_back(this);
}

int TContainedAction::GetIndex() const {
  // Without a list the index is -1. Otherwise the search succeeds, by the rule that SetActionList
  // keeps.
  if (actionList_ == nullptr) return -1;
  const auto& actions = actionList_->actions_;
  auto found = std::find(actions.begin(), actions.end(), this);
  return static_cast<int>(found - actions.begin());
}

void TContainedAction::SetCategory(const std::string& value) {
  if (value == category_) return;
  category_ = value;
  Change();
}

void TContainedAction::SetParentComponent(TComponent* parent) {
  if (parent != nullptr && parent->Is<TActionList>()) {
    SetActionList(static_cast<TActionList*>(parent));
  }
}

// --- TCustomAction ---

namespace {

// Hands a new value to every link of the action that follows properties.
template <class F>
void ForEachActionLink(const std::vector<TBasicActionLink*>& clients, F&& apply) {
  // Walks a copy, because a control's reaction may add or remove links, which would invalidate
  // iterators into the live list.
  for (TBasicActionLink* link : std::vector<TBasicActionLink*>(clients)) {
    if (auto* actionLink = dynamic_cast<TActionLink*>(link)) apply(*actionLink);
  }
}

}  // namespace

const TClassInfo& TCustomAction::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TCustomAction>("TCustomAction", &TContainedAction::StaticClass()).Build();
  return info;
}

void TCustomAction::SetCaption(const std::string& value) {
  if (value == caption_) return;
  // When "Save" becomes "Store", a button still reading "Save" follows, and one reading "Go" keeps
  // its text. The setters below use the same order for the same reason.
  ForEachActionLink(Clients(), [&](TActionLink& link) { link.SetCaption(value); });
  caption_ = value;
  Change();
}

void TCustomAction::SetChecked(bool value) {
  if (value == checked_) return;
  ForEachActionLink(Clients(), [&](TActionLink& link) { link.SetChecked(value); });
  checked_ = value;
  // Checking one action of a group unchecks the others.
  if (value && groupIndex_ > 0 && GetActionList() != nullptr) {
    for (TContainedAction* other : GetActionList()->Actions()) {
      if (other == this || !other->Is<TCustomAction>()) continue;
      auto* action = static_cast<TCustomAction*>(other);
      // The inner call passes false, so it does not enter this branch again. With A checked in
      // group 1, checking B stores B's state, then unchecks A, whose Change runs before B's.
      // Actions in group 0 do not affect each other.
      if (action->groupIndex_ == groupIndex_) action->SetChecked(false);
    }
  }
  Change();
}

void TCustomAction::SetEnabled(bool value) {
  if (value == enabled_) return;
  ForEachActionLink(Clients(), [&](TActionLink& link) { link.SetEnabled(value); });
  enabled_ = value;
  Change();
}

void TCustomAction::SetGroupIndex(int value) {
  if (value == groupIndex_) return;
  ForEachActionLink(Clients(), [&](TActionLink& link) { link.SetGroupIndex(value); });
  groupIndex_ = value;
  Change();
}

void TCustomAction::SetHelpContext(int value) {
  if (value == helpContext_) return;
  ForEachActionLink(Clients(), [&](TActionLink& link) { link.SetHelpContext(value); });
  helpContext_ = value;
  Change();
}

void TCustomAction::SetHint(const std::string& value) {
  if (value == hint_) return;
  ForEachActionLink(Clients(), [&](TActionLink& link) { link.SetHint(value); });
  hint_ = value;
  Change();
}

void TCustomAction::SetImageIndex(int value) {
  if (value == imageIndex_) return;
  ForEachActionLink(Clients(), [&](TActionLink& link) { link.SetImageIndex(value); });
  imageIndex_ = value;
  Change();
}

void TCustomAction::SetShortCut(int value) {
  if (value == shortCut_) return;
  ForEachActionLink(Clients(), [&](TActionLink& link) { link.SetShortCut(value); });
  shortCut_ = value;
  Change();
}

void TCustomAction::SetVisible(bool value) {
  if (value == visible_) return;
  ForEachActionLink(Clients(), [&](TActionLink& link) { link.SetVisible(value); });
  visible_ = value;
  Change();
}

bool TCustomAction::Execute() {
  // An OnUpdate handler may switch enabled_, so it runs before the test. A disabled action returns
  // false without running OnExecute.
  Update();
  return enabled_ && TContainedAction::Execute();
}

// --- TAction ---

const TClassInfo& TAction::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TAction>("TAction", &TCustomAction::StaticClass())
          .Property<&TCustomAction::GetCaption, &TCustomAction::SetCaption>("Caption",
                                                                            std::string())
          .Property<&TCustomAction::GetChecked, &TCustomAction::SetChecked>("Checked", false)
          .Property<&TCustomAction::GetEnabled, &TCustomAction::SetEnabled>("Enabled", true)
          .Property<&TCustomAction::GetGroupIndex, &TCustomAction::SetGroupIndex>("GroupIndex", 0)
          .Property<&TCustomAction::GetHelpContext, &TCustomAction::SetHelpContext>("HelpContext",
                                                                                    0)
          .Property<&TCustomAction::GetHint, &TCustomAction::SetHint>("Hint", std::string())
          .Property<&TCustomAction::GetImageIndex, &TCustomAction::SetImageIndex>("ImageIndex", -1)
          .Property<&TCustomAction::GetShortCut, &TCustomAction::SetShortCut>("ShortCut", 0)
          .Property<&TCustomAction::GetVisible, &TCustomAction::SetVisible>("Visible", true)
          .Property<&TBasicAction::GetOnExecute, &TBasicAction::SetOnExecute>("OnExecute")
          .Property<&TBasicAction::GetOnUpdate, &TBasicAction::SetOnUpdate>("OnUpdate")
          .Creatable()
          .Build();
  return info;
}

// --- TActionList ---

const TClassInfo& TActionList::StaticClass() {
  static const TClassInfo info =
      ClassBuilder<TActionList>("TActionList", &TComponent::StaticClass())
          .Property<&TActionList::GetImages, &TActionList::SetImages>("Images")
          .Property<&TActionList::GetLeft, &TActionList::SetLeft>("Left", 0)
          .Property<&TActionList::GetTop, &TActionList::SetTop>("Top", 0)
          .Creatable()
          .Build();
  return info;
}

TActionList::~TActionList() {
  BeginDestroy();
  // Actions may outlive the list; with the pointer left in place, their destructors would erase
  // themselves from a destroyed vector.
  for (TContainedAction* action : actions_) action->actionList_ = nullptr;
  actions_.clear();
}

void TActionList::SetImages(TImageList* images) {
  images_ = images;
  // Asks to be told when the image list goes, so that Notification can clear images_ before it
  // dangles. A replaced image list may still notify, and the comparison there ignores it.
  if (images != nullptr) images->FreeNotification(this);
}

void TActionList::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == images_) images_ = nullptr;
  auto it = std::find(actions_.begin(), actions_.end(), component);
  if (it != actions_.end()) {
    (*it)->actionList_ = nullptr;
    actions_.erase(it);
  }
}

// --- Links ---

TBasicActionLink::~TBasicActionLink() {
  // The pointer is already null if the action was destroyed first.
  if (action_ != nullptr) action_->UnRegisterChanges(this);
}

void TBasicActionLink::SetAction(TBasicAction* action) {
  if (action == action_) return;
  // Leaves the old action before joining the new one, so a link stands in one client list at most.
  // No values are copied to the client here.
  if (action_ != nullptr) action_->UnRegisterChanges(this);
  action_ = action;
  if (action != nullptr) action->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* component) {
  if (action_ == nullptr) return false;
  // Kept in a local for the comparison after the call, as the handler may free the action, which
  // sets action_ to null, or link another one.
  TBasicAction* action = action_;
  action->SetActionComponent(component);
  bool result = action->Execute();
  // The handler may have freed the action; only a still linked one is reset.
  if (action_ == action) action->SetActionComponent(nullptr);
  return result;
}

bool TBasicActionLink::Update() {
  return action_ != nullptr && action_->Update();
}

void TBasicActionLink::Change() {
  if (OnChange) OnChange(action_);
}

TCustomAction* TActionLink::CustomAction() const {
  // An action that is not a TCustomAction yields null, and with it the property checks below fail;
  // only the OnExecute check accepts such an action.
  TBasicAction* action = GetAction();
  return action != nullptr && action->Is<TCustomAction>() ? static_cast<TCustomAction*>(action)
                                                          : nullptr;
}

bool TActionLink::IsCaptionLinked() const {
  return CustomAction() != nullptr;
}
bool TActionLink::IsCheckedLinked() const {
  return CustomAction() != nullptr;
}
bool TActionLink::IsEnabledLinked() const {
  return CustomAction() != nullptr;
}
bool TActionLink::IsGroupIndexLinked() const {
  return CustomAction() != nullptr;
}
bool TActionLink::IsHelpContextLinked() const {
  return CustomAction() != nullptr;
}
bool TActionLink::IsHintLinked() const {
  return CustomAction() != nullptr;
}
bool TActionLink::IsImageIndexLinked() const {
  return CustomAction() != nullptr;
}
bool TActionLink::IsShortCutLinked() const {
  return CustomAction() != nullptr;
}
bool TActionLink::IsVisibleLinked() const {
  return CustomAction() != nullptr;
}
bool TActionLink::IsOnExecuteLinked() const {
  return GetAction() != nullptr;
}

void TControlActionLink::AssignClient(TObject* client) {
  // The client must be set before the checks below run, as they use client_ without a null test
  // once an action is linked. A refused client leaves client_ as it was.
  if (client == nullptr || !client->Is<TControl>()) {
    throw EInvalidCast("Invalid class typecast: an action link's client must be a TControl");
  }
  client_ = static_cast<TControl*>(client);
}

bool TControlActionLink::IsCaptionLinked() const {
  // The order of the two tests matters: CustomAction() may be null, and the right side
  // dereferences it. The other checks here follow the same pattern.
  return TActionLink::IsCaptionLinked() && client_->GetCaption() == CustomAction()->GetCaption();
}

bool TControlActionLink::IsEnabledLinked() const {
  return TActionLink::IsEnabledLinked() && client_->GetEnabled() == CustomAction()->GetEnabled();
}

bool TControlActionLink::IsHelpContextLinked() const {
  return TActionLink::IsHelpContextLinked() &&
         client_->GetHelpContext() == CustomAction()->GetHelpContext();
}

bool TControlActionLink::IsHintLinked() const {
  return TActionLink::IsHintLinked() && client_->GetHint() == CustomAction()->GetHint();
}

bool TControlActionLink::IsVisibleLinked() const {
  return TActionLink::IsVisibleLinked() && client_->GetVisible() == CustomAction()->GetVisible();
}

bool TControlActionLink::IsOnExecuteLinked() const {
  // A control that was given a different OnClick counts as unlinked, and its handler is not
  // overwritten.
  return TActionLink::IsOnExecuteLinked() &&
         client_->GetOnClick().SameHandler(GetAction()->GetOnExecute());
}

void TControlActionLink::SetCaption(const std::string& value) {
  if (IsCaptionLinked()) client_->SetCaption(value);
}

void TControlActionLink::SetEnabled(bool value) {
  // A control disabled on its own while the action is enabled ignores the action's
  // SetEnabled(false). The two are then equal again, so the next SetEnabled(true) enables both.
  if (IsEnabledLinked()) client_->SetEnabled(value);
}

void TControlActionLink::SetHelpContext(int value) {
  if (IsHelpContextLinked()) client_->SetHelpContext(value);
}

void TControlActionLink::SetHint(const std::string& value) {
  if (IsHintLinked()) client_->SetHint(value);
}

void TControlActionLink::SetVisible(bool value) {
  if (IsVisibleLinked()) client_->SetVisible(value);
}

void TControlActionLink::SetOnExecute(const TNotifyEvent& value) {
  if (IsOnExecuteLinked()) client_->SetOnClick(value);
}
