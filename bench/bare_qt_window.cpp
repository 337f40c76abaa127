// The reference of the idle benchmark: a bare Qt window of the tool's size whose one label shows
// the time, set every 2 seconds, as a process of its own. With --memo, a plain QPlainTextEdit the
// size of the diagnostics memo gets a capture-like line every tick once it scrolls; with --table,
// a second window holds a plain QTableView of the traffic log's eight columns, two rows appended
// and followed every tick: the stock widgets' cost beside the tool's own.
//
//   bare_qt_window [--memo | --table]    prints "shown" once its window is up

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

QString CaptureLikeLine()
{
    QString line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" -- ");
    for (int i = 0; i < 54; ++i)
        line += QStringLiteral("%1 ").arg((i * 37 + 0x68) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return line;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QWidget window;
    window.resize(1180, 720);
    auto *label = new QLabel(&window);
    label->setGeometry(10, 10, 200, 30);
    label->setAutoFillBackground(true);

    QPlainTextEdit *memo = nullptr;
    if (args.contains(QStringLiteral("--memo"))) {
        memo = new QPlainTextEdit(&window);
        memo->setGeometry(10, 380, 1160, 300);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setUndoRedoEnabled(false);
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::TypeWriter);
        memo->setFont(mono);
    }
    QWidget second;
    QStandardItemModel model(0, 8);
    QTableView *view = nullptr;
    const auto append = [&model] {
        const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        for (const char *frame : {"01 03 02 91 00 01", "01 03 02 00 07"}) {
            QList<QStandardItem *> row;
            for (const QString &text : {time, QStringLiteral("→"), QStringLiteral("1"), QStringLiteral("3"),
                                        QStringLiteral("657"), QStringLiteral("1"), QStringLiteral("priimta"),
                                        QString::fromLatin1(frame)})
                row.append(new QStandardItem(text));
            model.appendRow(row);
        }
    };
    if (args.contains(QStringLiteral("--table"))) {
        second.resize(1000, 560);
        view = new QTableView(&second);
        (new QVBoxLayout(&second))->addWidget(view);
        view->setModel(&model);
        view->verticalHeader()->hide();
        for (int i = 0; i < 40; ++i)
            append();
        second.show();
        view->scrollToBottom();
    }
    window.show();
    if (memo) {
        QCoreApplication::processEvents();
        while (memo->verticalScrollBar()->maximum() < 3 && memo->document()->blockCount() < 60) {
            memo->appendPlainText(CaptureLikeLine());
            QCoreApplication::processEvents();
        }
    }
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        label->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        if (memo)
            memo->appendPlainText(CaptureLikeLine());
        if (view) {
            append();
            view->scrollToBottom();
        }
    });
    tick.start(2000);
    std::printf("shown\n");
    std::fflush(stdout);
    return QApplication::exec();
}
