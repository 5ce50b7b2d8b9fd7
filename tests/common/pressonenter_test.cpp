// SPDX-License-Identifier: MIT
#include "ui/common/pressonenter.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWidget>

class PressOnEnterTest : public QObject
{
    Q_OBJECT

private slots:
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
};

// Builds twelve rows, six keys for each kind of button. Only plain Return, keypad Enter with its
// keypad modifier, and Space expect one click. Return with Shift or Ctrl, and a plain letter,
// expect none.
void PressOnEnterTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<bool>("toolButton");
    // The key is kept as an int in the row and cast back to Qt::Key when it is pressed.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("clicks");
    for (const bool tool : {false, true}) {
        const char *kind = tool ? "tool button" : "push button";
        QTest::addRow("%s: Enter", kind) << tool << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1;
        QTest::addRow("%s: keypad Enter", kind)
            << tool << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1;
        QTest::addRow("%s: Space", kind) << tool << int(Qt::Key_Space) << Qt::KeyboardModifiers() << 1;
        QTest::addRow("%s: Shift+Enter", kind)
            << tool << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0;
        QTest::addRow("%s: Ctrl+Enter", kind)
            << tool << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
        QTest::addRow("%s: a letter", kind) << tool << int(Qt::Key_A) << Qt::KeyboardModifiers() << 0;
    }
}

// Neither kind of button takes Enter by itself unless it is a dialog's default.
void PressOnEnterTest::enterPressesTheFocusedButton()
{
    QFETCH(bool, toolButton);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, clicks);

    QWidget window;
    // The cast to the common base gives both branches of the conditional one type. Both buttons
    // are owned by the window and go with it.
    QAbstractButton *button = toolButton ? static_cast<QAbstractButton *>(new QToolButton(&window))
                                         : new QPushButton(QStringLiteral("OK"), &window);
    button->setFocusPolicy(Qt::StrongFocus);
    kelvaro::ui::pressOnEnter(button);
    window.show();
    QApplication::setActiveWindow(&window);
    // The test stops here if the window never becomes active, before any focus or key is tried.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    // The spy is made after focus is set and just before the key, so it counts only clicks that
    // this key caused.
    const QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::keyClick(button, Qt::Key(key), modifiers);
    QCOMPARE(clicked.size(), clicks);
}

QTEST_MAIN(PressOnEnterTest)
#include "pressonenter_test.moc"
