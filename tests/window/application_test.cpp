// An exception escaping an event handler is shown and the program goes on.

#include "app/application.h"

#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <stdexcept>

namespace {

// Every mouse press is counted and then throws, so the exception leaves the widget's event handler
// and reaches the application.
class ThrowingWidget : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        ++presses;
        throw std::runtime_error("„“ nėra teisingas sveikasis skaičius");
    }
};

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void exceptionFromAnEventHandlerIsShownAndTheProgramGoesOn()
    {
        auto *app = qobject_cast<TApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        QStringList shown;
        // Catches each message the application would show, so the test can compare the messages.
        app->OnException = [&shown](const QString &message) { shown << message; };

        ThrowingWidget widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTest::mousePress(&widget, Qt::LeftButton);
        QTest::mouseRelease(&widget, Qt::LeftButton);
        // A second press after the first throw shows the program goes on: both presses reach the
        // handler, and both messages are shown.
        QTest::mousePress(&widget, Qt::LeftButton);
        QCOMPARE(widget.presses, 2);
        QCOMPARE(shown, (QStringList{QStringLiteral("„“ nėra teisingas sveikasis skaičius"),
                                     QStringLiteral("„“ nėra teisingas sveikasis skaičius")}));
        // Clears the hook so it no longer captures `shown`, a local that is gone once this slot
        // returns.
        app->OnException = nullptr;
    }
};

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
