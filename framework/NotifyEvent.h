#pragma once
// An event handler that receives the object that raised it. It is called only
// when assigned. Handlers bound from a stored layout keep their method name so
// that a writer can list them again.
//
// Copies of one event share its handler, so that SameHandler can tell
// whether two events call the same handler, as method pointers compare.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

class TObject;

class TNotifyEvent {
 public:
  TNotifyEvent() = default;
  TNotifyEvent(std::nullptr_t) {}
  template <class F>
  requires(std::is_invocable_v<F, TObject*> &&
           !std::is_same_v<std::remove_cvref_t<F>, TNotifyEvent>)
      TNotifyEvent(F&& handler, std::string name = {})
      : handler_(std::make_shared<const std::function<void(TObject*)>>(std::forward<F>(handler))),
        name_(std::move(name)) {}

  explicit operator bool() const { return handler_ != nullptr && static_cast<bool>(*handler_); }
  void operator()(TObject* sender) const { (*handler_)(sender); }
  const std::string& Name() const { return name_; }

  // True for copies of one handler, and for two handlers bound by name to
  // the same published method (a layout binds all names to its one root).
  bool SameHandler(const TNotifyEvent& other) const {
    if (!*this || !other) return false;
    return handler_ == other.handler_ || (!name_.empty() && name_ == other.name_);
  }

 private:
  std::shared_ptr<const std::function<void(TObject*)>> handler_;
  std::string name_;
};
