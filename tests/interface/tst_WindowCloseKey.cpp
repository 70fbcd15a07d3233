// Ctrl+W closes a window of the application once, wherever in it the focus is; the binder's window and
// other keys are left alone, and a dialog is cancelled rather than closed behind its caller's back.
#include "TestMain.h"

#include "interface/WindowCloseKey.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Counts the close requests it gets.
class CloseCountingWindow : public QWidget
{
public:
    CloseCountingWindow() : QWidget(nullptr, Qt::Window) {}
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        QWidget::closeEvent(event);
    }
};

} // namespace

class WindowCloseKeyTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowCloseKey::install(*qApp); }

    void keyClosesTheWindowOnce_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("keptByWindow");
        QTest::addColumn<bool>("focusInField");
        QTest::addColumn<int>("closes");
        QTest::newRow("Ctrl+W in a field") << QKeySequence(Qt::CTRL | Qt::Key_W) << false << true << 1;
        QTest::newRow("Ctrl+W to the window") << QKeySequence(Qt::CTRL | Qt::Key_W) << false << false << 1;
        QTest::newRow("the binder's window") << QKeySequence(Qt::CTRL | Qt::Key_W) << true << true << 0;
        QTest::newRow("another key") << QKeySequence(Qt::CTRL | Qt::Key_Q) << false << true << 0;
        QTest::newRow("W alone, typed") << QKeySequence(Qt::Key_W) << false << true << 0;
    }

    void keyClosesTheWindowOnce()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(bool, keptByWindow);
        QFETCH(bool, focusInField);
        QFETCH(int, closes);
        CloseCountingWindow window;
        auto* field = new QLineEdit(&window);
        (new QVBoxLayout(&window))->addWidget(field);
        if (keptByWindow)
            WindowCloseKey::keepKeyFor(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        if (focusInField) {
            field->setFocus();
            QTRY_VERIFY(field->hasFocus());
        }
        QTest::keySequence(focusInField ? static_cast<QWidget*>(field) : &window, keys);
        QCOMPARE(window.closes, closes);
        QCOMPARE(window.isVisible(), closes == 0);
        // A key the window keeps or does not know reaches the field as usual.
        if (focusInField && keys == QKeySequence(Qt::Key_W))
            QCOMPARE(field->text(), QStringLiteral("w"));
    }

    void dialogIsCancelled()
    {
        QMainWindow owner;
        WindowCloseKey::keepKeyFor(owner);
        owner.show();
        QPointer<QDialog> dialog = new QDialog(&owner);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        int result = -1;
        connect(dialog, &QDialog::finished, this, [&result](int code) { result = code; });
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::keySequence(dialog, QKeySequence(Qt::CTRL | Qt::Key_W));
        QCOMPARE(result, int(QDialog::Rejected));
        QTRY_VERIFY(!dialog);
        QVERIFY(owner.isVisible());
    }
};

ZV_TEST_CLASS(WindowCloseKeyTest)
#include "tst_WindowCloseKey.moc"
