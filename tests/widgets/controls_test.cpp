/*
 * Drives the form controls through QtTest with real widgets and input. It checks the radio group's
 * selection and its Click signal, both from code and from mouse clicks. It checks the spin field's
 * clamping and its Change signal over a table of rows, the mask edit's filtering of typed keys,
 * and the lamp's flashing by comparing grabbed images. It checks that a text tone reaches every
 * widget in a group and follows an application palette change. Each slot builds its own widgets,
 * so no slot depends on another's state.
 */
#include "widgets/indicator_lamp.h"
#include "widgets/mask_edit.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"
#include "widgets/text_tone.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTest>

#include <limits>

class ControlsTest : public QObject {
    Q_OBJECT
private slots:
    void radioGroupClickFromCodeAndOperator();
    void spinFieldClampsAndRaisesChange_data();
    void spinFieldClampsAndRaisesChange();
    void maskEditText();
    void lampFlashesOnlyWhileLit();
    void textToneReachesEverythingInTheGroupAndFollowsThePalette();
};

void ControlsTest::radioGroupClickFromCodeAndOperator()
{
    TRadioGroup group("Greitis", {"300", "600", "1200", "2400", "4800", "9600"}, 2);
    group.show();
    // Mouse clicks further down go to the buttons as laid out, so the group must be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    QSignalSpy clicks(&group, &TRadioGroup::Click);
    // Collects the indices of all checked buttons, so one comparison proves both which button is
    // on and that no second one is.
    auto checked = [&] {
        QList<int> on;
        for (int i = 0; i < group.Count(); ++i)
            if (group.Button(i)->isChecked())
                on << i;
        return on;
    };

    // Giving items does not select one: the index starts at -1 and no button is checked.
    QCOMPARE(group.ItemIndex(), -1);
    QCOMPARE(checked(), QList<int>());
    QCOMPARE(group.ItemText(5), QString("9600"));
    // There are six items, 0 to 5, so index 6 is one past the end and gives null rather than a
    // button.
    QCOMPARE(group.Button(6), nullptr);

    // From code: exactly one Click per change, carrying the group.
    group.SetItemIndex(3);
    QCOMPARE(clicks.count(), 1);
    // The signal's first argument is the sender, so a handler shared by several groups can tell
    // them apart.
    QCOMPARE(clicks.at(0).at(0).value<QObject *>(), &group);
    QCOMPARE(checked(), QList<int>({3}));
    group.SetItemIndex(3);
    QCOMPARE(clicks.count(), 1);

    // The operator's click: once, and not for the item already selected.
    QTest::mouseClick(group.Button(1), Qt::LeftButton);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(group.ItemIndex(), 1);
    QCOMPARE(checked(), QList<int>({1}));
    // Clicking the button that is already checked leaves the count at 2.
    QTest::mouseClick(group.Button(1), Qt::LeftButton);
    QCOMPARE(clicks.count(), 2);

    // Outside the items: nothing selected, which is a change once.
    group.SetItemIndex(6);
    QCOMPARE(group.ItemIndex(), -1);
    QCOMPARE(checked(), QList<int>());
    QCOMPARE(clicks.count(), 3);
    group.SetItemIndex(-1);
    QCOMPARE(clicks.count(), 3);

    // Selecting again after "none" works from both sides.
    group.SetItemIndex(0);
    QTest::mouseClick(group.Button(5), Qt::LeftButton);
    QCOMPARE(group.ItemIndex(), 5);
    QCOMPARE(checked(), QList<int>({5}));
    // SetItemIndex(0) raised the fourth Click and the click on button 5 the fifth.
    QCOMPARE(clicks.count(), 5);
}

void ControlsTest::spinFieldClampsAndRaisesChange_data()
{
    // Each row gives the double passed to SetValue, the whole value read back and how many Change
    // signals that raises, starting from the field's 15.
    QTest::addColumn<double>("set");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("changes");
    QTest::newRow("inside") << 120.0 << 120 << 1;
    QTest::newRow("fraction dropped") << 120.9 << 120 << 1;
    // -0.9 truncates toward zero to 0, which is then clamped up to the minimum 1; that differs
    // from 15, so one change.
    QTest::newRow("negative fraction toward zero") << -0.9 << 1 << 1;
    QTest::newRow("below") << -5.0 << 1 << 1;
    QTest::newRow("above") << 28801.0 << 28800 << 1;
    // 1e12 lies beyond int range, yet it still clamps to the maximum 28800 rather than wrapping.
    QTest::newRow("far above int") << 1e12 << 28800 << 1;
    QTest::newRow("same value") << 15.0 << 15 << 0;
}

void ControlsTest::spinFieldClampsAndRaisesChange()
{
    QFETCH(double, set);
    QFETCH(int, expected);
    QFETCH(int, changes);
    // Range 1 to 28800, starting at 15; the "same value" row relies on that 15.
    TSpinField field(1, 28800, 15);
    QSignalSpy spy(&field, &TSpinField::Change);
    field.SetValue(set);
    QCOMPARE(field.Value(), double(expected));
    QCOMPARE(spy.count(), changes);
    // Only rows that raised a signal have arguments to read; at(0) on an empty spy would be out of
    // range.
    if (changes)
        QCOMPARE(spy.at(0).at(0).value<QObject *>(), &field);
}

void ControlsTest::maskEditText()
{
    TMaskEdit edit(3);
    QCOMPARE(edit.Text(), QString());
    edit.SetText("192");
    QCOMPARE(edit.Text(), QString("192"));
    edit.SetText("7");
    QCOMPARE(edit.Text(), QString("7"));

    // Typed: digits only, at most three.
    edit.SetText("");
    edit.setCursorPosition(0);
    // The 'a' is rejected and "1", "2", "3" fill the three places, so "4" and "5" are refused: the
    // text is "123".
    QTest::keyClicks(&edit, "1a2345");
    QCOMPARE(edit.Text(), QString("123"));

    // A blank left in front is dropped, one between digits stays.
    edit.SetText("");
    // Typing at position 1 of an empty field leaves a blank in front of the 5, which Text drops.
    edit.setCursorPosition(1);
    QTest::keyClicks(&edit, "5");
    QCOMPARE(edit.Text(), QString("5"));
    edit.SetText("");
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, "1");
    // After "1" at 0, typing at 2 leaves a blank at 1, between two digits, which Text keeps: "1
    // 3".
    edit.setCursorPosition(2);
    QTest::keyClicks(&edit, "3");
    QCOMPARE(edit.Text(), QString("1 3"));
}

void ControlsTest::lampFlashesOnlyWhileLit()
{
    TIndicatorLamp lamp;
    QVERIFY(!lamp.Lit());
    QVERIFY(!lamp.Flashing());
    QCOMPARE(lamp.FlashRateHz(), 1);
    lamp.resize(16, 16);
    // A fixed 16 by 16 size makes each grab the same size, so the images can be compared whole.
    const QImage unlit = lamp.grab().toImage();

    // 125 ms phases: longer than QTRY's 50 ms poll, so both phases are seen.
    lamp.SetFlashRateHz(4);
    lamp.SetFlashing(true);
    // 150 ms is more than one 125 ms phase, so a lamp that flashed while unlit would have shown
    // it.
    QTest::qWait(150);
    QCOMPARE(lamp.grab().toImage(), unlit); // flashing alone does not light it

    lamp.SetLit(true);
    const QImage lit = lamp.grab().toImage();
    QVERIFY(lit != unlit);
    // Waits for the off phase and then the on phase again, each within 2 s, which proves it
    // alternates.
    QTRY_COMPARE_WITH_TIMEOUT(lamp.grab().toImage(), unlit, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(lamp.grab().toImage(), lit, 2000);

    lamp.SetFlashing(false);
    // Stopping the flashing leaves the lamp steadily lit.
    QCOMPARE(lamp.grab().toImage(), lit);
}

void ControlsTest::textToneReachesEverythingInTheGroupAndFollowsThePalette()
{
    // Kept so the application palette can be put back at the end.
    const QPalette original = QApplication::palette();
    QWidget page;
    auto *group = new QGroupBox(QStringLiteral("Apklausos laikai"), &page);
    auto *label = new QLabel(QStringLiteral("Apklausos periodas"), group);
    auto *radio = new QRadioButton(QStringLiteral("2400"), group);
    auto *spin = new QSpinBox(group);
    // The role each widget draws its text with: WindowText for the group, label and radio button,
    // Text for the spin box's editor.
    const auto textColours = [&] {
        return QList<QColor>{group->palette().color(QPalette::WindowText), label->palette().color(QPalette::WindowText),
                             radio->palette().color(QPalette::WindowText), spin->palette().color(QPalette::Text)};
    };
    const QList<QColor> normal = textColours();

    SetTextTone(group, TextTone::Greyed);
    // Read from the page, whose palette the tone does not touch, so this is the inherited Mid.
    const QColor mid = page.palette().color(QPalette::Mid);
    QCOMPARE(textColours(), (QList<QColor>{mid, mid, mid, mid}));
    QCOMPARE(TextToneOf(group), TextTone::Greyed);
    SetTextTone(group, TextTone::Link);
    const QColor link = page.palette().color(QPalette::Link);
    QCOMPARE(textColours(), (QList<QColor>{link, link, link, link}));

    // A dark desktop palette chosen while the group is tinted: the tint follows it (the change
    // reaches the widgets through the event loop).
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Mid, QColor(90, 90, 90));
    dark.setColor(QPalette::Link, QColor(120, 170, 255));
    QApplication::setPalette(dark);
    // The palette change arrives through events, so this polls; the Link tone set earlier now
    // shows the dark palette's link colour.
    QTRY_COMPARE(spin->palette().color(QPalette::Text), QColor(120, 170, 255));
    SetTextTone(group, TextTone::Greyed);
    // Setting Greyed again picks up the dark palette's Mid, 90 grey.
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(90, 90, 90));

    // Back to normal: the inherited palette, also for the roles the tint did not touch.
    SetTextTone(group, TextTone::Normal);
    // Normal gives back the inherited text colour, here the dark palette's 230 grey.
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(230, 230, 230));
    QApplication::setPalette(original);
    QTRY_COMPARE(textColours(), normal);
    // No palette is left set on the group, so later palette changes reach it by inheritance again.
    QVERIFY(!group->testAttribute(Qt::WA_SetPalette));
}

QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
