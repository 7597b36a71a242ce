/*
 * Turns a driver state code into a German message box. DriverStateMessage drops the codes that
 * have no message, looks up the row of the others in kStateTexts, and lets MessageText combine the
 * row's text with the context, a card number or a device, in the way the row's Form asks for.
 * ReportDriverState shows the result. ReportDriverUnreachable stands apart from the table, because
 * it covers requests that brought back no state code at all.
 */
#include "manager/driverlink/StatusTexts.h"

#include <algorithm>
#include <iterator>

namespace {

// Says how MessageText wraps a row's text: Plain shows it unchanged, Card puts a sentence with the
// card number before it, Device does so with the device name, and Rate fills the name and sample
// rates into placeholders inside the text.
enum class Form { Plain, Card, Device, Rate };

// One row of the table. Only Rate texts may hold "%s" and "%d", since the other forms copy the
// text without looking for placeholders. Rows are found by code, so their order does not matter,
// but a second row with the same code would never be reached.
struct StateText {
  std::int32_t code;
  Form form;
  const char* text;
  const char* caption;
  UINT icon;
};

constexpr const char* kError = "Tarn 8 Midi Fehler";
constexpr const char* kInitError = "Tarn 8 Midi Initialisierungsfehler";
constexpr const char* kWarning = "Tarn 8 Midi Warnung";
constexpr const char* kNoRwP = "Sorry, Interner Fehler: Diese Fehlermeldung (NoRwP) dürfte nie erscheinen.";
// Begins with a line break because DeviceText appends it directly to the row's text. Device rows
// therefore leave this sentence out, while rows of other forms that need it carry it in their own
// text.
constexpr const char* kNoAudio = "\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.";
// In the table, the rows captioned kWarning take kInfo and all others take kStop.
constexpr UINT kStop = MB_ICONERROR;
constexpr UINT kInfo = MB_ICONINFORMATION;

// clang-format off
constexpr StateText kStateTexts[] = {
  {-61, Form::Rate, kNoRwP, kError, kStop},
  {-60, Form::Device, "Adat-Monitoring ist aktiv.", kError, kStop},
  {-59, Form::Device, "Fehler beim Warten auf Ereignisobjekt.", kInitError, kStop},
  {-58, Form::Device, "Fehler beim Öffnen eines Kernel Ereignisobjekts.", kInitError, kStop},
  {-57, Form::Device, "Fehler beim Erzeugen eines Kernel Ereignisobjects.", kInitError, kStop},
  {-56, Form::Device, "Fehler beim Erzeugen eines Threads.", kError, kStop},
  {-55, Form::Device, kNoRwP, kError, kStop},
  {-54, Form::Rate, "Die für das Gerät \"%s\" geforderte Samplerate von %d Hz kann nicht bereitgestellt werden.\r\n"
                    "Der externe Clock entspricht einer Samplerate von %d Hz.", kWarning, kInfo},
  {-53, Form::Rate, "Die für das Gerät \"%s\" geforderte Samplerate von %d Hz kann nicht bereitgestellt werden.\r\n"
                    "Die Tarn 8 Midi Hardware konnte sich nicht auf den externen Clock einstellen (No Lock).",
   kWarning, kInfo},
  {-52, Form::Rate, "Die für das Gerät \"%s\" geforderte Samplerate von %d Hz stimmt nicht mit der des "
                    "angeschlossenen und Clock Generators (%d Hz) überein.", kWarning, kInfo},
  {-51, Form::Rate, "Die analogen Aufnahme- und Wiedergabekanäle können nur mit der selben Samplerate arbeiten.",
   kError, kStop},
  {-49, Form::Device, "Fehler bei I/O Operation mit Kernel.", kError, kStop},
  {-31, Form::Card, "Kartenspeicher fehlerhaft.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.", kInitError, kStop},
  {-30, Form::Card, "Fpga konnte nicht initialisiert werden.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
   kInitError, kStop},
  {-29, Form::Card, "Midi Modul konnte nicht initialisiert werden.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
   kInitError, kStop},
  {-28, Form::Card, "DirectSound Modul konnte nicht initialisiert werden.\r\n"
                    "Keine Audiofunktionen auf diesem Gerät verfügbar.", kInitError, kStop},
  {-27, Form::Plain, "Der Tarn 8 Midi Treiber konnte nicht initialisiert werden. \r\n"
                     "Falsche Version des Moduls tarndrv.VXD\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
   kInitError, kStop},
  {-26, Form::Card, "Der Interrupt Request der Hardware bleibt unerkannt.\r\n"
                    "Keine Audiofunktionen auf diesem Gerät verfügbar.", kInitError, kStop},
  {-25, Form::Card, "IRQ konnte nicht belegt werden.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
   kInitError, kStop},
  {-24, Form::Card, "Die Recordcounter der Tarn 8 Midi laufen nicht. \r\n"
                    "Keine Audiofunktionen auf diesem Gerät verfügbar.", kInitError, kStop},
  {-23, Form::Card, "Die Recordcounter der Tarn 8 Midi ließen sich nicht zurücksetzen. \r\n"
                    "Keine Audiofunktionen auf diesem Gerät verfügbar.", kInitError, kStop},
  {-22, Form::Card, "Die Playcounter der Tarn 8 Midi laufen nicht. \r\n"
                    "Keine Audiofunktionen auf diesem Gerät verfügbar.", kInitError, kStop},
  {-21, Form::Card, "Die Playcounter der Tarn 8 Midi ließen sich nicht zurücksetzen. \r\n"
                    "Keine Audiofunktionen auf diesem Gerät verfügbar.", kInitError, kStop},
  {-20, Form::Plain, "Fehler beim Erzeugen eines Kernel Ereignisobjects.\r\n"
                     "Keine Audiofunktionen auf diesem Gerät verfügbar.", kInitError, kStop},
  {-19, Form::Plain, "Der Tarn 8 Midi Treiber konnte nicht initialisiert werden. \r\n"
                     "Kernel Audio Devices konnten nicht geöffnet werden.\r\n"
                     "Keine Audiofunktionen auf diesem Gerät verfügbar.", kInitError, kStop},
  {-18, Form::Plain, "Der Tarn 8 Midi Treiber konnte nicht initialisiert werden. \r\n"
                     "Kernel Driver Device konnte nicht geöffnet werden.\r\n"
                     "Keine Audiofunktionen auf diesem Gerät verfügbar.", kInitError, kStop},
  {-17, Form::Plain, "Der Tarn 8 Midi Treiber konnte nicht initialisiert werden. \r\n"
                     "Das Modul tarndrv.VXD wurde nicht geladen.\r\n"
                     "Keine Audiofunktionen auf diesem Gerät verfügbar.", kInitError, kStop},
  {-8, Form::Plain, "Der Tarn 8 Midi Treiber konnte nicht initialisiert werden. \r\n"
                    "Sorry, interner Zeigerfehler.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
   kError, kStop},
  {-7, Form::Plain, "Der Tarn 8 Midi Treiber konnte nicht initialisiert werden. \r\n"
                    "Fehler beim Lesen der Systemregistrierung.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
   kError, kStop},
  {-6, Form::Plain, "Die Einstellungen des Tarn 8 Midi Treibers können derzeit nicht geändert werden.\r\n"
                    "Beenden Sie erst alle Anwendungen, welche die Tarn 8 Midi verwenden.", kError, kStop},
  {-5, Form::Device, "Das Aktivieren dieses Gerätes macht eine Reinitialisierung der Hardware notwendig.\r\n"
                     "Dies ist derzeit nicht möglich, da andere Geräte der Karte arbeiten.", kError, kStop},
  {-4, Form::Card, "Der Tarn 8 Midi Treiber konnte nicht initialisiert werden. \r\n"
                   "Fehlende Timerresourcen im Windows System.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
   kError, kStop},
  {-3, Form::Card, "Die passende .RBT Datei konnte nicht im Systemverzeichnis von Windows gefunden werden.\r\n"
                   "Keine Audiofunktionen auf diesem Gerät verfügbar.", kError, kStop},
  {-2, Form::Card, "Fehler beim Lesen der Datei RBT Datei.", kError, kStop},
  {-1, Form::Plain, "Der Tarn 8 Midi Treiber konnte nicht initialisiert werden. \r\n"
                    "Nicht genügend Speicher verfügbar.\r\nKeine Audiofunktionen auf diesem Gerät verfügbar.",
   kError, kStop},
};
// clang-format on

constexpr StateText kUndefined{0, Form::Plain, "Undefined ErrId", "Internal Error", kStop};

// Longest part of a device name that DeviceText quotes, in bytes; RateText inserts the name in
// full.
constexpr std::size_t kDeviceNameShown = 63;

// These three codes have no row in the table, so without this test they would come up as
// "Undefined ErrId". A new silent code has to be added here, not merely left out of the table.
bool HasMessage(std::int32_t code) { return code != 1 && code != 0 && code != -50; }

const StateText& RowOf(std::int32_t code) {
  // A linear search over a small constant table. A code without a row, such as -40, yields
  // kUndefined, so the caller gets a valid row for any code. The reference stays good because both
  // the table and kUndefined live as long as the program.
  const auto* row = std::find_if(std::begin(kStateTexts), std::end(kStateTexts),
                                 [code](const StateText& t) { return t.code == code; });
  return row != std::end(kStateTexts) ? *row : kUndefined;
}

int CardNumber(const ReportContext& context) {
  // get_if returns null when the context holds a device, so a device counts as card 0, the same
  // value that stands for the driver as a whole.
  const int* card = std::get_if<int>(&context);
  return card != nullptr ? *card : 0;
}

std::string CardText(int card, const char* text) {
  return "Die Hardware der Tarn 8 Midi Karte #" + std::to_string(card) + " konnte nicht initialisiert werden. \r\n" +
         text;
}

std::string DeviceText(const DeviceContext* device, const char* text) {
  std::string name;
  // Without a device, as for context 0, the name stays empty and the sentence goes without one. A
  // name shorter than the limit is taken whole, since substr stops at the end of the string.
  if (device != nullptr) name = "\"" + device->name.substr(0, kDeviceNameShown) + "\"";
  return "Das Gerät " + name + " konnte nicht geöffnet werden. \r\n" + text + kNoAudio;
}

// The table text with its "%s" replaced by the device name and its "%d"s by the two rates.
std::string RateText(const DeviceContext& device, const char* text) {
  // In the order in which the texts mention them: for row -54 with a requested rate of 48000 and a
  // clock rate of 44100, the first "%d" becomes 48000 and the second 44100. Row -53 has a single
  // "%d" and so shows only the requested rate.
  const int rates[] = {device.requestedRate, device.clockRate};
  std::size_t nextRate = 0;
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    // Looking at p[1] stays inside the string, because p[0] is not the terminator here. The extra
    // ++p steps over the letter after the percent sign. Only the table text is scanned, so a
    // percent sign within a device name is copied as it is.
    if (p[0] == '%' && p[1] == 's') {
      out += device.name;
      ++p;
    } else if (p[0] == '%' && p[1] == 'd' && nextRate < std::size(rates)) {
      out += std::to_string(rates[nextRate++]);
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string MessageText(const StateText& row, const ReportContext& context) {
  // Null when the context is a card number; at most one of device and card carries information for
  // the switch below.
  const auto* device = std::get_if<DeviceContext>(&context);
  const int card = CardNumber(context);
  switch (row.form) {
    case Form::Plain: return row.text;
    case Form::Card: return CardText(card, row.text);
    case Form::Device:
      // The start-up reports card states with a card number only: they name the card.
      return card > 0 ? CardText(card, row.text) : DeviceText(device, row.text);
    case Form::Rate:
      // Only a device context can supply the name and the two rates that the placeholders stand
      // for.
      if (device != nullptr) return RateText(*device, row.text);
      return card > 0 ? CardText(card, row.text) : row.text;
  }
  // Reached only by a form value outside the enumerators; it gives every path a return value.
  return row.text;
}

}  // namespace

std::optional<MessageBoxRequest> DriverStateMessage(const ReportContext& context, std::int32_t code) {
  // Must come before the lookup, because RowOf cannot tell a silent code from an unknown one.
  if (!HasMessage(code)) return std::nullopt;
  const StateText& row = RowOf(code);
  // The leading 0 is the owner, meaning no owner window. The row's icon is combined with a single
  // OK button, so the box informs and asks nothing.
  return MessageBoxRequest{0, MessageText(row, context), row.caption, MB_OK | row.icon};
}

bool ReportDriverState(const ReportContext& context, std::int32_t code) {
  // Building the box is kept apart from showing it, so the text for a code can be had without
  // opening a window.
  const auto box = DriverStateMessage(context, code);
  if (!box) return false;
  MessageBoxA(box->owner, box->text, box->caption, box->flags);
  return true;
}

// The extern declaration in the header gives this constant external linkage; a const pointer
// defined without it would be local to this file.
const char* const kDriverNotAnsweredText =
    "Der Tarn 8 Midi Treiber hat nicht rechtzeitig geantwortet. \r\n"
    "Keine Audiofunktionen auf diesem Gerät verfügbar.";

void ReportDriverUnreachable(ConfigOutcome outcome) {
  // Every outcome other than TimedOut gets the text about the configuration program that could not
  // be run, so call this only after a request that was not answered.
  const char* text = outcome == ConfigOutcome::TimedOut
                         ? kDriverNotAnsweredText
                         : "Der Tarn 8 Midi Treiber konnte nicht erreicht werden. \r\n"
                           "Das Konfigurationsprogramm des Treibers ließ sich nicht ausführen.\r\n"
                           "Keine Audiofunktionen auf diesem Gerät verfügbar.";
  MessageBoxA(0, text, kError, MB_OK | MB_ICONERROR);
}
