#pragma once
// The roots of the class tree: every framework object knows its class
// description, through which stored layouts find its published properties.

class TClassInfo;

class TObject {
 public:
  virtual ~TObject() = default;
  virtual const TClassInfo& ClassType() const = 0;
  bool InheritsFrom(const TClassInfo& other) const;

  template <class T>
  bool Is() const {
    return InheritsFrom(T::StaticClass());
  }
};

class TPersistent : public TObject {};
