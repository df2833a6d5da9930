#pragma once
// An event handler that receives the object that raised it. It is called only
// when assigned. Handlers bound from a stored layout keep their method name so
// that a writer can list them again.

#include <functional>
#include <string>
#include <utility>

class TObject;

class TNotifyEvent {
 public:
  TNotifyEvent() = default;
  TNotifyEvent(std::nullptr_t) {}
  template <class F>
  requires std::is_invocable_v<F, TObject*> TNotifyEvent(F&& handler, std::string name = {})
      : handler_(std::forward<F>(handler)), name_(std::move(name)) {}

  explicit operator bool() const { return static_cast<bool>(handler_); }
  void operator()(TObject* sender) const { handler_(sender); }
  const std::string& Name() const { return name_; }

 private:
  std::function<void(TObject*)> handler_;
  std::string name_;
};
