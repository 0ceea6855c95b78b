// Centring a dialog over its parent window, kept on the screen.
#pragma once

#include "platform/desktop/win32_window.h"

struct DialogPosition {
  LONG x;
  LONG y;
};

// The top-left corner for a dialog with the screen rectangle `dialog`
// centred over `reference`, limited to 0 .. virtual size - extent on each
// axis. Extents count right - left + 1 and bottom - top + 1, and the
// divisions truncate toward zero. Computed in 64 bits, so no rectangle
// overflows the arithmetic.
DialogPosition centred_position(const RECT& reference, const RECT& dialog, LONG virtual_width,
                                LONG virtual_height);

// Moves the dialog, keeping its size, z-order and activation, to the centre
// of its parent, or of the desktop when the parent is not a window or is
// minimised.
void centre_dialog(HWND dialog);
