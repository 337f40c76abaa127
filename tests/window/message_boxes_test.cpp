// Message boxes and exceptions: a box asked for inside a reply handler opens after the handler
// has returned, so replies keep flowing while it is open; an exception's text arrives intact
// wherever it is caught.

#include "core/converter_registers.h"
#include "core/device_time.h"
#include "core/exception_text.h"
#include "support/window_harness.h"
#include "widgets/mask_edit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

const QString LithuanianMessage = QStringLiteral("Skaitiklis neatsako – ąčęėįšųūž");

void ThrowLithuanian(void *, uint32_t, MODBUS_BODY *)
{
    throw std::runtime_error(LithuanianMessage.toStdString());
}

void ThrowNothingReadable(void *, uint32_t, MODBUS_BODY *)
{
    throw 42;
}

void SetClock(RegisterMapBackend &registers, const QDateTime &at)
{
    const uint32_t seconds = DateTimeToDeviceTime(at);
    registers.SetRegisters(RegLaikas, {uint16_t(seconds >> 16), uint16_t(seconds & 0xFFFF)});
}

} // namespace

class MessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void repliesFlowWhileABoxFromAHandlerIsOpen()
    {
        WindowHarness h;
        h.realMessageBoxes = true;
        SetClock(h.registers, WallClock(QDate(2024, 6, 15), QTime(12, 0, 0)));
        h.WriteConfig("[SERIAL]\nCOMM=1\n");
        TForm1 &form = h.Start();
        form.show();
        WaitIdle(form);
        // The clock read on every tick of the configuration page, much faster than in use.
        form.Timer1->setInterval(5);

        QMessageBox *box = nullptr;    // valid only while it is open
        QString boxText;
        bool openedInsideDelivery = false;
        int maxPending = 0;
        int sentWhileOpen = 0;
        QString clockWhileOpen;
        QElapsedTimer open;
        QTimer watcher;
        watcher.setInterval(5);
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto *modal = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!modal)
                return;
            if (!box) {
                box = modal;
                boxText = modal->text();
                openedInsideDelivery = form.Keitiklis->InReply();
                sentWhileOpen = -int(h.line.Log().size());
                open.start();
                // The converter's clock moves on while the box is open.
                SetClock(h.registers, WallClock(QDate(2024, 6, 15), QTime(12, 30, 0)));
            }
            maxPending = std::max(maxPending, form.Keitiklis->PendingRequests());
            if (open.elapsed() >= 400) {
                sentWhileOpen += int(h.line.Log().size());
                clockWhileOpen = form.TxLaikas->text();
                modal->done(QMessageBox::Ok);
            }
        });
        watcher.start();

        form.Keitiklis->Session()->Read({}, RegLaikas, 2, {.OnReply = TReplyHandler{&ThrowLithuanian, nullptr}});
        QTRY_VERIFY_WITH_TIMEOUT(box != nullptr && !clockWhileOpen.isEmpty(), 5000);
        watcher.stop();
        form.Timer1->stop();

        QVERIFY(!openedInsideDelivery);
        QCOMPARE(boxText, LithuanianMessage);
        // Requests went out and their replies reached the page while the box was open ...
        QVERIFY2(sentWhileOpen >= 10, qPrintable(QString::number(sentWhileOpen)));
        QCOMPARE(clockWhileOpen, QStringLiteral("2024-06-15 12:30:00"));
        // ... and nothing piled up behind it.
        QVERIFY2(maxPending <= 3, qPrintable(QString::number(maxPending)));
    }

    void lostAdapterBoxClosesWhenTheAdapterIsBack()
    {
        WindowHarness h;
        h.realMessageBoxes = true;
        FillReadableConverter(h.registers);
        h.WriteConfig("[SERIAL]\nCOMM=1\n");
        TForm1 &form = h.Start();
        form.Timer1->stop();
        form.show();
        WaitIdle(form);
        QVERIFY(form.Keitiklis->IsOpen());

        // While the box about the pulled adapter is open, the adapter comes back: the retry opens
        // the port and the box goes by itself, nobody pressing OK.
        QString boxText;
        bool pluggedBack = false;
        QTimer watcher;
        watcher.setInterval(5);
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto *modal = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!modal || pluggedBack)
                return;
            boxText = modal->text();
            pluggedBack = true;
            h.line.SetPortWorks(0);
            QMetaObject::invokeMethod(form.Keitiklis->Supervisor()->ReopenTimer(), "timeout");
        });
        watcher.start();
        h.line.UnplugPort(0);
        QTRY_VERIFY_WITH_TIMEOUT(pluggedBack, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, 5000);
        watcher.stop();
        QCOMPARE(boxText, QStringLiteral("Blogas portas COM1"));
        QVERIFY(form.Keitiklis->IsOpen());
    }

    void exceptionTextsArriveIntact_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("reply handler") << "reply" << LithuanianMessage;
        QTest::newRow("reply handler, no message") << "reply-unknown" << UnknownExceptionText();
        QTest::newRow("control handler") << "control" << QStringLiteral("„“ nėra teisingas sveikasis skaičius");
    }

    void exceptionTextsArriveIntact()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        WindowHarness h;
        h.WriteConfig("[SERIAL]\nCOMM=1\nAdresas=3\n[MODBUS]\nTIPAS=1\n");
        h.registers.SetRegisters(RegLaikas, {0, 0});
        TForm1 &form = h.Start();
        WaitIdle(form);
        h.messages.clear();
        if (path == u"control") {
            // What every button, radio group and timer handler of the window runs inside.
            form.Guarded([] { throw std::runtime_error("„“ nėra teisingas sveikasis skaičius"); });
        } else {
            QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
            QTRY_VERIFY(form.Keitiklis->IsOpen());
            WaitIdle(form);
            h.messages.clear();
            form.Keitiklis->Session()->Read(
                {}, RegLaikas, 2,
                {.OnReply = TReplyHandler{path == u"reply" ? &ThrowLithuanian : &ThrowNothingReadable, nullptr}});
        }
        QTRY_COMPARE(h.messages.size(), 1);
        QCOMPARE(h.messages.first().kind, ShownMessage::Exception);
        QCOMPARE(h.messages.first().text, expected);
    }
};

QTEST_MAIN(MessageBoxesTest)
#include "message_boxes_test.moc"
