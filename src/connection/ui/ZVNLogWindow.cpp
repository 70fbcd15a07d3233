#include "connection/ui/ZVNLogWindow.h"

#include "connection/ZVNBankConnectionLog.h"
#include "foundation/Localization.h"

#include <QAction>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QToolBar>

ZVNLogWindow::ZVNLogWindow(ZVNBankConnectionLog& log, QWidget* parent)
    : QMainWindow(parent), log_(log), textView_(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("ZVNLogWindow"));
    setWindowTitle(tr("Bank Log"));
    textView_->setReadOnly(true);
    textView_->setObjectName(QStringLiteral("textView"));
    textView_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    textView_->setAccessibleName(tr("Bank log"));
    setCentralWidget(textView_);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("zvnLogToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    auto* left = new QWidget(toolbar);
    left->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(left);
    QAction* clear = toolbar->addAction(QIcon::fromTheme(QStringLiteral("edit-clear")),
                                        localizedToolbarString(QStringLiteral("tbShortClearLog")));
    clear->setObjectName(QStringLiteral("clearLog"));
    connect(clear, &QAction::triggered, this, &ZVNLogWindow::clearLog);
    QAction* save = toolbar->addAction(QIcon::fromTheme(QStringLiteral("document-save-as")),
                                       localizedToolbarString(QStringLiteral("tbShortSaveLog")));
    save->setObjectName(QStringLiteral("saveLog"));
    save->setShortcut(QKeySequence::SaveAs);
    connect(save, &QAction::triggered, this, &ZVNLogWindow::saveAs);
    auto* right = new QWidget(toolbar);
    right->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(right);
    addToolBar(Qt::TopToolBarArea, toolbar);

    connect(&log_, &ZVNBankConnectionLog::logChanged, this, &ZVNLogWindow::showStoredLog);
    resize(720, 480);
    showStoredLog();
}

void ZVNLogWindow::showStoredLog()
{
    textView_->setPlainText(log_.logString());
    textView_->verticalScrollBar()->setValue(textView_->verticalScrollBar()->maximum());
}

bool ZVNLogWindow::isEmpty() const
{
    return textView_->toPlainText().isEmpty();
}

void ZVNLogWindow::clearLog()
{
    log_.clearLog();
    textView_->clear();
}

void ZVNLogWindow::saveAs()
{
    auto* dialog = new QFileDialog(this, tr("Save Bank Log"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(tr("Text files (*.txt)"));
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) { saveToPath(path); });
    dialog->open();
}

bool ZVNLogWindow::saveToPath(const QString& path)
{
    QString error;
    if (ZVNBankConnectionLog::saveTextAs(textView_->toPlainText(), path, &error))
        return true;
    auto* alert =
        new QMessageBox(QMessageBox::Warning, tr("The bank log was not saved"),
                        tr("“%1” could not be written: %2").arg(path, error), QMessageBox::Ok, this);
    alert->setObjectName(QStringLiteral("saveFailedAlert"));
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
    return false;
}

ZVNLogWindow* showBankLogWindow(QWidget* parent)
{
    ZVNBankConnectionLog* log = ZVNBankConnectionLog::installed();
    if (!log)
        return nullptr;
    static QPointer<ZVNLogWindow> window;
    static QPointer<ZVNBankConnectionLog> windowLog;
    if (window && (windowLog != log || window->parent() != parent))
        delete window;
    if (!window) {
        window = new ZVNLogWindow(*log, parent);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // The window reads its log: it goes with it.
        QObject::connect(log, &QObject::destroyed, window, [] { delete window; });
        windowLog = log;
    }
    window->showStoredLog();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
