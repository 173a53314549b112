// The configuration window's wiring: every control tells its change at once,
// Load puts the file on the window, the external-control frames, Test VNA
// and ShowState. Controls are found by their object names.
#include "display/config/vna_control.h"
#include "tests/qt_app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QApplication>

#include <gtest/gtest.h>

namespace {

// The help address given to both the window and VnaConfig::Defaults, so that a window reset to
// defaults shows the same help page it was built with.
const std::string kHelp = "file:///opt/vna/docs/manual.md";

struct Rig {
    // Members are initialised in declaration order, so App() runs before the directory, the window
    // and the spy below are built.
    bool ready = App();
    // The window is given this folder's path, and the tests find its saved file there as
    // tavrel.Cfg. The folder is declared before the window so that it exists before the window is
    // constructed.
    QTemporaryDir dir;
    VnaControl w{dir.path(), kHelp};
    // Connected as soon as the window exists, so it records every ConfigChanged from then on. Each
    // test can therefore count emissions from zero.
    QSignalSpy changed{&w, &VnaControl::ConfigChanged};

    template <typename T>
    T* get(const char* name) {
        // The control is looked up by its object name anywhere below the window. A missing one
        // fails the test with that name, and null is still returned to the caller.
        T* c = w.findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Reads the VnaConfig carried by the most recent ConfigChanged. Callers first check that at
    // least one change has been recorded.
    VnaConfig last() const { return changed.last().at(0).value<VnaConfig>(); }
};

// Walks upward from the widget itself through its parents and returns the nearest QGroupBox, or
// null if none encloses it. Comparing two results shows whether two controls share a frame.
QGroupBox* FrameOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* g = qobject_cast<QGroupBox*>(p))
            return g;
    return nullptr;
}

} // namespace

TEST(VnaControlWindow, EveryControlTellsItsChangeAtOnce) {
    // QSignalSpy can only store a VnaConfig argument, and value<VnaConfig>() can only read it
    // back, once the type is registered with the meta-type system.
    qRegisterMetaType<VnaConfig>();
    Rig r;
    r.w.setConfig(VnaConfig::Defaults(kHelp));
    // setConfig only fills the controls. Only a user's edit may emit ConfigChanged.
    EXPECT_EQ(r.changed.count(), 0);  // showing settings tells nobody

    r.get<QRadioButton>("VNAType_2")->click();
    // One click gives exactly one emission, so every control reports at once rather than on a
    // later apply.
    ASSERT_EQ(r.changed.count(), 1);
    EXPECT_EQ(r.last().VNAType, 2);
    r.get<QRadioButton>("Portno_1")->click();
    EXPECT_EQ(r.last().VNAPort, "&H378");
    r.get<QRadioButton>("TCPIPProt")->click();
    EXPECT_FALSE(r.last().DDEProt);
    QTest::keyClicks(r.get<QLineEdit>("VnaTClock"), "9");
    // keyClicks inserts at the cursor, which sits at the end after setConfig. The typed "9" is
    // therefore appended to the shown clock, and the full text is reported.
    EXPECT_EQ(r.last().VNAClock, "148.3449");
    r.get<QLineEdit>("VisHelppage")->clear();
    QTest::keyClicks(r.get<QLineEdit>("VisHelppage"), "http://h");
    EXPECT_EQ(r.last().Helppage, "http://h");
    QTest::keyClicks(r.get<QLineEdit>("LT2440SRP_0"), "1");
    // The same appending rule applies here: the field held "8", and typing "1" gives "81".
    EXPECT_EQ(r.last().LT2440SRP[0], "81");
    r.get<QLineEdit>("TCPIPPORT")->clear();
    QTest::keyClicks(r.get<QLineEdit>("TCPIPPORT"), "5432");
    EXPECT_EQ(r.last().TCPIPPORT, "5432");
    r.get<QCheckBox>("TCPRemote")->click();
    EXPECT_TRUE(r.last().TCPRemote);
    r.get<QCheckBox>("SparmSw")->click();
    // The value is compared exactly, spaces included.
    EXPECT_EQ(r.last().SwitchOption, " Switch ");
    r.get<QComboBox>("Driver")->setCurrentIndex(1);
    EXPECT_EQ(r.last().Driver, DriverKind::Ppdev);
    QTest::keyClicks(r.get<QLineEdit>("DriverDevice"), "/dev/my port");
    EXPECT_EQ(r.last().DriverDevice, "/dev/my port");
    r.get<QComboBox>("SimDut")->setCurrentText("att10");
    EXPECT_EQ(r.last().SimDut, "att10");
    r.get<QSpinBox>("ExtSorel")->setValue(2);
    EXPECT_EQ(r.last().ExtSorel, 2);
    r.get<QSpinBox>("ExtByte_4")->setValue(99);
    // ExtByte_n feeds ExtBytes[n-1]: ExtByte_4 sets the last entry to 99, and the others keep
    // their default of 1.
    EXPECT_EQ(r.last().ExtBytes, (std::array<int, 4>{1, 1, 1, 99}));

    // Settings that only the next start can use say so in their frames.
    for (const char* name : {"TCPIPPORT", "Portno_0", "VnaTClock", "Driver"}) {
        // Only controls whose values take effect at the next start must have the note in their
        // frame.
        QGroupBox* frame = FrameOf(r.get<QWidget>(name));
        ASSERT_NE(frame, nullptr) << name;
        bool noted = false;
        // Several labels may carry this name. Any one of them with the exact text counts.
        for (QLabel* l : frame->findChildren<QLabel*>("NextStartNote"))
            noted = noted || l->text() == "Takes effect at the next start.";
        EXPECT_TRUE(noted) << name;
    }
    // The VNA type frame has no note, so the note belongs to particular frames and not to the
    // whole window.
    EXPECT_EQ(FrameOf(r.get<QWidget>("VNAType_0"))->findChildren<QLabel*>("NextStartNote").size(),
              0);
}

TEST(VnaControlWindow, LoadPutsTheFileOnTheWindowAndPathsSurviveSave) {
    qRegisterMetaType<VnaConfig>();
    Rig r;
    QSignalSpy loaded(&r.w, &VnaControl::ConfigLoaded);
    // The path contains spaces and an extra dot, so the save and load must keep it whole.
    r.get<QComboBox>("SimDut")->setCurrentText("/home/me/My Filters/bpf 10.7.s2p");
    r.get<QRadioButton>("VNAType_0")->click();
    r.get<QSpinBox>("ExtByte_2")->setValue(200);
    r.get<QPushButton>("SavCfg")->click();

    r.w.setConfig(VnaConfig::Defaults(kHelp));
    // The defaults clear SimDut, so the value seen after Load can only have come from the file.
    EXPECT_EQ(r.get<QComboBox>("SimDut")->currentText(), "");
    r.get<QPushButton>("LoadCfg")->click();
    ASSERT_EQ(loaded.count(), 1);
    // ConfigLoaded carries the configuration that was read, separately from ConfigChanged.
    const auto cfg = loaded.at(0).at(0).value<VnaConfig>();
    EXPECT_EQ(cfg.SimDut, "/home/me/My Filters/bpf 10.7.s2p");
    EXPECT_EQ(r.get<QComboBox>("SimDut")->currentText(), "/home/me/My Filters/bpf 10.7.s2p");
    EXPECT_TRUE(r.get<QRadioButton>("VNAType_0")->isChecked());
    EXPECT_EQ(r.get<QSpinBox>("ExtByte_2")->value(), 200);
    // ExtByte_2 lands in ExtBytes[1], the same offset by one as ExtByte_4 above.
    EXPECT_EQ(cfg.ExtBytes[1], 200);

    // A file edited outside: Load shows its values, not the window's.
    QFile f(r.dir.filePath("tavrel.Cfg"));
    // Append leaves what Save wrote and adds lines after it. The test expects the added values to
    // be the ones shown.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("Typ=VNA1LT2440\nClk=150.5\n");
    f.close();
    // The window is moved to a third type, so seeing type 2 after Load proves that the file's
    // value replaced the window's.
    r.get<QRadioButton>("VNAType_1")->click();
    r.get<QPushButton>("LoadCfg")->click();
    EXPECT_TRUE(r.get<QRadioButton>("VNAType_2")->isChecked());
    EXPECT_EQ(r.get<QLineEdit>("VnaTClock")->text(), "150.5");
    EXPECT_EQ(loaded.last().at(0).value<VnaConfig>().VNAType, 2);
}

TEST(VnaControlWindow, ExternalControlTestVnaAndShowState) {
    qRegisterMetaType<VnaConfig>();
    Rig r;
    auto* byte0 = r.get<QGroupBox>("ExtByte0");
    auto* byte13 = r.get<QGroupBox>("ExtByte13");
    EXPECT_EQ(byte0->title(), "External Control Byte 0");
    EXPECT_EQ(byte13->title(), "External Control Byte 1-3");
    QStringList labels;
    for (QLabel* l : r.w.findChildren<QLabel*>())
        labels << l->text();
    for (const char* t : {"Calibration Head", "Attenuator", "Control", "Reflection",
                          "Sorel Clock Bit 0-1"})
        EXPECT_TRUE(labels.contains(t)) << t;
    EXPECT_NE(byte0->findChild<QGroupBox*>(), nullptr);
    EXPECT_EQ(byte0->findChild<QGroupBox*>()->title(), "S-Parameter Switch Bit 2-3");
    // Five bytes are shown, B0 to B4. B0 = 12 is binary 1100, so bits 2 and 3 are set and both
    // switch boxes are checked.
    r.w.ShowUserBytes({12, 1, 200, 1, 7});
    EXPECT_TRUE(r.get<QCheckBox>("ExtSwibri")->isChecked());
    EXPECT_TRUE(r.get<QCheckBox>("ExtSwipor")->isChecked());
    // These boxes only show the state reported back, so the user cannot change them.
    EXPECT_FALSE(r.get<QCheckBox>("ExtSwibri")->isEnabled());
    EXPECT_EQ(r.get<QLabel>("UserBytes")->text(), "B0..B4 = 12 1 200 1 7");
    // B0 = 4 is binary 100, so only bit 2 is set, and the test expects ExtSwipor to clear.
    r.w.ShowUserBytes({4, 1, 1, 1, 1});
    EXPECT_FALSE(r.get<QCheckBox>("ExtSwipor")->isChecked());

    QSignalSpy test(&r.w, &VnaControl::TestVnaRequested);
    auto* button = r.get<QPushButton>("TestVNA");
    EXPECT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(test.count(), 1);
    r.w.ShowTestResult("Link to the server: up\nTest VNA running...",
                       VnaControl::TestState::Running);
    EXPECT_FALSE(button->isEnabled());
    r.w.ShowTestResult("Test VNA failed: x", VnaControl::TestState::Failed);
    // A Failed result enables the button again, and the label shows only the newest text.
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(r.get<QLabel>("TestResult")->text(), "Test VNA failed: x");

    QSignalSpy state(&r.w, &VnaControl::ShowStateChanged);
    auto* show = r.get<QCheckBox>("ShowState");
    EXPECT_TRUE(show->isEnabled());
    show->click();
    show->click();
    ASSERT_EQ(state.count(), 2);
    // Each click emits the box's new checked state: first true, then false.
    EXPECT_TRUE(state.at(0).at(0).toBool());
    EXPECT_FALSE(state.at(1).at(0).toBool());
}

TEST(VnaControlWindow, RemoteServerAndKeyFileSitBesideRemoteAndTheFileReadsBackExactly) {
    qRegisterMetaType<VnaConfig>();
    Rig r;
    auto* remote = r.get<QCheckBox>("TCPRemote");
    auto* remoteServer = r.get<QCheckBox>("RemoteServer");
    auto* key = r.get<QLineEdit>("KeyFile");
    EXPECT_EQ(remoteServer->text(), "Remote server");
    // Both new controls share TCPRemote's frame.
    EXPECT_EQ(FrameOf(remoteServer), FrameOf(remote));
    EXPECT_EQ(FrameOf(key), FrameOf(remote));
    EXPECT_NE(r.w.findChild<QPushButton*>("KeyFileBrowse"), nullptr);

    remoteServer->click();
    ASSERT_EQ(r.changed.count(), 1);
    EXPECT_TRUE(r.last().RemoteServer);
    // RemoteServer is stored on its own, and checking it leaves TCPRemote off.
    EXPECT_FALSE(r.last().TCPRemote);
    QTest::keyClicks(key, "/home/me/My Keys/lab.key");
    EXPECT_EQ(r.last().KeyFile, "/home/me/My Keys/lab.key");
    EXPECT_TRUE(r.last().RemoteServer);

    // Saved, shown again from defaults, loaded: the window and the file agree.
    r.get<QPushButton>("SavCfg")->click();
    QFile f(r.dir.filePath("tavrel.Cfg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    f.close();
    // The two keys must be adjacent and in this order. The key path is quoted and keeps its
    // spaces.
    EXPECT_TRUE(saved.contains("\nRemoteServer=YES\nKeyFile=\"/home/me/My Keys/lab.key\"\n"))
        << saved.toStdString();
    r.w.setConfig(VnaConfig::Defaults(kHelp));
    EXPECT_FALSE(remoteServer->isChecked());
    EXPECT_EQ(key->text(), "");
    r.get<QPushButton>("LoadCfg")->click();
    EXPECT_TRUE(remoteServer->isChecked());
    EXPECT_EQ(key->text(), "/home/me/My Keys/lab.key");
    r.get<QPushButton>("SavCfg")->click();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Loading and saving again must reproduce the file byte for byte.
    EXPECT_EQ(f.readAll(), saved);
}

// A clock or a TCP port the server could not use is refused where it is
// typed: the field turns red with the reason, the program keeps the last
// usable settings and nothing is saved until it is mended.
TEST(VnaControlWindow, ValuesThatCannotBeUsedAreRefusedAtOnce) {
    // Needed so the spy can hold VnaConfig arguments, as in the tests above.
    qRegisterMetaType<VnaConfig>();
    Rig r;
    // Collects the texts the window reports, including the reason a save was refused.
    QSignalSpy messages(&r.w, &VnaControl::Message);
    // The tests assert that this file does not exist until the last, valid save.
    const QString cfg = r.dir.filePath("tavrel.Cfg");
    auto* clock = r.get<QLineEdit>("VnaTClock");
    auto* port = r.get<QLineEdit>("TCPIPPORT");
    auto* save = r.get<QPushButton>("SavCfg");
    const struct {
        QLineEdit* field;
        const char* text;
    } bad[] = {{clock, "abc"}, {clock, "148,3"}, {clock, "0"}, {port, "99999999"},
               {port, "0"}, {port, "54.5"}, {port, ""}, {r.get<QLineEdit>("LT2440SRP_2"), "x"}};
    // Returns the value the program was last told for the given field, or "(nothing)" if no change
    // has been emitted yet. The loop uses it to check that a refused text never reaches the
    // program.
    auto told = [&](QLineEdit* f) {
        if (r.changed.isEmpty())
            return std::string("(nothing)");
        const VnaConfig c = r.last();
        return f == clock ? c.VNAClock : f == port ? c.TCPIPPORT : c.LT2440SRP[2];
    };
    for (const auto& b : bad) {
        b.field->clear();
        // clear() is a programmatic change and does not emit textEdited. An empty text cannot be
        // typed, so that case emits textEdited by hand.
        if (*b.text)
            QTest::keyClicks(b.field, b.text);
        else
            emit b.field->textEdited(QString());
        EXPECT_NE(told(b.field), b.text) << "told to the program";
        EXPECT_TRUE(b.field->styleSheet().contains("background")) << b.text;
        EXPECT_TRUE(b.field->toolTip().contains("Allowed")) << b.field->toolTip().toStdString();
        EXPECT_FALSE(save->isEnabled()) << b.text;
        // Called directly because clicking a disabled button does nothing. This checks that the
        // slot itself refuses to save.
        r.w.SavCfg_Click();
        EXPECT_FALSE(QFile::exists(cfg)) << b.text << " was saved";
        ASSERT_FALSE(messages.isEmpty());
        // takeLast removes the message, so each pass checks a message produced by its own attempt.
        EXPECT_TRUE(messages.takeLast().at(0).toString().startsWith("The configuration was not saved."));
        // Mended again.
        b.field->clear();
        // Each field gets a valid value again, which must clear the red style and enable Save
        // before the next case.
        QTest::keyClicks(b.field, b.field == clock ? "148.344" : b.field == port ? "54321" : "2");
        EXPECT_TRUE(b.field->styleSheet().isEmpty()) << b.text;
        EXPECT_TRUE(save->isEnabled()) << b.text;
    }
    // After the loop the program holds the last valid values typed.
    EXPECT_EQ(r.last().VNAClock, "148.344");
    EXPECT_EQ(r.last().TCPIPPORT, "54321");
    save->click();
    EXPECT_TRUE(QFile::exists(cfg));
}
