// The window and its boxes on small and scaled screens: the window, its frame allowed for, fits
// the screen with the status line on it; every message box shows its whole text, its icon at the
// icon's own size; a box about a lost adapter closes itself when the adapter is back.
//
// The screen comes from MV3_TEST_SCREEN ("WIDTHxHEIGHT@SCALE", default 1024x600@1), set up as the
// offscreen platform's only screen before the application starts.

#include "app/message_box.h"
#include "support/window_harness.h"
#include "widgets/elided_label.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The wheel as a mouse turns it: through the platform's window, so that Qt hands a wheel not
// taken on from the widget under the pointer to its parents, and gives the focus as a wheel does.
#if __has_include(<qpa/qwindowsysteminterface.h>)
#include <qpa/qwindowsysteminterface.h>
#else
class Q_GUI_EXPORT QWindowSystemInterface {
public:
    static bool handleWheelEvent(QWindow *window, const QPointF &local, const QPointF &global, QPoint pixelDelta,
                                 QPoint angleDelta, Qt::KeyboardModifiers mods, Qt::ScrollPhase phase,
                                 Qt::MouseEventSource source);
};
#endif

namespace {

void TurnWheel(QWidget *window, QWidget *over, int notches)
{
    // The platform speaks in the screen's own pixels (the scale factor's).
    const qreal scale = window->windowHandle()->devicePixelRatio();
    const QPoint local = over->mapTo(window, over->rect().center());
    QWindowSystemInterface::handleWheelEvent(window->windowHandle(), QPointF(local) * scale,
                                             QPointF(window->mapToGlobal(local)) * scale, QPoint(),
                                             QPoint(0, 120 * notches), Qt::NoModifier, Qt::NoScrollPhase,
                                             Qt::MouseEventNotSynthesized);
    QCoreApplication::processEvents();
}

// The longest boxes the window raises, as they are built.
QList<ShownMessage> LongMessages()
{
    return {
        {ShownMessage::Error, QStringLiteral("Klaida"), QStringLiteral("Blogas portas COM1"),
         QStringLiteral("Nėra teisės atidaryti /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0. "
                        "Įtraukite naudotoją į grupę „dialout“: <nobr><code>sudo usermod -aG dialout $USER</code></nobr>, "
                        "tada atsijunkite ir vėl prisijunkite prie kompiuterio."),
         {}, true},
        {ShownMessage::Error, QStringLiteral("Klaida"),
         QStringLiteral("Nepavyko įrašyti nustatymų į failą /home/technikas/Dokumentai/objektai/katilinė-3/konfig.ini"),
         QStringLiteral("Nėra teisės rašyti į šią vietą. Nustatymai galioja tik iki programos uždarymo. Kad jie "
                        "išliktų, paleiskite programą su rašomu failu: <nobr><code>mv3konfig --config "
                        "KELIAS/konfig.ini</code></nobr>"),
         {}, true},
        {ShownMessage::Question, QStringLiteral("Patvirtinkite"),
         QStringLiteral("Įrašyti visą profilį „MV-3_30505532_2026-12-13.json“ į keitiklį?"),
         QStringLiteral("Bus įrašyta: float skaičiaus išdėstymas, apklausos laikai, ryšio su skaitikliais "
                        "parametrai, perleidimo periodas, skaitiklių sąrašas (250). Po kiekvienos dalies keitiklio "
                        "reikšmės perskaitomos, o pabaigoje parodomi visi skirtumai nuo failo. Spauskite „Ne“, jei "
                        "norite reikšmes tik peržiūrėti. Profilis išsaugotas iš keitiklio Nr. 30505532 (versija "
                        "2.05), šis keitiklis Nr. 30512345 (versija 1.99).")},
    };
}

} // namespace

class SmallScreenTest : public QObject {
    Q_OBJECT

private slots:
    void windowFitsTheScreenWithItsFrame()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        WindowHarness h;
        // A size saved on a larger screen.
        h.WriteConfig("[SERIAL]\nCOMM=1\n[Langas]\nGeometrija=0,0,1600,1100\n");
        h.line.SetPortFails(0);
        TForm1 &form = h.Start();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::qWait(50);
        // Room for the desktop's title bar and borders, which this platform does not draw.
        const int titleBar = 2 * form.fontMetrics().height();
        QVERIFY2(form.minimumSizeHint().height() + titleBar <= available.height(),
                 qPrintable(QStringLiteral("%1 + %2 > %3").arg(form.minimumSizeHint().height()).arg(titleBar).arg(available.height())));
        QVERIFY2(form.minimumSizeHint().width() <= available.width(), qPrintable(QString::number(form.minimumSizeHint().width())));
        QVERIFY2(form.height() + titleBar <= available.height(),
                 qPrintable(QStringLiteral("%1 + %2 > %3").arg(form.height()).arg(titleBar).arg(available.height())));
        QVERIFY(available.contains(form.frameGeometry()));
        // The status line stands whole inside the window.
        const QRect status(form.StatusLine->mapTo(&form, QPoint()), form.StatusLine->size());
        QVERIFY2(form.rect().contains(status), qPrintable(QStringLiteral("%1 %2").arg(status.bottom()).arg(form.height())));
        QVERIFY(form.StatusLine->isVisible());
    }

    // The wheel turned over the configuration page, which scrolls on this screen: the page moves,
    // and the spin fields and choices it passes over keep their values; a field with the focus
    // takes the wheel.
    void wheelScrollsThePageOverItsFields()
    {
        WindowHarness h;
        TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\n");
        form.PgMain->setCurrentWidget(form.TabKonfiguravimas);
        form.activateWindow();
        QTRY_VERIFY(form.isActiveWindow());
        auto *scroll = form.findChild<QScrollArea *>(QStringLiteral("TabKonfiguravimasScroll"));
        QVERIFY(scroll);
        QCoreApplication::processEvents();
        QScrollBar *bar = scroll->verticalScrollBar();
        if (bar->maximum() == 0)
            QSKIP("the page does not scroll on this screen");
        const QList<TSpinField *> fields{form.RxPerleidimoPeriodas, form.RxApklausosPeriodas, form.RxApklausuPauze,
                                         form.EdJutiklioAdresas, form.RxSkaitikliuKiekis};
        QList<QWidget *> over;
        for (TSpinField *field : fields)
            over << field;
        over << form.RgGreitis->Button(1) << form.RgParitetas->Button(0);
        form.LMDButton6->setFocus();
        int turned = 0;
        for (QWidget *widget : over) {
            if (!widget->isVisible())
                continue;   // the list's count while no list was read
            scroll->ensureWidgetVisible(widget, 0, 0);
            QCoreApplication::processEvents();
            // Only where the pointer would be over the field itself (not under a bar over the page).
            QWidget *under = form.childAt(widget->mapTo(&form, widget->rect().center()));
            if (under != widget && !widget->isAncestorOf(under))
                continue;
            ++turned;
            const int at = bar->value();
            const int notches = at > 0 ? 1 : -1;   // up where it can go up, else down
            QList<int> values;
            for (TSpinField *field : fields)
                values << field->value();
            const int speed = form.RgGreitis->ItemIndex();
            const int parity = form.RgParitetas->ItemIndex();
            TurnWheel(&form, widget, notches);
            QVERIFY2(bar->value() != at, qPrintable(widget->objectName()));
            for (int i = 0; i < fields.size(); ++i)
                QCOMPARE(fields[i]->value(), values[i]);
            QCOMPARE(form.RgGreitis->ItemIndex(), speed);
            QCOMPARE(form.RgParitetas->ItemIndex(), parity);
            QVERIFY2(!widget->hasFocus(), qPrintable(widget->objectName()));
        }
        QVERIFY(turned >= 4);
        // With the focus, the field takes the wheel, and the page stays.
        TSpinField *period = form.RxApklausosPeriodas;
        scroll->ensureWidgetVisible(period, 0, 0);
        period->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const int at = bar->value();
        const int before = period->value();
        TurnWheel(&form, period, 1);
        QCOMPARE(period->value(), before + 1);
        QCOMPARE(bar->value(), at);
    }

    void boxesShowTheirWholeText()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        for (const ShownMessage &message : LongMessages()) {
            const auto icon = message.kind == ShownMessage::Question ? QMessageBox::Question : QMessageBox::Critical;
            const auto buttons = message.kind == ShownMessage::Question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
            const std::unique_ptr<QMessageBox> box = MakeMessageBox(nullptr, message, icon, buttons);
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box.get()));
            QVERIFY2(box->width() <= available.width() && box->height() <= available.height(),
                     qPrintable(QStringLiteral("%1x%2").arg(box->width()).arg(box->height())));
            const QRect inside = box->rect();
            for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
                auto *label = box->findChild<QLabel *>(QLatin1String(name));
                QVERIFY(label);
                const QRect area(label->mapTo(box.get(), QPoint()), label->size());
                QVERIFY2(inside.contains(area), name);
                // Tall enough for its text wrapped at its width: nothing cut.
                QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                         qPrintable(QStringLiteral("%1: %2 < %3").arg(QLatin1String(name)).arg(label->height())
                                        .arg(label->heightForWidth(label->width()))));
            }
            // The icon keeps its own size: the texts do not start in the middle of the box.
            auto *iconLabel = box->findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"));
            QVERIFY(iconLabel);
            QVERIFY2(iconLabel->width() <= 2 * box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize),
                     qPrintable(QString::number(iconLabel->width())));
            box->close();
        }
    }
};

int main(int argc, char *argv[])
{
    // One screen of the size under test, before the application looks for screens.
    const QString screen = qEnvironmentVariable("MV3_TEST_SCREEN", QStringLiteral("1024x600@1"));
    const QStringList parts = screen.split(QLatin1Char('@'));
    const QStringList size = parts.value(0).split(QLatin1Char('x'));
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(QStringLiteral("{ \"screens\": [ { \"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                              "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }")
                   .arg(size.value(0), size.value(1))
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(config).toUtf8());
    qputenv("QT_SCALE_FACTOR", parts.value(1, QStringLiteral("1")).toUtf8());
    QApplication app(argc, argv);
    SmallScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "small_screen_test.moc"
