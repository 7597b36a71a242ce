/*
 * Resolves colour values to plain $00BBGGRR and gives fonts, brushes and pens setters that report
 * real changes. A setter stores the new value first and then calls OnChange if one is set, so the
 * handler already reads the new state. Setting an equal value stays silent, which spares repaints
 * and ends the loop when a handler writes the same value back.
 */
#include "forms/graphics.h"

#include <algorithm>
#include <cmath>

namespace {

// The classic grey desktop scheme.
TColor SchemeColor(int index) {
  switch (index) {
    case 1: return 0x808000;
    case 2: return 0x800000;
    case 5: return clWhite;
    case 8: return clBlack;
    case 13: return 0x800000;
    case 14: return clWhite;
    case 15: return clSilver;
    case 16: return clGray;
    case 17: return clGray;
    case 18: return clBlack;
    case 20: return clWhite;
    case 21: return clBlack;
    case 22: return 0xDFDFDF;
    case 23: return clBlack;
    case 24: return 0xE1FFFF;
    // Indexes without an entry of their own end here, such as clScrollBar with index 0.
    default: return clSilver;
  }
}

}  // namespace

TColor ColorToRGB(TColor color) {
  const auto bits = static_cast<std::uint32_t>(color);
  // clBtnFace is 0xFF00000F, so index 15 and silver. clNone has the top byte 0x1F and comes out
  // below as white, so callers must test for it first.
  if ((bits & 0xFF000000u) == 0xFF000000u) return SchemeColor(static_cast<int>(bits & 0xFF));
  return static_cast<TColor>(bits & 0x00FFFFFFu);
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

void TFont::SetName(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  Changed();
}

void TFont::SetHeight(int height) {
  if (height == height_) return;
  height_ = height;
  Changed();
}

int TFont::Size() const {
  // The sign is dropped: height -11 gives 8.25 and so 8 points.
  return static_cast<int>(std::lround(std::abs(height_) * 72.0 / 96.0));
}

void TFont::SetSize(int points) {
  // Negative, so that the points set the character height: 8 points give 10.67 and so -11.
  SetHeight(-static_cast<int>(std::lround(points * 96.0 / 72.0)));
}

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

int TFont::PixelHeight() const {
  // A positive height counts the internal leading as well, about a sixth of the cell.
  if (height_ > 0) return std::max(1, static_cast<int>(std::lround(height_ * 0.85)));
  // Height 0 still gives one pixel.
  return std::max(1, -height_);
}

void TFont::Assign(const TFont& other) {
  // Four fields change but OnChange runs once; the handler itself is not copied.
  if (*this == other) return;
  name_ = other.name_;
  height_ = other.height_;
  style_ = other.style_;
  color_ = other.color_;
  Changed();
}

bool TFont::operator==(const TFont& other) const {
  return name_ == other.name_ && height_ == other.height_ && style_ == other.style_ &&
         color_ == other.color_;
}

void TBrush::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  if (OnChange) OnChange();
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style == style_) return;
  style_ = style;
  if (OnChange) OnChange();
}

void TPen::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  if (OnChange) OnChange();
}

void TPen::SetWidth(int width) {
  if (width == width_) return;
  width_ = width;
  if (OnChange) OnChange();
}

void TPen::SetStyle(TPenStyle style) {
  if (style == style_) return;
  style_ = style;
  if (OnChange) OnChange();
}
