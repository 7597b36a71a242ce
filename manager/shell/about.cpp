/*
 * Lays out the About box as two nested panels holding the labels and separator lines, with the OK
 * button below them. The constructor places and styles the controls, and the product, version and
 * system texts follow in the creation event. No click handler is needed, as the button's modal
 * result ends ShowModal.
 */
#include "manager/shell/about.h"

TAboutBox* AboutBox = nullptr;

namespace {

constexpr TColor kPanelGrey = 14803425;  // red, green and blue 225 each

// The size is given in pixels and stored negated, which Windows takes as character height rather
// than cell height. Colour and style are set on each call, so leaving them out resets them to the
// defaults.
void UseFont(TControl* control, const char* name, int pixels, TColor color = clWindowText,
             TFontStyles style = 0) {
  TFont* font = control->Font();
  font->SetName(name);
  font->SetHeight(-pixels);
  font->SetColor(color);
  font->SetStyle(style);
}

// Auto-sizing is off so that a caption set later is centred in the full width instead of shrinking
// the label to its text.
TLabel* FixedCentredLabel(TComponent* owner, TWinControl* parent, int left, int top, int width,
                          int height) {
  auto* label = new TLabel(owner);
  label->SetAutoSize(false);
  label->SetAlignment(taCenter);
  label->SetBounds(left, top, width, height);
  label->SetParent(parent);
  return label;
}

// The line runs along the lower edge of the 9 pixel high box: top 32 puts it near y = 40 of the
// parent.
TBevel* BottomLine(TComponent* owner, TWinControl* parent, int top) {
  auto* bevel = new TBevel(owner);
  bevel->SetShape(bsBottomLine);
  bevel->SetBounds(6, top, 257, 9);
  bevel->SetParent(parent);
  return bevel;
}

}  // namespace

TAboutBox::TAboutBox(TComponent* owner) : TForm(owner) {
  SetName("AboutBox");
  SetCaption("Info");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  UseFont(this, "MS Sans Serif", 11);
  SetClientWidth(294);
  SetClientHeight(338);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetCaption("");
  Panel1->SetBounds(4, 2, 285, 303);
  Panel1->SetBevelInner(bvRaised);
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetParent(this);

  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetCaption("");
  Panel2->SetBounds(8, 8, 269, 285);
  Panel2->SetBevelInner(bvLowered);
  Panel2->SetBevelOuter(bvNone);
  Panel2->SetColor(kPanelGrey);
  // Positions count from the parent, so (8, 8) here lies inside Panel1, not in the form's corner.
  Panel2->SetParent(Panel1);

  lbName = FixedCentredLabel(this, Panel2, 6, 8, 257, 33);
  lbName->SetName("lbName");
  UseFont(lbName, "Arial", 24, clNavy, fsBold | fsItalic);

  Bevel1 = BottomLine(this, Panel2, 32);
  Bevel1->SetName("Bevel1");

  lbsytem = new TLabel(this);
  lbsytem->SetName("lbsytem");
  lbsytem->SetAlignment(taCenter);
  lbsytem->SetLeft(12);
  lbsytem->SetTop(44);
  UseFont(lbsytem, "MS Sans Serif", 13);
  lbsytem->SetCaption("Sound System");
  lbsytem->SetParent(Panel2);

  lbSys = new TExtLabel(this);
  lbSys->SetName("lbSys");
  lbSys->SetLeft(104);
  // Shares top 44 with lbsytem, so the two labels read as one line of text.
  lbSys->SetTop(44);
  UseFont(lbSys, "MS Sans Serif", 13);
  lbSys->SetParent(Panel2);

  lbVersion = FixedCentredLabel(this, Panel2, 6, 64, 257, 16);
  lbVersion->SetName("lbVersion");
  UseFont(lbVersion, "MS Sans Serif", 13);

  Bevel2 = BottomLine(this, Panel2, 80);
  Bevel2->SetName("Bevel2");

  OKButton = new TButton(this);
  OKButton->SetName("OKButton");
  OKButton->SetCaption("OK");
  OKButton->SetDefault(true);
  OKButton->SetModalResult(mrOk);
  // Centred in the client width: (294 - 75) / 2 is 109.5, hence 110.
  OKButton->SetBounds(110, 310, 75, 25);
  OKButton->SetParent(this);

  OnCreate = [this](TObject* sender) { FormCreate(sender); };
}

void TAboutBox::FormCreate(TObject*) {
  lbName->SetCaption("Tarn 8 Midi");
  lbVersion->SetCaption("Version 4.04");
  lbSys->SetCaption("für Windows(tm) 95/98/ME");
}
