// The sheet in which the user types the code line of a paper slip, or a hand scanner types it (or the text
// of a Swiss QR code) as a keyboard would. A text that is neither is refused with a beep and a message, and
// the sheet stays for the next try; an accepted text goes to the handler and the sheet closes.
//
// Return validates a code line; while a QR text is coming in (its first line is "SPC") Return starts its
// next line, and Ctrl+Return or the button validates it.
#pragma once

#include "binder/ZVNOpticalPayments.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPlainTextEdit;

class ZVNManualOpticalReaderWindowController : public QDialog
{
    Q_OBJECT

public:
    using Handler = std::function<void(ZVNOpticalPayments::TextKind, const QString&)>;

    explicit ZVNManualOpticalReaderWindowController(QWidget* parent = nullptr);

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    QPlainTextEdit* input() const { return input_; }
    QLabel* errorMessage() const { return errorMessage_; }

public slots:
    void validate();
    void cancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* input_;
    QLabel* errorMessage_;
    Handler handler_;
};
