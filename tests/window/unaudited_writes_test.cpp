// The window's writes when the audit log of writes cannot take them (a folder in its place): the
// write still goes out, and the operator is told on the write status line each time and in a box
// once.

#include "core/converter_registers.h"
#include "support/window_harness.h"
#include "widgets/elided_label.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class UnauditedWritesTest : public QObject {
    Q_OBJECT

private slots:
    void aLogThatCannotTakeAWriteIsTold()
    {
        QTemporaryDir folder;
        const QByteArray before = qgetenv("MV3_AUDIT_LOG");
        qputenv("MV3_AUDIT_LOG", folder.path().toUtf8());
        WindowHarness h;
        FillReadableConverter(h.registers, 0x0205);
        h.registers.SetAcceptAnyWrite(true);
        h.WriteConfig("[SERIAL]\nCOMM=1\n");
        TForm1 &form = h.Start();
        form.show();
        WaitIdle(form);
        qputenv("MV3_AUDIT_LOG", before);
        QVERIFY(h.messages.isEmpty());

        for (int i = 0; i < 2; ++i) {
            h.line.ClearLog();
            QTest::mouseClick(form.BtPerduotiLaika, Qt::LeftButton);
            WaitIdle(form);
            QCOMPARE(h.Requests().first().start, RegLaikas);   // the clock set went out all the same
            QVERIFY2(form.LbIrasymas->FullText().contains(QStringLiteral("įrašymų žurnalą")),
                     qPrintable(form.LbIrasymas->FullText()));
        }
        QList<ShownMessage> boxes;
        for (const ShownMessage &m : h.messages) {
            if (m.cause == QLatin1String("audit-log"))
                boxes << m;
        }
        QCOMPARE(boxes.size(), 1);
        // The log is named, with the reason.
        QVERIFY2(boxes.first().informative.contains(folder.path()) && boxes.first().informative.contains(QStringLiteral("ne failas")),
                 qPrintable(boxes.first().informative));
    }
};

QTEST_MAIN(UnauditedWritesTest)
#include "unaudited_writes_test.moc"
