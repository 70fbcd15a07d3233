// The welcome sheet shown after earlier binders were taken into the database: a message and OK (code 1).
#pragma once

#include <QDialog>

class ZVNWelcomeSheet : public QDialog
{
    Q_OBJECT

public:
    explicit ZVNWelcomeSheet(QWidget* parent = nullptr);
};
