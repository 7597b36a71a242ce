/*
 * Checks the German texts, captions and icons that the driver's state codes produce. kRows holds
 * the bare text of a code with a letter for its frame, and CardFrame, DeviceFrame and Replaced
 * build the expected wording from it for three contexts: none, a card and a device. The other
 * tests cover frame edge cases, codes outside the table and the way from a built message to a
 * shown box, which a recorder set up beforehand captures.
 */
#include <gtest/gtest.h>

#include <string>

#include "manager/driverlink/StatusTexts.h"
#include "testsupport/msgbox_recorder.h"

namespace {

constexpr const char* kErr = "Tarn 8 Midi Fehler";
constexpr const char* kInit = "Tarn 8 Midi Initialisierungsfehler";
constexpr const char* kWarn = "Tarn 8 Midi Warnung";
constexpr UINT kStop = 0x10;
constexpr UINT kInfo = 0x40;
constexpr const char* kNoAudio = "Keine Audiofunktionen auf diesem Gerät verfügbar.";

// One expected message. The text is the bare wording, before a frame is added or a placeholder
// filled; form picks which of these the sweep applies.
struct Row {
  int code;
  char form;  // p(lain), c(ard), d(evice), r(ate)
  std::string text;
  const char* caption;
  UINT icon;
};

// This string, kNotInit and kRate are constructed at run time in the order of definition, so they
// have to stay above kRows. Below it, the rows would copy strings that do not exist yet.
const std::string kNoRwP = "Sorry, Interner Fehler: Diese Fehlermeldung (NoRwP) dürfte nie erscheinen.";
const std::string kNotInit = "Der Tarn 8 Midi Treiber konnte nicht initialisiert werden. \r\n";
const std::string kRate = "Die für das Gerät \"%s\" geforderte Samplerate von %d Hz ";

// Rows of form c and p carry the closing kNoAudio line themselves where it is expected. Rows of
// form d leave it out, because DeviceFrame appends it. There is no row for -50, which shows no
// box.
const Row kRows[] = {
    {-61, 'r', kNoRwP, kErr, kStop},
    {-60, 'd', "Adat-Monitoring ist aktiv.", kErr, kStop},
    {-59, 'd', "Fehler beim Warten auf Ereignisobjekt.", kInit, kStop},
    {-58, 'd', "Fehler beim Öffnen eines Kernel Ereignisobjekts.", kInit, kStop},
    {-57, 'd', "Fehler beim Erzeugen eines Kernel Ereignisobjects.", kInit, kStop},
    {-56, 'd', "Fehler beim Erzeugen eines Threads.", kErr, kStop},
    {-55, 'd', kNoRwP, kErr, kStop},
    {-54, 'r', kRate + "kann nicht bereitgestellt werden.\r\nDer externe Clock entspricht einer Samplerate von %d Hz.",
     kWarn, kInfo},
    {-53, 'r', kRate + "kann nicht bereitgestellt werden.\r\nDie Tarn 8 Midi Hardware konnte sich nicht auf den "
                       "externen Clock einstellen (No Lock).", kWarn, kInfo},
    {-52, 'r', kRate + "stimmt nicht mit der des angeschlossenen und Clock Generators (%d Hz) überein.", kWarn, kInfo},
    {-51, 'r', "Die analogen Aufnahme- und Wiedergabekanäle können nur mit der selben Samplerate arbeiten.", kErr,
     kStop},
    {-49, 'd', "Fehler bei I/O Operation mit Kernel.", kErr, kStop},
    {-31, 'c', std::string("Kartenspeicher fehlerhaft.\r\n") + kNoAudio, kInit, kStop},
    {-30, 'c', std::string("Fpga konnte nicht initialisiert werden.\r\n") + kNoAudio, kInit, kStop},
    {-29, 'c', std::string("Midi Modul konnte nicht initialisiert werden.\r\n") + kNoAudio, kInit, kStop},
    {-28, 'c', std::string("DirectSound Modul konnte nicht initialisiert werden.\r\n") + kNoAudio, kInit, kStop},
    {-27, 'p', kNotInit + "Falsche Version des Moduls tarndrv.VXD\r\n" + kNoAudio, kInit, kStop},
    {-26, 'c', std::string("Der Interrupt Request der Hardware bleibt unerkannt.\r\n") + kNoAudio, kInit, kStop},
    {-25, 'c', std::string("IRQ konnte nicht belegt werden.\r\n") + kNoAudio, kInit, kStop},
    {-24, 'c', std::string("Die Recordcounter der Tarn 8 Midi laufen nicht. \r\n") + kNoAudio, kInit, kStop},
    {-23, 'c', std::string("Die Recordcounter der Tarn 8 Midi ließen sich nicht zurücksetzen. \r\n") + kNoAudio, kInit,
     kStop},
    {-22, 'c', std::string("Die Playcounter der Tarn 8 Midi laufen nicht. \r\n") + kNoAudio, kInit, kStop},
    {-21, 'c', std::string("Die Playcounter der Tarn 8 Midi ließen sich nicht zurücksetzen. \r\n") + kNoAudio, kInit,
     kStop},
    {-20, 'p', std::string("Fehler beim Erzeugen eines Kernel Ereignisobjects.\r\n") + kNoAudio, kInit, kStop},
    {-19, 'p', kNotInit + "Kernel Audio Devices konnten nicht geöffnet werden.\r\n" + kNoAudio, kInit, kStop},
    {-18, 'p', kNotInit + "Kernel Driver Device konnte nicht geöffnet werden.\r\n" + kNoAudio, kInit, kStop},
    {-17, 'p', kNotInit + "Das Modul tarndrv.VXD wurde nicht geladen.\r\n" + kNoAudio, kInit, kStop},
    {-8, 'p', kNotInit + "Sorry, interner Zeigerfehler.\r\n" + kNoAudio, kErr, kStop},
    {-7, 'p', kNotInit + "Fehler beim Lesen der Systemregistrierung.\r\n" + kNoAudio, kErr, kStop},
    {-6, 'p', "Die Einstellungen des Tarn 8 Midi Treibers können derzeit nicht geändert werden.\r\n"
              "Beenden Sie erst alle Anwendungen, welche die Tarn 8 Midi verwenden.", kErr, kStop},
    {-5, 'd', "Das Aktivieren dieses Gerätes macht eine Reinitialisierung der Hardware notwendig.\r\n"
              "Dies ist derzeit nicht möglich, da andere Geräte der Karte arbeiten.", kErr, kStop},
    {-4, 'c', kNotInit + "Fehlende Timerresourcen im Windows System.\r\n" + kNoAudio, kErr, kStop},
    {-3, 'c', "Die passende .RBT Datei konnte nicht im Systemverzeichnis von Windows gefunden werden.\r\n" +
                  std::string(kNoAudio), kErr, kStop},
    {-2, 'c', "Fehler beim Lesen der Datei RBT Datei.", kErr, kStop},
    {-1, 'p', kNotInit + "Nicht genügend Speicher verfügbar.\r\n" + kNoAudio, kErr, kStop},
};

std::string CardFrame(int card, const std::string& text) {
  return "Die Hardware der Tarn 8 Midi Karte #" + std::to_string(card) + " konnte nicht initialisiert werden. \r\n" +
         text;
}

// The quotes come in with the name, so an empty name gives no quotes, just the two blanks around
// it.
std::string DeviceFrame(const std::string& quotedName, const std::string& text) {
  return "Das Gerät " + quotedName + " konnte nicht geöffnet werden. \r\n" + text + "\r\n" + kNoAudio;
}

// Each pass replaces the first match, so the second %d is reached only after the first has become
// 48000. Texts with fewer placeholders skip the rest: -53 has one %d and does not show 44100, and
// -51 has none and stays as it is. The rates repeat those of the sweep's device and must change
// with them.
std::string Replaced(std::string text, const std::string& name) {
  const char* values[] = {"%s", "%d", "%d"};
  const std::string by[] = {name, "48000", "44100"};
  for (int i = 0; i < 3; ++i) {
    const auto at = text.find(values[i]);
    if (at != std::string::npos) text.replace(at, 2, by[i]);
  }
  return text;
}

// What each code shows for the driver as a whole, for card 3, and for a device.
TEST(DriverStateReport, EveryCodeHasItsTextCaptionAndIconInEachContext) {
  const DeviceContext device{"Tarn8-M Playback 3-4", 48000, 44100};
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.code);
    // All three start as the bare text, which is already right for form p, and for form r without
    // a context, where %s and %d stay unfilled.
    std::string none = row.text, card = row.text, dev = row.text;
    switch (row.form) {
      case 'c':
        // Without a card the frame still prints a number, "Karte #0". A device context names no
        // card either, so it gives the same text.
        none = CardFrame(0, row.text);
        card = CardFrame(3, row.text);
        dev = CardFrame(0, row.text);
        break;
      case 'd':
        none = DeviceFrame("", row.text);
        // With a card number the card frame replaces the device frame, and the closing kNoAudio
        // line goes with it.
        card = CardFrame(3, row.text);
        dev = DeviceFrame("\"Tarn8-M Playback 3-4\"", row.text);
        break;
      case 'r':
        card = CardFrame(3, row.text);
        dev = Replaced(row.text, device.name);
        break;
      default:
        break;
    }
    const std::pair<ReportContext, std::string> cases[] = {{0, none}, {3, card}, {device, dev}};
    for (const auto& [context, text] : cases) {
      const auto box = DriverStateMessage(context, row.code);
      // Ends the test at the first code without a message, as the lines below dereference box.
      ASSERT_TRUE(box.has_value());
      EXPECT_EQ(box->text, text);
      EXPECT_EQ(box->caption, row.caption);
      EXPECT_EQ(box->flags, MB_OK | row.icon);
      EXPECT_EQ(box->owner, 0u);
    }
  }
}

TEST(DriverStateReport, EdgeCasesOfTheFrames) {
  const std::string longName(70, 'N');
  struct Case {
    const char* what;
    ReportContext context;
    int code;
    std::string text;
  } cases[] = {
      {"-30 for card 2", 2, -30,
       CardFrame(2, std::string("Fpga konnte nicht initialisiert werden.\r\n") + kNoAudio)},
      {"-57 without context: two blanks, closing line once", 0, -57,
       "Das Gerät  konnte nicht geöffnet werden. \r\nFehler beim Erzeugen eines Kernel Ereignisobjects.\r\n" +
           std::string(kNoAudio)},
      {"-54 without context keeps its placeholders", 0, -54,
       kRate + "kann nicht bereitgestellt werden.\r\nDer externe Clock entspricht einer Samplerate von %d Hz."},
      {"-54 with a device", DeviceContext{"In 1-2", 48000, 44100}, -54,
       "Die für das Gerät \"In 1-2\" geforderte Samplerate von 48000 Hz kann nicht bereitgestellt werden.\r\n"
       "Der externe Clock entspricht einer Samplerate von 44100 Hz."},
      {"a 70-character name is cut to 63", DeviceContext{longName, 0, 0}, -60,
       DeviceFrame("\"" + std::string(63, 'N') + "\"", "Adat-Monitoring ist aktiv.")},
      {"a long name in the rate form stays whole", DeviceContext{longName, 1, 2}, -52,
       "Die für das Gerät \"" + longName + "\" geforderte Samplerate von 1 Hz stimmt nicht mit der des "
                                           "angeschlossenen und Clock Generators (2 Hz) überein."},
  };
  for (const auto& c : cases) {
    const auto box = DriverStateMessage(c.context, c.code);
    ASSERT_TRUE(box.has_value()) << c.what;
    // Only the text is compared, as the sweep covers captions and flags. The rate texts are
    // written out in full, which checks them without relying on Replaced.
    EXPECT_EQ(box->text, c.text) << c.what;
  }
}

TEST(DriverStateReport, UnknownCodesShowUndefinedAndSilentCodesShowNothing) {
  testsupport::MessageBoxRecorder boxes;
  // These lie just outside the table or in its gaps: 2 is above it and -62 below its lowest code,
  // -61. -48 and -32 are the ends of the gap between -49 and -31, -16 and -9 those of the gap
  // between -17 and -8, and -10 is inside that one.
  for (int code : {2, -9, -62, -48, -32, -16, -10}) {
    EXPECT_TRUE(ReportDriverState(DeviceContext{"x", 1, 2}, code)) << code;
  }
  // Silent codes return false. The count of seven below, one for each undefined code, shows that
  // they added no box.
  for (int code : {1, 0, -50}) EXPECT_FALSE(ReportDriverState(1, code)) << code;
  const auto shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 7u);
  for (const auto& box : shown) {
    EXPECT_EQ(box.text, "Undefined ErrId");
    EXPECT_EQ(box.caption, "Internal Error");
    EXPECT_EQ(box.flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(box.owner, 0u);
  }
}

TEST(DriverStateReport, ReportShowsTheBoxItBuilt) {
  testsupport::MessageBoxRecorder boxes;
  EXPECT_TRUE(ReportDriverState(0, -27));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  // Compared with the built message, as the sweep already pins the wording. The direct dereference
  // relies on -27 having a message.
  EXPECT_EQ(boxes.boxes()[0].text, DriverStateMessage(0, -27)->text);
  EXPECT_EQ(boxes.boxes()[0].caption, kInit);
}

// A driver that was only slow is not one whose program could not be run.
TEST(DriverStateReport, AnUnansweredRequestIsOneErrorBoxThatSaysWhy) {
  const struct {
    ConfigOutcome outcome;
    const char* first;
    bool notRun;
  } cases[] = {
      {ConfigOutcome::NotRun, "Der Tarn 8 Midi Treiber konnte nicht erreicht werden.", true},
      {ConfigOutcome::TimedOut, "Der Tarn 8 Midi Treiber hat nicht rechtzeitig geantwortet.", false},
  };
  for (const auto& c : cases) {
    testsupport::MessageBoxRecorder boxes;
    ReportDriverUnreachable(c.outcome);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const auto box = boxes.boxes()[0];
    // A search with rfind from position 0 can match only at the start, so this checks how the text
    // begins; a miss gives npos, not 0.
    EXPECT_EQ(box.text.rfind(c.first, 0), 0u) << box.text;
    // The remark about running the program has to be there for NotRun and absent for TimedOut.
    EXPECT_EQ(box.text.find("ließ sich nicht ausführen") != std::string::npos, c.notRun) << box.text;
    EXPECT_EQ(box.caption, kErr);
    EXPECT_EQ(box.flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(box.owner, 0u);
  }
}

}  // namespace
