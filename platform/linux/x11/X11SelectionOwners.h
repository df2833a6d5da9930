#pragma once
// The owners of several selections in one round trip: Xlib's
// XGetSelectionOwner waits for each answer before the next question.

#include <span>
#include <vector>

struct _XDisplay;

namespace platform {

// The owner of each of `selections`, 0 for none, in their order.
std::vector<unsigned long> ReadSelectionOwners(_XDisplay* display,
                                               std::span<const unsigned long> selections);

}  // namespace platform
