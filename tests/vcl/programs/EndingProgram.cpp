// A program built as a user of the framework builds one: forms left to the application,
// controls of every common kind on them, a drop-down list left open, and an end by returning
// from main, by the main form closing, or by exit() from inside the message loop. Each form
// reports on standard output when it is freed, so a run shows that the forms went and that
// the program then ended cleanly.
//
//   vcl_ending_program run|left|halt
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vcl/Edit.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/ListBox.h"
#include "vcl/StdCtrls.h"

namespace {

// Owned by a form: its destructor runs while the form frees what it owns.
class TWitness : public TComponent {
  DECLARE_CLASS(TWitness, TComponent)
public:
  explicit TWitness(TComponent* AOwner) : TComponent(AOwner), FOf(AOwner->Name()) {}
  ~TWitness() override { std::printf("freed %s\n", FOf.c_str()); }

private:
  String FOf;
};
DEFINE_CLASS(TWitness) {}

TComboBox* Populate(TForm* Form, const char* Name) {
  Form->SetName(Name);
  new TWitness(Form);
  Form->SetClientWidth(320);
  Form->SetClientHeight(200);
  TPanel* top = new TPanel(Form);
  top->SetParent(Form);
  top->SetAlign(alTop);
  TLabel* label = new TLabel(top);
  label->SetParent(top);
  label->SetCaption("Table:");
  TComboBox* combo = new TComboBox(Form);
  combo->SetParent(top);
  combo->SetStyle(csDropDownList);
  combo->SetBounds(60, 8, 120, 21);
  for (const char* t : {"animals.dbf", "biolife.dbf", "country.dbf"}) combo->Items()->Add(t);
  combo->SetItemIndex(0);
  TEdit* edit = new TEdit(Form);
  edit->SetParent(Form);
  edit->SetBounds(8, 50, 120, 21);
  TMemo* memo = new TMemo(Form);
  memo->SetParent(Form);
  memo->SetBounds(8, 80, 120, 60);
  TCheckBox* check = new TCheckBox(Form);
  check->SetParent(Form);
  check->SetBounds(8, 150, 120, 17);
  TListBox* list = new TListBox(Form);
  list->SetParent(Form);
  list->SetBounds(140, 50, 160, 120);
  for (const char* t : {"NAME", "SIZE", "WEIGHT", "AREA"}) list->Items()->Add(t);
  list->SetItemIndex(1);
  return combo;
}

void HaltFromTheLoop(HWND, UINT, UINT_PTR, DWORD) { std::exit(0); }

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "run";
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  Application->Initialize();
  TForm* main = nullptr;
  Application->CreateForm(main);
  TComboBox* combo = Populate(main, "main");
  TForm* second = nullptr;
  Application->CreateForm(second);
  Populate(second, "second");
  second->Show();
  if (std::strcmp(mode, "left") == 0) {
    main->Show();
    combo->SetDroppedDown(true);
    Application->ProcessMessages();
    return 0;
  }
  main->Show();
  combo->SetDroppedDown(true);
  if (std::strcmp(mode, "halt") == 0)
    SetTimer(0, 0, 20, &HaltFromTheLoop);
  else
    PostMessageA(main->Handle(), WM_CLOSE, 0, 0);
  Application->Run();
  return 0;
}
