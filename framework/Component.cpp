/*
 * Keeps two kinds of relation between components: ownership, held as owner_ and components_, and
 * free notification, held as matching entries in both partners' freeNotifies_. Destruction unwinds
 * them in order: partners are told first, then owned components are deleted, and last the
 * component leaves its owner.
 */
#include "framework/Component.h"

#include <algorithm>

#include "platform/AsciiText.h"

namespace {

// Removes every occurrence and does nothing when there is none, so unlinking twice is harmless.
void Erase(std::vector<TComponent*>& list, TComponent* component) {
  list.erase(std::remove(list.begin(), list.end(), component), list.end());
}

}  // namespace

bool IsValidIdent(const std::string& name) {
  if (name.empty()) return true;
  if (!platform::IsIdentStart(name[0])) return false;
  return std::all_of(name.begin(), name.end(), platform::IsIdentChar);
}

const TClassInfo& TComponent::StaticClass() {
  static const TClassInfo info = ClassBuilder<TComponent>("TComponent", nullptr)
                                     .Property<&TComponent::GetName, &TComponent::SetName>("Name")
                                     .Property<&TComponent::GetTag, &TComponent::SetTag>("Tag", 0)
                                     .Build();
  return info;
}

TComponent::TComponent(TComponent* owner) {
  // The owner's Notification runs while only the TComponent part of the new object exists, and its
  // name is still empty.
  if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  BeginDestroy();
  // Tell everyone who asked; they drop their references to this component.
  while (!freeNotifies_.empty()) {
    TComponent* other = freeNotifies_.back();
    freeNotifies_.pop_back();
    // Both sides are unlinked before the call, so the loop shrinks whatever the partner's
    // Notification does.
    Erase(other->freeNotifies_, this);
    other->Notification(this, opRemove);
  }
  // Destroy owned components, newest first.
  while (!components_.empty()) {
    TComponent* child = components_.back();
    delete child;  // its destructor removes it from components_
  }
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

void TComponent::BeginDestroy() {
  ComponentState.Include(csDestroying);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* component : components_) {
    if (SameIdent(component->name_, name)) return component;
  }
  return nullptr;
}

void TComponent::SetName(const std::string& name) {
  // A name that matches the current one, perhaps spelt differently, is stored directly: the search
  // below would find this very component and report a duplicate.
  if (SameIdent(name, name_) && name.size() == name_.size()) {
    name_ = name;
    return;
  }
  if (!IsValidIdent(name)) throw EComponentError("'" + name + "' is not a valid component name");
  // FindComponent gives null for an empty name, so one owner can hold several unnamed components.
  if (owner_ != nullptr && owner_->FindComponent(name) != nullptr) {
    throw EComponentError("A component named " + name + " already exists");
  }
  name_ = name;
}

void TComponent::FreeNotification(TComponent* component) {
  if (component == nullptr || component == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
    freeNotifies_.push_back(component);
    // The link is mutual: after a.FreeNotification(b), whichever of the two is destroyed first
    // notifies the other.
    component->freeNotifies_.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  Erase(freeNotifies_, component);
  Erase(component->freeNotifies_, this);
}

void TComponent::Loaded() {
  ComponentState.Exclude(csLoading);
  ComponentState.Exclude(csReading);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component != nullptr) RemoveFreeNotification(component);
  for (TComponent* child : components_) {
    // The news travels down the whole ownership tree but skips the component it concerns, which
    // InsertComponent has already put in the list.
    if (child != component) child->Notification(component, operation);
  }
}

void TComponent::InsertComponent(TComponent* component) {
  components_.push_back(component);
  component->owner_ = this;
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  // An owner being destroyed skips this round, since its remaining components are about to go as
  // well.
  if (!ComponentState.Contains(csDestroying)) Notification(component, opRemove);
  Erase(components_, component);
  component->owner_ = nullptr;
}
