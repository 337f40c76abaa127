#pragma once
// "Rasti keitiklį…": tries the link settings a converter may be reached with (on the serial port
// of the COM item in use every speed and parity; over TCP/IP the unit ids at the address and
// ports given; over RTU per TCP/IP the slaves), shows its progress, the time it may still take,
// and what answered, and hands the link that reached a converter to the window ("Naudoti").
// A serial scan needs the port: the window's link is closed for it and opened again as it was
// when the scan ends or is cancelled. Only reads are sent.

#include "session/converter_finder.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

class FindDialog : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        ConverterLinkSettings link;          // the window's link: its kind, device, host and port
        QString where;                       // the link in words ("COM1 → /dev/ttyUSB0")
        ConverterTransportFactory factory;   // tests: an in-process line
        // Called before a serial scan takes the port and after it gives it back.
        std::function<void()> releaseLink, restoreLink;
        std::function<void(const ConverterLinkSettings &)> use;
    };
    FindDialog(Setup setup, QWidget *parent);
    ~FindDialog() override;

    ConverterFinder *Finder() const { return finder_; }
    // Starts the scan with what the fields hold; false (said in the dialog) when they hold no list.
    bool StartScan();

public slots:
    // Esc and "Atšaukti": a scan under way is cancelled (the link as it was), else the dialog closes.
    void reject() override;

private:
    void Found(const FoundDevice &device);
    void Over(bool cancelled);
    void ShowLeft();
    void GiveBackLink();

    Setup setup_;
    ConverterFinder *finder_ = nullptr;
    QList<FoundDevice> rows_;
    bool linkReleased_ = false;
    QLabel *what_ = nullptr;
    QLineEdit *addresses_ = nullptr;
    QLineEdit *ports_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QLabel *left_ = nullptr;
    QTableWidget *table_ = nullptr;
    QPushButton *start_ = nullptr;
    QPushButton *use_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QTimer *tick_ = nullptr;
};
