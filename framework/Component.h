#pragma once
// Components: ownership, names, state flags and free notification.
//
// An owner destroys the components it owns, newest first. A component that
// asked for free notification of another (FreeNotification) is told through
// Notification(opRemove) before that other one goes away, so references
// between components that do not own each other never dangle.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/TypeInfo.h"
#include "graphics/Set.h"

enum TComponentStateItem : std::uint8_t {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
};
using TComponentState = TSet<TComponentStateItem>;

enum TOperation : std::uint8_t { opInsert, opRemove };

class EComponentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True for a name a component may carry: empty, or a letter or underscore
// followed by letters, digits and underscores.
bool IsValidIdent(const std::string& name);

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return components_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* FindComponent(const std::string& name) const;

  const std::string& GetName() const { return name_; }
  // Throws EComponentError for an invalid or, within the owner, duplicate name.
  virtual void SetName(const std::string& name);
  int GetTag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  TComponentState ComponentState;

  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // The enclosing object of a stored layout: the parent control of a
  // control, the action list of an action.
  virtual void SetParentComponent(TComponent* /*parent*/) {}

  // Called once a stored layout has been read and references resolved.
  virtual void Loaded();

 protected:
  // Another component is being inserted into or removed from this one's
  // ownership, or one this component asked about is going away.
  virtual void Notification(TComponent* component, TOperation operation);

  // Run by the most derived destructor's first step: marks the component as
  // being destroyed so that notifications skip work on it.
  void BeginDestroy();

 private:
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  std::string name_;
  int tag_ = 0;
};
