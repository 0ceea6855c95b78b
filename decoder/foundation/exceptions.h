// The whole exception family in one include.
#pragma once

#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/geometry_exception.h"
#include "decoder/foundation/interrupt.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/io_exception.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/foundation/unsupported_version_exception.h"
