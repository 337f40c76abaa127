#pragma once
// Page work after replies. In a reply's (or the link's) handler, what it would redraw is noted and
// done once no request is left waiting (the converter's Idle), or after a short while on a slow
// line: the next request never waits for a page being drawn. An operator's action first brings the
// pages up to date. While a connection is being made or replies are coming, the window is painted
// once they are in (or at the latest PaintHoldMs after the first change): a reply that comes
// meanwhile does not wait for a paint.

#include <QObject>
#include <cstdint>
#include <functional>

class Converter;
class QEvent;
class QTimer;
class QWidget;

enum class PageWork : uint32_t {
    Configuration = 1, GroupStates = 2, MeterTable = 4, Found = 16, Clock = 32, Identity = 64,
    LinkView = 128, AnswerTime = 256, SaveSettings = 512, ConnectButton = 1024
};

class PageRefresh : public QObject {
    Q_OBJECT
public:
    static constexpr int PaintHoldMs = 100;
    static constexpr int SlowLineWorkMs = 150;

    // `work` does one kind of work now (the window's redraws).
    PageRefresh(QWidget *window, const Converter *converter, std::function<void(PageWork)> work);

    // True (and noted) when `work` is to wait for the replies still due; outsideReplies: also
    // from an operator's action whose requests are about to start (connect).
    bool Defer(PageWork work, bool outsideReplies = false);
    // Everything noted, now.
    void DoPending();
    bool Pending() const { return pending_ != 0; }
    // The window's UpdateRequest: true when it is held back.
    bool HoldPaint(QEvent *e);
    void ReleaseHeldPaint();

private:
    QWidget *window_;
    const Converter *converter_;
    std::function<void(PageWork)> work_;
    uint32_t pending_ = 0;
    QTimer *workTimer_;
    bool paintHeld_ = false;
    QTimer *paintTimer_;
};
