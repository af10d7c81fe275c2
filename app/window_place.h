// Sizing, centring and keeping fixed a top-level window whose size is given
// from the outside, frame and title bar included, as the window was drawn
// for a frame of known thickness.
//
//   PlaceWindow(window, {470, 427});
//   // client area 464 x 398, whatever frame the desktop draws around it;
//   // no window manager (no frame): at
//   //   ((screen width - 470) / 2 + 3, (screen height - 427) / 2 + 26)
#pragma once

#include <QMargins>
#include <QSize>

class QWidget;

// The frame the layouts were drawn for: 3 pixels at the sides and bottom,
// 26 at the top. It also stands in while the window system reports none.
inline constexpr QMargins kNominalFrame(3, 26, 3, 3);

// Fixes the window's client size at the outer size less the nominal frame,
// so that every control stays wholly visible under any frame, and centres
// the outer rectangle, client area plus frame, on the window's screen
// (integer division). Once the window system reports the real frame, after
// the window is first mapped, the window is centred again by that frame,
// once. A maximised or full-screen state that a window manager or
// compositor forces on the window is undone at once.
void PlaceWindow(QWidget* window, QSize outerSize);
