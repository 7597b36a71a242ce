// Whole-library figures: creating and showing a form of 1,000 controls, and the processor time
// of the application's idle loop with a shown form.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "forms/extctrls.h"
#include "forms/forms.h"
#include "forms/stdctrls.h"
#include "platform/user/user.h"
#include "testsupport/temp_root.h"

namespace {

class TBigForm : public TForm {
 public:
  TBigForm(TComponent* owner, int count) : TForm(owner) {
    SetBounds(0, 0, 1000, 800);
    for (int i = 0; i < count; ++i) {
      TControl* c = nullptr;
      switch (i % 4) {
        case 0: c = new TLabel(this); break;
        case 1: c = new TCheckBox(this); break;
        case 2: c = new TPanel(this); break;
        default: c = new TButton(this); break;
      }
      c->SetParent(this);
      c->SetBounds((i % 25) * 40, (i / 25) * 20, 38, 18);
      c->SetCaption("C" + std::to_string(i));
    }
  }
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testsupport::TempMachineRoot root;
  Application->Initialize();

  // The first form also pays for the toolkit's one-time set-up (fonts, style); the second not.
  TBigForm* form = nullptr;
  for (const char* which : {"first", "second"}) {
    if (form) form->Free();
    const auto start = std::chrono::steady_clock::now();
    form = NewForm<TBigForm>(Application, 1000);
    form->Show();
    Application->ProcessMessages();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("create and show a form of 1000 controls (%s): %.1f ms\n", which, ms);
  }

  // The idle loop: nothing is posted, so HandleMessage must sleep.
  const HWND hwnd = form->Handle();
  std::thread waker([hwnd, idleSeconds] {
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    PostMessageA(hwnd, WM_NULL, 0, 0);
  });
  const double cpuBefore = CpuSeconds();
  const auto idleStart = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - idleStart < std::chrono::seconds(idleSeconds))
    Application->HandleMessage();
  const double cpu = CpuSeconds() - cpuBefore;
  waker.join();
  std::printf("idle loop with a shown form over %d s: %.3f s processor time (%.3f %%)\n",
              idleSeconds, cpu, 100.0 * cpu / idleSeconds);
  form->Free();
  return 0;
}
