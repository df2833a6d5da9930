#pragma once
// TOrvLinkLabel: a hyperlink label. It shows a picture from an image list
// beside (or above) its caption, takes on a hot look while the pointer is
// over it (colour, optional underline, hot picture, optional frame), shows a
// pressed picture while a mouse button is held on it, marks itself selected
// among the link labels of its owner, follows an action, and opens its URL
// through the shell when clicked with VisitLink set.
//
// The caption mirrors into the URL while the two are equal; writing a URL
// that is empty or one blank clears VisitLink. ColorHot holds an RGB value:
// a system colour is resolved when it is written.

#include <cstdint>
#include <string>

#include "framework/CustomLabel.h"
#include "framework/GraphicsClasses.h"
#include "platform/SystemApi.h"

using TImageIndex = int;

class TOrvLinkLabel : public TCustomLabel {
 public:
  explicit TOrvLinkLabel(TComponent* owner);
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // Focused, Enter and Space follow the link at once, as a click does (a
  // repeating key does not again); focus cues frame it with dots.
  bool KeyDown(const TKeyEvent& key) override;
  platform::AccessibleRole AccessibleRole() const override {
    return platform::AccessibleRole::Link;
  }

  // Published properties, in their stored order.
  TColor GetColorHot() const { return colorHot_; }
  void SetColorHot(TColor value);
  TColor GetColorVisited() const { return colorVisited_; }
  void SetColorVisited(TColor value) { colorVisited_ = value; }
  TColor GetColorFrame() const { return colorFrame_; }
  void SetColorFrame(TColor value) { colorFrame_ = value; }
  TColor GetColorFrameHot() const { return colorFrameHot_; }
  void SetColorFrameHot(TColor value) { colorFrameHot_ = value; }
  TColor GetColorFrameSelected() const { return colorFrameSelected_; }
  void SetColorFrameSelected(TColor value) { colorFrameSelected_ = value; }
  bool GetUnderlineHot() const { return underlineHot_; }
  void SetUnderlineHot(bool value);
  TImageIndex GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(TImageIndex value) { ChangeSizeSetting(imageIndex_, value); }
  TImageIndex GetImageIndexHot() const { return imageIndexHot_; }
  void SetImageIndexHot(TImageIndex value) { ChangeSizeSetting(imageIndexHot_, value); }
  TImageIndex GetImageIndexPressed() const { return imageIndexPressed_; }
  void SetImageIndexPressed(TImageIndex value) { ChangeSizeSetting(imageIndexPressed_, value); }
  TImageIndex GetImageIndexDisabled() const { return imageIndexDisabled_; }
  void SetImageIndexDisabled(TImageIndex value) { ChangeSizeSetting(imageIndexDisabled_, value); }
  bool GetImageTop() const { return imageTop_; }
  void SetImageTop(bool value) { imageTop_ = value; }
  bool GetVisitLink() const { return visitLink_; }
  void SetVisitLink(bool value) { visitLink_ = value; }
  TImageList* GetImageList() const { return imageList_; }
  void SetImageList(TImageList* value);
  int GetImageTextSpace() const { return imageTextSpace_; }
  void SetImageTextSpace(int value) { ChangeSizeSetting(imageTextSpace_, value); }
  int GetImageBoarderSpace() const { return imageBoarderSpace_; }
  void SetImageBoarderSpace(int value) { ChangeSizeSetting(imageBoarderSpace_, value); }
  const std::string& GetURL() const { return url_; }
  void SetURL(const std::string& value);
  const std::string& GetCaption() const { return GetText(); }
  void SetCaption(const std::string& value);
  bool GetShowFrame() const { return showFrame_; }
  void SetShowFrame(bool value) { showFrame_ = value; }
  bool GetShowSelected() const { return showSelected_; }
  void SetShowSelected(bool value) { showSelected_ = value; }
  bool GetSelected() const { return selected_; }
  void SetSelected(bool value) { selected_ = value; }

  // Hidden state, readable for inspection.
  bool GetHot() const { return hot_; }
  bool GetPressed() const { return pressed_; }
  bool GetVisited() const { return visited_; }
  bool GetWasUnderlined() const { return wasUnderlined_; }
  TColor GetSavedFontColor() const { return savedFontColor_; }
  TCursor GetSavedCursor() const { return savedCursor_; }

  // A new parent also resets the font colour to clActiveCaption.
  void SetParent(TWinControl* parent) override;

  // Draws the caption into `rect`, or measures it with dtCalcRect.
  void DrawLabelText(TRect& rect, std::uint32_t flags);

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  void AdjustBounds() override;
  void Paint() override;

  void CMMouseEnter(TMessage& message) override;
  void CMMouseLeave(TMessage& message) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  // A press that ends without a release drops the pressed picture; no
  // click and no OnMouseUp follow.
  void CMCancelMode(TMessage& message) override;
  void Click() override;
  void ActionChange(TObject* sender, bool checkDefaults) override;
  TControlActionLinkClass GetActionLinkClass() const override;

 private:
  void PaintLink();
  // Stores a picture index or spacing that may change the label's size:
  // when it differs, the label takes its new size and repaints.
  void ChangeSizeSetting(int& field, int value);
  void EnterHot();
  void LeaveHot();
  // At least one picture index is 0 or more, and an image list is assigned.
  bool HasPicture() const;
  // The picture for the label's state, by the hot, disabled and pressed rules.
  TImageIndex PictureIndex() const;

  TColor colorHot_ = clInactiveCaption;
  TColor colorVisited_ = clGrayText;
  TColor colorFrame_ = 0x00C56A31;
  TColor colorFrameHot_ = 0x00F6E8E0;
  TColor colorFrameSelected_ = 0x00EED2C1;
  bool underlineHot_ = true;
  TImageIndex imageIndex_ = -1;
  TImageIndex imageIndexHot_ = -1;
  TImageIndex imageIndexPressed_ = -1;
  TImageIndex imageIndexDisabled_ = -1;
  bool imageTop_ = false;
  bool visitLink_ = false;
  TImageList* imageList_ = nullptr;
  int imageTextSpace_ = 10;
  int imageBoarderSpace_ = 0;
  std::string url_;
  bool showFrame_ = false;
  bool showSelected_ = false;
  bool selected_ = false;

  bool hot_ = false;
  bool pressed_ = false;
  bool visited_ = false;
  bool wasUnderlined_ = false;
  TColor savedFontColor_ = 0;
  TCursor savedCursor_ = crDefault;
};

// The label's action link: it follows neither an action's check mark nor
// its group index.
class TOrvLinkLabelActionLink : public TControlActionLink {
 public:
  // Throws EInvalidCast when `client` is not a TOrvLinkLabel.
  void AssignClient(TObject* client) override;
  bool IsCheckedLinked() const override { return false; }
  bool IsGroupIndexLinked() const override { return false; }
  void SetChecked(bool /*value*/) override {}
  void SetGroupIndex(int /*value*/) override {}

 protected:
  TOrvLinkLabel* linkLabel_ = nullptr;
};

// Opens `target` with the shell's "open" verb, on behalf of the framework
// window `owner` (0 for none); true when the shell reports success (a result
// above 32).
bool ShellOpen(platform::WindowId owner, const std::string& target);

// Makes TOrvLinkLabel known to stored layouts.
void RegisterOrvLinkLabel();
