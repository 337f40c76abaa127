#pragma once
// Keys as a person presses them (the modifiers go down first and come up last), delivered along
// one of the roads a key takes to a widget:
//  - Window: through the platform's window, as a keyboard does: the shortcut map is asked first,
//    then the window's focus widget gets the key, whether the window is active or not (a
//    desktop without a window manager delivers keys to windows that were never activated);
//  - Widget: to the window's focus widget as Qt Test sends it;
//  - Events: bare events sent to the window's focus widget (ShortcutOverride, KeyPress,
//    KeyRelease), as an input method or a playback tool sends them.
// Header only: widget and window tests both use it.

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <iterator>

class Keyboard {
public:
    enum class Route { Window, Widget, Events };

    Keyboard(QWidget *window, Route route) : window_(window), route_(route) {}

    // Runs before every key, once its modifiers are down (a test that moves the focus there does
    // what a click with Ctrl held down does).
    std::function<void()> beforeKey;

    // One key with its modifiers; `text` is what the key types (empty for keys that type nothing).
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = QString())
    {
        struct Modifier {
            Qt::KeyboardModifier flag;
            Qt::Key key;
        };
        static constexpr Modifier order[] = {{Qt::ShiftModifier, Qt::Key_Shift},
                                             {Qt::ControlModifier, Qt::Key_Control},
                                             {Qt::AltModifier, Qt::Key_Alt},
                                             {Qt::MetaModifier, Qt::Key_Meta}};
        Qt::KeyboardModifiers down;
        for (const Modifier &m : order) {
            if (modifiers & m.flag) {
                Deliver(true, m.key, down, QString());
                down |= m.flag;
            }
        }
        if (beforeKey)
            beforeKey();
        Deliver(true, key, modifiers, text);
        Deliver(false, key, modifiers, text);
        for (auto m = std::rbegin(order); m != std::rend(order); ++m) {
            if (modifiers & m->flag) {
                down &= ~m->flag;
                Deliver(false, m->key, down, QString());
            }
        }
        QCoreApplication::processEvents();
    }

    // Letters and digits as typed: an upper-case letter with Shift.
    void Type(const QString &text)
    {
        for (const QChar c : text) {
            Qt::Key key = Qt::Key_unknown;
            if (c.isLetter() && c.unicode() < 0x80)
                key = Qt::Key(Qt::Key_A + (c.toUpper().unicode() - u'A'));
            else if (c.isDigit())
                key = Qt::Key(Qt::Key_0 + (c.unicode() - u'0'));
            else if (c == u' ')
                key = Qt::Key_Space;
            Press(key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
        }
    }

private:
    QWidget *Target() const { return window_->focusWidget() ? window_->focusWidget() : window_; }

    void Deliver(bool press, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text)
    {
        switch (route_) {
        case Route::Window:
            QTest::simulateEvent(window_->windowHandle(), press, key, modifiers, text, false);
            break;
        case Route::Widget:
            QTest::simulateEvent(Target(), press, key, modifiers, text, false);
            break;
        case Route::Events:
            if (press)
                Send(QEvent::ShortcutOverride, key, modifiers, text);
            Send(press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, text);
            break;
        }
    }

    void Send(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text)
    {
        QKeyEvent event(type, key, modifiers, text);
        QCoreApplication::sendEvent(Target(), &event);
    }

    QWidget *window_;
    Route route_;
};
