#pragma once
// What the operator is told about the link: the lamp, the line under the pages (the link, when the
// converter last answered), the window's title, the no-link notice in place of the pages with the
// link named and the link controls under it, and the boxes for a port that will not open, an
// adapter pulled out or a connection refused. It follows the converter's link supervisor; the
// operator's choices (link type, port, address, connect) are the window's handlers.

#include "session/link_supervisor.h"

#include <QObject>
#include <QString>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class TForm1;

class ConnectionView : public QObject {
    Q_OBJECT
public:
    explicit ConnectionView(TForm1 *form);

    // The link as the status line names it ("COM1 → /dev/ttyUSB0, 9600 8N1, slave 254",
    // "TCP 192.168.0.100:502, unit 1").
    QString LinkDescription() const;
    // The lamp, the status line's link and answer time, the title and the notice's text.
    void Update();
    void UpdateAnswerTime();
    // The pages, or the no-link notice with the link controls under it.
    void ShowPages(bool pages);
    bool NoLinkShown() const;
    // The notice's line under "Nėra ryšio su MV-3": which link, since when, and what to do.
    QLabel *Detail() const { return detail_; }
    // The box for a TCP connection the operator asked for and that could not be made.
    void ShowTcpError(int code);

private:
    void StatusChanged();
    void Answered(bool again);
    void ShowPortError();
    QString PortProblemText() const;
    QString NoticeText() const;
    QString Device() const;

    TForm1 *f_;
    LinkStatus was_;
    qint64 lastAnswerSecond_ = -1;
    QLabel *detail_;
    QBoxLayout *linkHome_ = nullptr;   // the link panel's place on the configuration page
    int linkHomeIndex_ = -1;
    QHBoxLayout *noticeLinkArea_;      // its place under the no-link notice
};
