// Serial devices as a technician meets them, on a real pty pair with mv3sim behind it: a USB
// adapter known by its stable /dev/serial/by-id name becomes COM1 when the settings name no
// device, and an adapter pulled out and plugged back in is opened again by itself.

#include "sim/support/sim_process.h"
#include "support/pymodbus_slave.h"
#include "support/window_harness.h"
#include "widgets/indicator_lamp.h"
#include "widgets/text_tone.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const char *const StableName = "usb-FTDI_FT232R_USB_UART_E2E0001-if00-port0";

// The converter behind the adapter: mv3sim, or pymodbus's RTU server answering at once.
struct Line {
    QTemporaryDir folder;
    PtyPair pty;
    SimProcess sim;
    PymodbusSlave slave;
    bool pymodbus = false;
    QString byId;

    bool Start(QString *error)
    {
        if (!pty.Start(folder.path(), error))
            return false;
        if (pymodbus)
            return slave.Start(pty.SimEnd(), {}, error);
        if (!sim.Start({QStringLiteral("--serial"), pty.SimEnd()})) {
            *error = QStringLiteral("mv3sim did not start: ") + sim.Output();
            return false;
        }
        return true;
    }

    void Stop()
    {
        sim.Stop();
        slave.Stop();
        pty.Stop();
    }
};

} // namespace

class SerialDevicesE2eTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!ToolExists(QStringLiteral("socat")))
            QFAIL("socat is needed (scripts/setup installs it)");
    }

    void stableNameBecomesComOneAndSurvivesAnUnplug_data()
    {
        QTest::addColumn<bool>("pymodbus");
        QTest::newRow("mv3sim") << false;
        QTest::newRow("pymodbus, answering at once") << true;
    }

    void stableNameBecomesComOneAndSurvivesAnUnplug()
    {
        Line line;
        QFETCH(bool, pymodbus);
        line.pymodbus = pymodbus;
        QString error;
        QVERIFY2(line.Start(&error), qPrintable(error));
        // The adapter's stable name points at the tool's end of the line, as udev's links do.
        line.byId = line.folder.filePath(QStringLiteral("by-id"));
        QVERIFY(QDir().mkpath(line.byId));
        const QString stable = QDir(line.byId).filePath(QString::fromLatin1(StableName));
        QVERIFY(QFile::link(line.pty.ClientEnd(), stable));

        WindowHarness h;
        h.realTransports = true;
        h.serialByIdDirectory = line.byId;
        h.WriteConfig("[SERIAL]\nCOMM=1\n");   // no COM1= key
        TForm1 &form = h.Start();
        form.show();
        QTRY_COMPARE_WITH_TIMEOUT(form.LbVersija->text(), QStringLiteral("Versija: 2.05"), 10000);
        QCOMPARE(form.Settings.SerialDevices[0], stable);
        QVERIFY(form.Keitiklis->IsOpen());
        QTRY_VERIFY_WITH_TIMEOUT(form.ConverterAnswering(), 5000);

        // Pulled out on the values page: the line vanishes under the open port.
        form.PgMain->setCurrentWidget(form.TabEsamos);
        line.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Keitiklis->IsOpen(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(h.MessageTexts(), QStringList{QStringLiteral("Blogas portas COM1")}, 5000);
        QVERIFY(form.Keitiklis->Supervisor()->ReopenTimer()->isActive());
        // Shown as a silent converter is, on every page: the notice, the values and the clock
        // greyed as from before, no answer lamp.
        QVERIFY(form.NoLinkShown());
        QCOMPARE(TextToneOf(form.GridEsamos), TextTone::Greyed);
        QCOMPARE(TextToneOf(form.TxLaikas), TextTone::Greyed);
        QVERIFY(!form.ConnectInd->Lit());

        // Plugged back in (the same stable name, a new device behind it): opened again, quietly,
        // and the converter read as at start-up.
        form.LbVersija->setText(QString());
        QVERIFY2(line.Start(&error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(form.Keitiklis->IsOpen(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(form.LbVersija->text(), QStringLiteral("Versija: 2.05"), 10000);
        QCOMPARE(h.messages.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(form.ConverterAnswering(), 5000);
        QVERIFY(!form.NoLinkShown());
        QCOMPARE(form.PgMain->currentWidget(), form.TabEsamos);
        QCOMPARE(TextToneOf(form.GridEsamos), TextTone::Normal);
    }
};

QTEST_MAIN(SerialDevicesE2eTest)
#include "serial_devices_e2e_test.moc"
