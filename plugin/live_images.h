// The image handles that IDP_OpenImage returned and IDP_CloseImage has not yet closed.
#pragma once

#include <set>

#include "plugin/host_abi.h"

// A handle the host never received, or one it already closed, is found here
// as unknown and never dereferenced. The set itself takes no lock: PlugInLock
// guards it, and is held from the check to the end of the use, so a close on
// another thread cannot free an image between the two.
class LiveImages {
 public:
  void add(const PlugInImage* image) { images_.insert(image); }
  // False when the image was not live.
  bool remove(const PlugInImage* image) { return images_.erase(image) > 0; }
  bool contains(const PlugInImage* image) const { return images_.count(image) > 0; }

 private:
  std::set<const PlugInImage*> images_;
};
