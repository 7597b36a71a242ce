// The About box: product, sound system and version, shown modally from the system menus and the
// settings dialog. Made once at start-up and kept for the whole run.
#pragma once
#include "forms/extctrls.h"
#include "forms/forms.h"
#include "forms/stdctrls.h"
#include "manager/controls/Class_b.h"

class TAboutBox : public TForm {
 public:
  explicit TAboutBox(TComponent* owner);

  TPanel* Panel1;
  TPanel* Panel2;
  TLabel* lbName;
  TBevel* Bevel1;
  TLabel* lbsytem;
  TExtLabel* lbSys;
  TLabel* lbVersion;
  TBevel* Bevel2;
  TButton* OKButton;

  void FormCreate(TObject* sender);
};

extern TAboutBox* AboutBox;
