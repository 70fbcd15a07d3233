// The clearing search sheet: a window-modal dialog over a ZVNClearingSearch. The pop-up chooses the
// criterion (its item data are the criterion tags 0 to 2), the search button or Return searches, the list
// shows the entries found, and Choose or a double click ends the sheet with code 1 and the chosen entry in
// the logic; Cancel ends it with 0. The forms keep one sheet per search state and reopen it with open().
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class ZVNClearingSearch;
class ZVNClearingSearchModel;

class WindowClearingController : public QDialog
{
    Q_OBJECT

public:
    explicit WindowClearingController(ZVNClearingSearch& search, QWidget* parent = nullptr);
    ~WindowClearingController() override;

    ZVNClearingSearch& search() const { return m_search; }
    QComboBox* criterionPopup() const { return m_popup; }
    QLineEdit* input() const { return m_input; }
    QTableView* tableView() const { return m_table; }
    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* chooseButton() const { return m_chooseButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    // Shows the logic's state (text, criterion, list) again, after a form refilled it.
    void refreshFromSearch();

public slots:
    void searchClicked();
    void chooseClearing();
    void cancel();

private:
    ZVNClearingSearch& m_search;
    ZVNClearingSearchModel* m_model;
    QComboBox* m_popup;
    QLineEdit* m_input;
    QTableView* m_table;
    QLabel* m_hint;
    QPushButton* m_searchButton;
    QPushButton* m_chooseButton;
    QPushButton* m_cancelButton;
};
