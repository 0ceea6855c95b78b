// Something that both saves and loads itself.
#pragma once

#include "decoder/foundation/loadable.h"
#include "decoder/foundation/saveable.h"

namespace Orvex {

class Serializable : public Saveable, public Loadable {
 protected:
  ~Serializable() = default;
};

}  // namespace Orvex
