// Wiring of the main window, the configuration window and the diagnostic
// window: controls found by their names drive the logic behind them.
#include "display/app/calibration.h"
#include "display/app/calibration_windows.h"
#include "display/app/frm_debug.h"
#include "display/app/help_window.h"
#include "tests/qt_app.h"
#include "display/app/master_session.h"
#include "display/app/master_window.h"
#include "display/calib/calib_table.h"
#include "display/config/vna_control.h"
#include "display/sfile/touchstone_reader.h"
#include "link/messages.h"
#include "display/graph/skala.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QDockWidget>
#include <QSettings>
#include <QTextBrowser>
#include <QUrl>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Rig builds one session over a fresh MeasureState and CalibTable and one window over that
// session, with a temporary directory as the working directory. Members are destroyed in reverse
// order, so the window goes first, then the session, then the directory, table and state.
struct Rig {
    std::unique_ptr<MeasureState> s = std::make_unique<MeasureState>();
    std::unique_ptr<CalibTable> cal = std::make_unique<CalibTable>();
    QTemporaryDir dir;
    std::unique_ptr<MasterSession> m;
    std::unique_ptr<Master> w;
    QList<QByteArray> sent;
    Rig() {
        // Called before any widget or session object is constructed.
        App();
        m = std::make_unique<MasterSession>(*s, *cal);
        StartOptions o;
        o.workDir = dir.path();
        m->setOptions(o);
        w = std::make_unique<Master>(*m);
        w->setModalMessages(false);
        // Every command text the session emits is appended to sent in order, so tests can compare
        // the exact sequence with a list or take its last entry.
        QObject::connect(m.get(), &MasterSession::CommandText,
                         [this](const QByteArray& t) { sent << t; });
        // Scale values are in tenths of a hertz. The outer limits are 40 kHz to 61 MHz, and the
        // swept range inside them is 1 MHz to 60 MHz. This is the "1000K to 60M" that the status
        // texts quote.
        Skala& f = m->Scales(4);
        f.setLow(400000);
        f.setHigh(610000000);
        f.setMin(10000000);
        f.setMax(600000000);
        // Writes the range into the text fields before the window is shown, so tests start from
        // fields that match the scale.
        m->sweep().FillFields();
        w->show();
    }
    // Looks a control up by its object name. EXPECT_NE records the missing name and lets the test
    // go on, so one run lists every absent control; the caller gets the null pointer back.
    template <typename T>
    T* Find(const char* name) {
        T* x = w->findChild<T*>(name);
        EXPECT_NE(x, nullptr) << name;
        return x;
    }
};

} // namespace

TEST(MasterWindow, EveryDocumentedControlIsThere) {
    Rig r;
    // Each name is only looked up; a failure comes from Find when the control is absent.
    for (const char* a : {"MenuConW", "MnuDisplay", "MenuCal", "MnuArr_0", "MnuArr_1",
                          "MnuArr_2", "NmuHelp", "SpeedSelect", "TimeSlct", "MnuMarker",
                          "MnuMrkQrg", "MnuMrkS11", "MnuMrkS22H"})
        r.Find<QAction>(a);
    for (const char* b : {"Command2", "DUMDUM", "DoSavSparm", "ScanCalib", "ScanCalRdy",
                          "VnaMessure", "ConfigDone", "TulBut_0", "TulBut_6", "QrgInfo",
                          "LCommand1", "LCommand3"})
        r.Find<QPushButton>(b);
    for (const char* e : {"QStart", "QEnd", "Qcent", "QSpan"})
        r.Find<QLineEdit>(e);
    // Windows that come later are announced, not pretended.
    EXPECT_TRUE(r.Find<QAction>("MnuDisplay")->isEnabled()) << "the display settings window is built";
    EXPECT_FALSE(r.Find<QAction>("MenuCal")->isEnabled());
    EXPECT_FALSE(r.Find<QPushButton>("ScanCalib")->isEnabled());
    EXPECT_TRUE(r.Find<QPushButton>("DoSavSparm")->isEnabled());
    EXPECT_FALSE(r.Find<QPushButton>("ConfigDone")->isVisible());
}

// Start below the swept range so that typing into QStart has a visible effect.
TEST(MasterWindow, TypingIntoTheFieldsMovesTheRange) {
    Rig r;
    r.m->Scales(4).setMin(5000000);
    r.m->sweep().FillFields();
    auto* start = r.Find<QLineEdit>("QStart");
    ASSERT_TRUE(start->isVisible());
    // Typing "1M" sets the minimum to 10000000 (1 MHz). The other fields follow from 1M to 60M:
    // the centre is (1+60)/2 = 30.5M and the span is 60-1 = 59M.
    start->setText("1M");
    EXPECT_EQ(r.m->Scales(4).min(), 10000000);
    EXPECT_EQ(r.Find<QLineEdit>("Qcent")->text(), "30.5M");
    EXPECT_EQ(r.Find<QLineEdit>("QSpan")->text(), "59M");
    EXPECT_FALSE(r.Find<QLineEdit>("Qcent")->isVisible());
    // The QScaMo buttons switch the field layout. With QScaMo_2, start and end are hidden and the
    // step buttons and read-out appear; QScaMo_0 shows centre and span.
    r.Find<QRadioButton>("QScaMo_2")->click();
    EXPECT_FALSE(start->isVisible());
    EXPECT_TRUE(r.Find<QPushButton>("TulBut_3")->isVisible());
    EXPECT_TRUE(r.Find<QPushButton>("QrgInfo")->isVisible());
    r.Find<QRadioButton>("QScaMo_0")->click();
    EXPECT_EQ(r.Find<QPushButton>("LCommand1")->text(), "Center");
}

TEST(MasterWindow, MenusAndButtonsReachTheLogic) {
    Rig r;
    // The first trigger turns the default time of 20 into 1 (see the persistence test), and the
    // command count it causes is pinned exactly.
    r.Find<QAction>("TimeSlct")->trigger();
    EXPECT_EQ(r.Find<QAction>("TimeSlct")->text(), "Time=1");
    EXPECT_EQ(r.sent.size(), 204);
    r.Find<QAction>("SpeedSelect")->trigger();  // alternative clocking type by default
    EXPECT_EQ(r.Find<QAction>("SpeedSelect")->text(), "Speed=1");

    // Cleared so that only the commands caused by the next clicks are compared.
    r.sent.clear();
    r.Find<QPushButton>("VnaMessure")->click();  // no switch option: stop, red
    EXPECT_EQ(r.Find<QPushButton>("VnaMessure")->text(), "Configuration S12");
    EXPECT_EQ(r.sent, QList<QByteArray>({"0006 "}));
    auto* done = r.Find<QPushButton>("ConfigDone");
    EXPECT_TRUE(done->isVisible());
    // Config Done hides itself again and sends a different command from the one the measure button
    // sent.
    done->click();
    EXPECT_FALSE(done->isVisible());
    EXPECT_EQ(r.sent.back(), "0005  0 ");

    FrmDebug* debug = r.w->frmDebug();
    QWidget* sub = debug->parentWidget();
    // The diagnostic window's container may start shown or hidden, so the check only requires that
    // Command2 flips its state.
    const bool shown = sub->isVisible();
    r.Find<QPushButton>("Command2")->click();
    EXPECT_NE(sub->isVisible(), shown);
    r.Find<QAction>("MenuConW")->trigger();  // hides the configuration window
    EXPECT_FALSE(r.w->vnaControl()->parentWidget()->isVisible());
}

TEST(DiagnosticWindow, ShowsValuesAndDrift) {
    Rig r;
    FrmDebug* d = r.w->frmDebug();
    // From 3 and 4 the third label shows 5, which is sqrt(3*3 + 4*4).
    d->showri(3, 4);
    EXPECT_EQ(d->findChild<QLabel*>("Label1")->text(), "3");
    EXPECT_EQ(d->findChild<QLabel*>("Label2")->text(), "4");
    EXPECT_EQ(d->findChild<QLabel*>("Label9")->text(), "5");
    // The offset is shown as text, and the meter widget exposes its reading through a dynamic
    // "Value" property.
    d->ShowTempOffset(-2500);
    EXPECT_EQ(d->findChild<QLabel*>("TempOffset")->text(), "-2500");
    EXPECT_DOUBLE_EQ(d->findChild<QWidget*>("Meter1")->property("Value").toDouble(), 0.25);
    auto* corr = d->findChild<QCheckBox*>("TempCorr");
    corr->setChecked(false);
    EXPECT_FALSE(r.m->TempCorr());  // the data path asks the box
    corr->setChecked(true);
    EXPECT_TRUE(r.m->TempCorr());
}

TEST(ConfigurationWindow, SaveAndLoadGiveBackEverySetting) {
    Rig r;
    VnaControl* c = r.w->vnaControl();
    c->findChild<QRadioButton*>("TCPIPProt")->setChecked(true);
    c->findChild<QLineEdit*>("TCPIPPORT")->setText("60000");
    c->findChild<QRadioButton*>("Portno_2")->setChecked(true);
    c->findChild<QLineEdit*>("LT2440SRP_3")->setText("7");
    // The first click happens before the connection and only turns the switch on. The next click
    // turns it off and reports an empty option; the one after turns it on and reports " Switch ".
    c->findChild<QCheckBox*>("SparmSw")->click();
    QString option;
    QObject::connect(c, &VnaControl::SwitchOptionChanged, [&](const QString& o) { option = o; });
    c->findChild<QCheckBox*>("SparmSw")->click();
    EXPECT_EQ(option, "");
    c->findChild<QCheckBox*>("SparmSw")->click();
    EXPECT_EQ(option, " Switch ");
    // The file is written into the session's working directory under a fixed name.
    c->findChild<QPushButton*>("SavCfg")->click();
    ASSERT_TRUE(QFile::exists(r.dir.filePath("tavrel.Cfg")));

    // Resetting the controls to defaults means every value checked below must come back from the
    // file.
    c->setConfig(VnaConfig::Defaults(""));
    VnaConfig loaded;
    QObject::connect(c, &VnaControl::ConfigLoaded, [&](const VnaConfig& x) { loaded = x; });
    c->findChild<QPushButton*>("LoadCfg")->click();
    EXPECT_FALSE(loaded.DDEProt);
    EXPECT_EQ(loaded.TCPIPPORT, "60000");
    EXPECT_EQ(loaded.Portno, 2);
    // Never set above, so this default must survive the save and load round trip.
    EXPECT_EQ(loaded.VNAPort, "&H3BC");
    EXPECT_EQ(loaded.LT2440SRP[3], "7");
    EXPECT_TRUE(loaded.SparmSw);
    EXPECT_EQ(c->findChild<QLineEdit*>("TCPIPPORT")->text(), "60000");
    // Loading also reaches the session's config, not only the controls.
    EXPECT_EQ(r.m->config().TCPIPPORT, "60000");  // the main window took it over
}

TEST(MasterWindow, TheConfigurationMenuTickFollowsTheWindowHoweverItCloses) {
    Rig r;
    auto* menu = r.Find<QAction>("MenuConW");
    // The configuration window is hosted in a dock widget, and the menu tick must track that dock.
    auto* sub = qobject_cast<QDockWidget*>(r.w->vnaControl()->parentWidget());
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(sub->isVisible());
    EXPECT_TRUE(menu->isChecked());
    sub->close();  // its title-bar button
    EXPECT_FALSE(sub->isVisible());
    EXPECT_FALSE(menu->isChecked());
    // A single trigger both shows the dock and ticks the menu; no second click is needed.
    menu->trigger();  // one choice brings it back
    EXPECT_TRUE(sub->isVisible());
    EXPECT_TRUE(menu->isChecked());
    menu->trigger();
    EXPECT_FALSE(sub->isVisible());
    EXPECT_FALSE(menu->isChecked());
}

TEST(MasterWindow, SaveS2PProposesTheTitleInTheWorkingDirectoryAndAddsTheSuffix) {
    Rig r;
    // One complete sweep of three points (Save writes complete sweeps only).
    std::string sweep;
    // Rows come in pairs that share a frequency through row / 2 (10000000 is 1 MHz). The file read
    // back must report three points.
    for (int16_t row = 0; row < 8; ++row)
        sweep += msg::DataReady(0, row, 10000000 * (row / 2), row % 2 ? 8 : 0, 1000 + row, row, 0,
                                24, 20, 0, 0, 0, 0, 0);
    // EndScan completes the sweep; without it there would be no complete sweep to save.
    r.m->arrivalproc(QByteArray::fromStdString(sweep + msg::EndScan()));
    QString shownDir, shownName;
    // A zero-delay timer runs from the nested loop of the modal dialog while click() is still
    // blocked. The lambda can therefore inspect the dialog and accept it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shownDir = dialog->directory().absolutePath();
        // "fileNameEdit" is the name Qt's own file dialog gives its file name field.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        shownName = name->text();
        name->setText(r.dir.filePath("result"));  // typed without a suffix
        static_cast<QDialog*>(dialog)->accept();  // as its Save button does
    });
    r.sent.clear();
    r.Find<QPushButton>("DoSavSparm")->click();
    // The proposal is the working directory with "Measurement" as the name, and ".S2P" is appended
    // to a name typed without a suffix.
    EXPECT_EQ(shownDir.toStdString(), QDir(r.dir.path()).absolutePath().toStdString());
    EXPECT_EQ(shownName.toStdString(), "Measurement");
    EXPECT_FALSE(QFile::exists(r.dir.filePath("result")));
    ASSERT_TRUE(QFile::exists(r.dir.filePath("result.S2P")));
    // The link paused around the dialog, and the program reads the file back.
    EXPECT_EQ(r.sent, QList<QByteArray>({"0007 ", "0008 "}));
    SdataHeadRec head;
    auto table = std::make_unique<SdataTable>();
    const TouchstoneStatus st =
        ReadTouchstone(r.dir.filePath("result.S2P").toStdString(), *table, head);
    EXPECT_TRUE(st.ok) << st.message;
    EXPECT_EQ(head.Length, 3);
}

// A text the sweep cannot take marks its field (red, the reason as tooltip),
// says so in the status bar and leaves the range as it was.
TEST(MasterWindow, ASweepFieldThatCannotBeUsedTurnsRedAndTheSweepStays) {
    Rig r;
    auto* start = r.Find<QLineEdit>("QStart");
    auto* end = r.Find<QLineEdit>("QEnd");
    auto* status = r.Find<QLabel>("StatusText");
    // Kept so the test can check that a valid entry brings back the field's original tooltip.
    const QString ownTip = start->toolTip();
    const struct {
        QLineEdit* field;
        const char* text;
        const char* why;
    } cases[] = {{start, "abc", "not a frequency"}, {start, "-5M", "negative"},
                 {end, "5000M", "above the highest"}, {start, "60M", "not below the end"},
                 {start, "5", "no unit"}, {end, "", "empty"}};
    // Fields are not reset between cases, so an earlier case can leave its field red. Each check
    // reads only the current case's field, the shared status line and the unchanged range. "60M"
    // fails for start because it equals the end; "5000M" fails for end because it is above 61M.
    for (const auto& c : cases) {
        c.field->setText(c.text);
        EXPECT_EQ(r.m->Scales(4).min(), 10000000) << c.text;
        EXPECT_EQ(r.m->Scales(4).max(), 600000000) << c.text;
        EXPECT_TRUE(c.field->toolTip().contains(c.why)) << c.field->toolTip().toStdString();
        EXPECT_TRUE(c.field->styleSheet().contains("background")) << c.text;
        EXPECT_TRUE(status->text().contains("The sweep stays at 1000K to 60M"))
            << status->text().toStdString();
        // A rejected text must not schedule a sweep update.
        EXPECT_FALSE(r.m->sweep().ScanUpdateTimer().isActive()) << c.text;
    }
    // End is set back to its current 60M first, which clears its red mark. Start "2M" is then
    // accepted as 20000000 and starts the update timer.
    end->setText("60M");
    start->setText("2M");
    EXPECT_EQ(r.m->Scales(4).min(), 20000000);
    EXPECT_EQ(start->toolTip(), ownTip);
    EXPECT_TRUE(start->styleSheet().isEmpty());
    EXPECT_TRUE(r.m->sweep().ScanUpdateTimer().isActive());

    // Centre and span: a range beyond the limits belongs to the edited field.
    r.Find<QRadioButton>("QScaMo_0")->click();
    auto* centre = r.Find<QLineEdit>("Qcent");
    // The range is now 2M to 60M, so the span is 58M. A centre of 58M gives 29M to 87M, which is
    // past the 61M limit, so the centre field carries the error and the maximum stays.
    centre->setText("58M");  // with the span 58M: 29M to 87M
    EXPECT_TRUE(centre->toolTip().contains("87M")) << centre->toolTip().toStdString();
    EXPECT_EQ(r.m->Scales(4).max(), 600000000);
    // A 4M span about the 58M centre gives 56M to 60M, which fits, so both values are taken and
    // the centre's mark clears.
    r.Find<QLineEdit>("QSpan")->setText("4M");
    EXPECT_EQ(r.m->Scales(4).min(), 560000000);
    EXPECT_EQ(r.m->Scales(4).max(), 600000000);
    EXPECT_TRUE(centre->styleSheet().isEmpty()) << "the span made the centre usable";
}

// Step mode: the read-out is the centre of the swept range; Up and Dn that
// cannot move at full span say why.
TEST(MasterWindow, StepModeShowsTheCentreOfTheRangeAndSaysWhyUpAndDnStay) {
    Rig r;
    r.m->Scales(4).setMin(50000000);   // 5 MHz
    r.m->Scales(4).setMax(160000000);  // 16 MHz
    // Recomputes the limits from the new min and max before step mode reads them.
    r.m->sweep().GetQRGLimits();
    r.Find<QRadioButton>("QScaMo_2")->click();
    // The read-out centre is (5 + 16) / 2 = 10.5 MHz, printed as 10500Khz.
    EXPECT_TRUE(r.Find<QPushButton>("QrgInfo")->text().startsWith("Center= 10500Khz "))
        << r.Find<QPushButton>("QrgInfo")->text().toStdString();

    // Min and max equal to the outer limits make a full span, the case where Up and Dn cannot
    // move.
    r.m->Scales(4).setMin(400000);
    r.m->Scales(4).setMax(610000000);
    auto* status = r.Find<QLabel>("StatusText");
    // TulBut_0 is Up and TulBut_6 is Dn, matching the status text checked below.
    for (const char* b : {"TulBut_0", "TulBut_6"}) {
        status->clear();
        r.Find<QPushButton>(b)->click();
        EXPECT_EQ(r.m->Scales(4).min(), 400000);
        EXPECT_EQ(r.m->Scales(4).max(), 610000000);
        EXPECT_TRUE(status->text().contains(b == std::string("TulBut_0") ? "Up does not move"
                                                                        : "Dn does not move"))
            << status->text().toStdString();
    }
}

// The sweep range, speed and time of one run are those of the next.
TEST(MasterWindow, TheSweepLastsFromOneStartToTheNext) {
    QTemporaryDir dir;
    const QString file = dir.filePath("tavrel13.ini");
    {
        Rig r;
        // Saving later goes to the file named here, since SaveSettings takes no path.
        r.w->RestoreSettings(file);  // the first run: no file yet
        r.Find<QLineEdit>("QEnd")->setText("30M");
        r.Find<QLineEdit>("QStart")->setText("2M");
        r.Find<QAction>("TimeSlct")->trigger();     // 20 -> 1
        r.Find<QAction>("TimeSlct")->trigger();     // 1 -> 2
        r.Find<QAction>("SpeedSelect")->trigger();  // 0 -> 1
        r.w->SaveSettings();
    }
    // A new Rig starts from the defaults, so every value below must come from the file.
    Rig r;
    r.sent.clear();
    r.w->RestoreSettings(file);
    EXPECT_EQ(r.m->Scales(4).min(), 20000000);
    EXPECT_EQ(r.m->Scales(4).max(), 300000000);
    EXPECT_EQ(r.s->FilterTime, 2);
    EXPECT_EQ(r.s->SpeedSelected, 1);
    // The restored range is also written back into the field, not only into the scale.
    EXPECT_EQ(r.Find<QLineEdit>("QStart")->text(), "2M");
    EXPECT_EQ(r.Find<QAction>("TimeSlct")->text(), "Time=2");
    // The restored sweep is the one sent.
    EXPECT_TRUE(r.sent.contains("0001  0  100  20000000  300000000  1  2  24  0  1  1  1  1 "))
        << r.sent.join('|').toStdString();

    // A value out of range is skipped: the rest still lasts.
    {
        // QSettings writes the file when it goes out of scope at the closing brace, before the
        // next Rig reads it.
        QSettings q(file, QSettings::IniFormat);
        q.setValue("sweep/time", 3);
    }
    Rig again;
    again.w->RestoreSettings(file);
    // Only the rejected time falls back to its default of 20; the range from the same file is
    // still applied.
    EXPECT_EQ(again.s->FilterTime, 20);
    EXPECT_EQ(again.m->Scales(4).min(), 20000000);
}

// Help shows the shipped manual in the program, rendered with its pictures,
// and finds text in it.
TEST(MasterWindow, HelpShowsTheManualRenderedAndSearchable) {
    Rig r;
    // Points the help page at the manual that is built into the program.
    r.s->Helppage = r.m->builtInHelp().toStdString();
    r.Find<QAction>("NmuHelp")->trigger();
    HelpWindow* h = r.w->helpWindow();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->isVisible());
    // Compared as URLs so that a local path and a file URL for the same file are equal.
    EXPECT_EQ(QUrl::fromLocalFile(h->file()), QUrl(r.m->builtInHelp()));
    auto* browser = h->findChild<QTextBrowser*>("HelpBrowser");
    const QString text = browser->toPlainText();
    EXPECT_TRUE(text.contains("Smith chart")) << "rendered text, no Markdown marks";
    // No Markdown image-link syntax may remain in the rendered text.
    EXPECT_FALSE(text.contains("](images/"));
    const QVariant data =
        browser->loadResource(QTextDocument::ImageResource, QUrl("images/smith_chart.png"));
    // The browser may return the image either as a QImage or as encoded bytes, and both forms are
    // accepted.
    const QImage picture = data.canConvert<QImage>() && data.userType() == QMetaType::QImage
                               ? data.value<QImage>()
                               : QImage::fromData(data.toByteArray());
    EXPECT_FALSE(picture.isNull()) << "the pictures beside the manual";
    auto* find = h->findChild<QLineEdit*>("HelpFind");
    find->setText("Smith chart");
    // A successful search selects the match in the browser.
    EXPECT_TRUE(h->FindNext());
    EXPECT_EQ(browser->textCursor().selectedText(), "Smith chart");
    find->setText("no such words in it");
    EXPECT_FALSE(h->FindNext());
    // A failed search marks the find field with a style sheet.
    EXPECT_FALSE(find->styleSheet().isEmpty());
}

// The scan calibration's buttons are hidden during its steps without moving
// the buttons beside them: a click lands where it was aimed.
TEST(MasterWindow, ScanCalibrationButtonsKeepTheirPlaces) {
    Rig r;
    Calibration calibration(*r.m);
    CalibrationWindows windows(*r.w, *r.m, calibration);
    // Lets the layout settle so the geometries read next are the real ones.
    QApplication::processEvents();
    auto* scanCalib = r.Find<QPushButton>("ScanCalib");
    auto* ready = r.Find<QPushButton>("ScanCalRdy");
    auto* next = r.Find<QPushButton>("VnaMessure");
    ASSERT_FALSE(ready->isVisible());
    // The positions before the first step are the reference for every later comparison.
    const QRect calibPlace = scanCalib->geometry(), nextPlace = next->geometry();
    scanCalib->click();  // the first step: "Mount Thru"
    QApplication::processEvents();
    EXPECT_FALSE(scanCalib->isVisible());
    ASSERT_TRUE(ready->isVisible());
    // Ready must sit to the right of where Scan Cal was, not take over its place.
    EXPECT_GE(ready->geometry().left(), calibPlace.right()) << "not in Scan Cal's place";
    EXPECT_EQ(next->geometry(), nextPlace);
    // Ready hides as well once capturing starts, and the neighbouring button still has not moved.
    ready->click();  // capturing: both hidden
    QApplication::processEvents();
    EXPECT_FALSE(ready->isVisible());
    EXPECT_EQ(next->geometry(), nextPlace);
}
