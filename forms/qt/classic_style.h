// The look of the desktop the forms were designed for: Qt's built-in classic "Windows" style, in
// the design metrics of check boxes and radio buttons, with plain message-box buttons and the
// default button framed as on that desktop.
#pragma once

class QStyle;

// The metrics the form designs assume: a 13-pixel indicator, its text 3 pixels after it, so that
// a caption that fills its control still has room for the focus frame around it.
inline constexpr int kIndicatorSize = 13;
inline constexpr int kIndicatorTextGap = 3;

QStyle* CreateClassicStyle();
