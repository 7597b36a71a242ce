// The yardstick of the mixers' metering: a plain Qt program, none of our libraries, that draws
// what both mixers show while they meter. Each window holds a row of peak meters (a lowered frame
// with a column of lamps in the mixers' sizes and colours) and, as each mixer, two clocks of its
// own: at 40 ms every bar drops one lamp, at 100 ms each meter rises to its level with a peak
// lamp held for 3 s. Only the lamps that change are repainted, each meter a widget of its own as
// a Qt program has it.
//
//   bare_meters TARGETS...   one argument per window: the lit top lamp of each of its meters at
//                            every poll, comma-separated (-1: none)
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMeterWidth = 18;
constexpr int kMeterHeight = 163;
constexpr int kLampHeight = 5;
constexpr int kLampPitch = kLampHeight - 1;
constexpr int kLamps = kMeterHeight / kLampPitch;
constexpr int kRedLamps = 1;
constexpr int kOrangeLamps = 12;
constexpr int kHoldTicks = 3000 / 40;
constexpr int kMeterSpacing = 40;

class Meter : public QWidget {
 public:
  Meter(QWidget* parent, int target) : QWidget(parent), target_(target) {
    setFixedSize(kMeterWidth, kMeterHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  void Poll() {
    if (target_ > top_) {
      for (int lamp = top_; lamp <= target_; ++lamp) Switch(lamp, true);
      top_ = target_;
    }
    if (top_ >= peak_) {
      peak_ = top_;
      hold_ = kHoldTicks;
    }
  }

  void Fall() {
    if (top_ > 0) {
      Switch(peak_ != 0 && peak_ <= top_ ? top_ - 1 : top_, false);
      --top_;
    } else {
      Switch(0, false);
    }
    if (hold_ > 0 && --hold_ == 0) {
      Switch(peak_, false);
      peak_ = 0;
    }
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    const QRect area = event->rect();
    if (!QRect(2, 2, width() - 4, height() - 4).contains(area)) Frame(p);
    for (int lamp = 0; lamp < kLamps; ++lamp) {
      const QRect rect = LampRect(lamp);
      if (!rect.intersects(area)) continue;
      p.fillRect(rect, Qt::black);
      p.fillRect(rect.adjusted(1, 1, -1, -1), lit_[lamp] ? OnColour(lamp) : QColor(0x80, 0x80, 0x80));
    }
  }

 private:
  static QRect LampRect(int lamp) {
    return {1, kMeterHeight - kLampHeight - 2 - lamp * kLampPitch, kMeterWidth - 3, kLampHeight};
  }

  static QColor OnColour(int lamp) {
    const int fromTop = kLamps - 1 - lamp;
    if (fromTop < kRedLamps) return Qt::red;
    if (fromTop < kRedLamps + kOrangeLamps) return QColor(0xFF, 0x80, 0x00);
    return Qt::green;
  }

  void Frame(QPainter& p) {
    p.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(Qt::white);
    p.drawLine(1, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 1, width() - 1, height() - 1);
  }

  void Switch(int lamp, bool on) {
    if (lamp < 0 || lamp >= kLamps || lit_[lamp] == on) return;
    lit_[lamp] = on;
    update(LampRect(lamp));
  }

  int target_;
  int top_ = 0;
  int peak_ = 0;
  int hold_ = 0;
  bool lit_[kLamps] = {};
};

std::vector<int> Targets(const std::string& list) {
  std::vector<int> targets;
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t comma = list.find(',', at);
    targets.push_back(std::stoi(list.substr(at, comma - at)));
    at = comma == std::string::npos ? list.size() : comma + 1;
  }
  return targets;
}

// A mixer's window: its meters, and its own two clocks, as each mixer has.
class MeterWindow : public QWidget {
 public:
  MeterWindow(int number, const std::vector<int>& targets) {
    setWindowTitle(QString("Bare meters %1").arg(number));
    for (std::size_t i = 0; i < targets.size(); ++i) {
      auto* meter = new Meter(this, targets[i]);
      meter->move(10 + static_cast<int>(i) * kMeterSpacing, 10);
      meters_.push_back(meter);
    }
    resize(20 + static_cast<int>(targets.size()) * kMeterSpacing, kMeterHeight + 20);
    Start(fall_, 40, &Meter::Fall);
    Start(poll_, 100, &Meter::Poll);
  }

 private:
  void Start(QTimer& timer, int ms, void (Meter::*step)()) {
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [this, step] {
      for (Meter* meter : meters_) (meter->*step)();
    });
    timer.start(ms);
  }

  std::vector<Meter*> meters_;
  QTimer fall_;
  QTimer poll_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_meters TARGETS...\n");
    return 2;
  }
  std::vector<std::unique_ptr<MeterWindow>> windows;
  for (int w = 1; w < argc; ++w) {
    windows.push_back(std::make_unique<MeterWindow>(w, Targets(argv[w])));
    windows.back()->show();
  }
  return app.exec();
}
