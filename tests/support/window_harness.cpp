#include "window_harness.h"

#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QPalette>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

WindowHarness::WindowHarness()
    : line(&registers)
{
}

WindowHarness::~WindowHarness()
{
    form_.reset();
}

void WindowHarness::WriteConfig(const QByteArray &text) const
{
    QFile file(ConfigPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(ConfigPath()));
    file.write(text);
}

QByteArray WindowHarness::ReadConfig() const
{
    QFile file(ConfigPath());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool WindowHarness::ConfigExists() const
{
    return QFile::exists(ConfigPath());
}

TForm1 &WindowHarness::Start()
{
    TFormOptions options;
    options.configPath = ConfigPath();
    if (!realTransports)
        options.transportFactory = InProcessTransport::Factory(&line);
    options.serialByIdDirectory = serialByIdDirectory.isEmpty() ? dir_.filePath(QStringLiteral("no-by-id"))
                                                                : serialByIdDirectory;
    options.trafficLogPath = trafficLogPath;
    options.watchRulesPath = watchRulesPath;
    options.mqttBroker = mqttBroker;
    options.mqtt = mqtt;
    options.readOnly = readOnly;
    if (!realMessageBoxes) {
        options.messageSink = [this](const ShownMessage &message) {
            messages.append(message);
            if (onMessage)
                onMessage(message);
        };
        options.questionSink = [this](const ShownMessage &question) {
            questions.append(question);
            return answer(question);
        };
        options.fileNameSink = [this](const FileQuestion &question) {
            fileQuestions.append(question);
            return fileAnswer(question);
        };
    }
    form_ = std::make_unique<TForm1>(nullptr, options);
    return *form_;
}

void WindowHarness::Close()
{
    form_->close();
}

QStringList WindowHarness::MessageTexts() const
{
    QStringList texts;
    for (const ShownMessage &m : messages)
        texts << m.text;
    return texts;
}

TForm1 &WindowHarness::StartShown(const QByteArray &config)
{
    WriteConfig(config);
    TForm1 &form = Start();
    form.Timer1->stop();
    form.show();
    WaitIdle(form);
    return form;
}

void WaitIdle(TForm1 &form, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // A few turns of the loop even when nothing is pending, so queued dispatches run.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    while (form.Keitiklis->Busy() && clock.elapsed() < timeoutMs)
        QTest::qWait(5);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void ClockReadAnsweredRefusedUnanswered(WindowHarness &h, TForm1 &form)
{
    form.NuskaitytiLaika();
    WaitIdle(form);
    h.line.RejectNext(2);
    form.NuskaitytiLaika();
    WaitIdle(form);
    h.line.SetSilent(true);
    form.NuskaitytiLaika();
    WaitIdle(form);
}

void PaintTally::Watch(QWidget *widget)
{
    widget->installEventFilter(this);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(this);
}

QString PaintTally::Listed() const
{
    QStringList parts;
    for (auto it = pixels.cbegin(); it != pixels.cend(); ++it)
        parts << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    return parts.join(QStringLiteral(", "));
}

bool PaintTally::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        const QString name = watched->objectName().isEmpty() ? QString::fromLatin1(watched->metaObject()->className())
                                                             : watched->objectName();
        qint64 &sum = pixels[name];
        for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
            sum += qint64(r.width()) * r.height();
    }
    return false;
}

QImage ShownPixels(QWidget *widget)
{
    QBackingStore *store = widget->window()->backingStore();
    const auto *image = store ? dynamic_cast<const QImage *>(store->paintDevice()) : nullptr;
    if (!image)
        return QImage();
    const qreal ratio = image->devicePixelRatio();
    const QPoint at = widget->mapTo(widget->window(), QPoint());
    const QRect area(QPointF(at * ratio).toPoint(), QSizeF(widget->size() * ratio).toSize());
    return image->copy(area).convertToFormat(QImage::Format_RGB32);
}

QImage FreshPixels(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void SaveLightAndDarkShots(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("MV3_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral("-light.png")));
    const QPalette light = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(40, 40, 44));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 60));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::ToolTipBase, QColor(60, 60, 60));
    dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(40, 90, 160));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral("-dark.png")));
    QApplication::setPalette(light);
    QCoreApplication::processEvents();
}
