#include "slips/ui/WindowClearingController.h"

#include "foundation/Localization.h"
#include "slips/ZVNClearingSearch.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The entries of the search as table rows; a column per entry key.
class ZVNClearingSearchModel : public QAbstractTableModel
{
public:
    explicit ZVNClearingSearchModel(ZVNClearingSearch& search, QObject* parent)
        : QAbstractTableModel(parent), m_search(search)
    {}

    static const QStringList& columnKeys()
    {
        static const QStringList keys{QStringLiteral("clearing"), QStringLiteral("bankShort"),
                                      QStringLiteral("zip"), QStringLiteral("city")};
        return keys;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_search.numberOfRows();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(columnKeys().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            const QString key = columnKeys().at(index.column());
            // The full name of the bank is the tool tip of its short name.
            if (role == Qt::ToolTipRole)
                return key == QLatin1String("bankShort")
                           ? m_search.valueForColumnRow(QStringLiteral("bank"), index.row())
                           : QVariant();
            return m_search.valueForColumnRow(key, index.row());
        }
        if (role == Qt::TextAlignmentRole && index.column() != 1)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const QStringList titles{
            QStringLiteral("clearingSearchColumnClearing"), QStringLiteral("clearingSearchColumnBank"),
            QStringLiteral("clearingSearchColumnZip"), QStringLiteral("clearingSearchColumnCity")};
        return localizedMiscString(titles.value(section));
    }
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    ZVNClearingSearch& m_search;
};

WindowClearingController::WindowClearingController(ZVNClearingSearch& search, QWidget* parent)
    : QDialog(parent), m_search(search)
{
    setWindowTitle(localizedMiscString(QStringLiteral("clearingSearchTitle")));
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("WindowClearings"));

    m_popup = new QComboBox(this);
    m_popup->addItem(localizedMiscString(QStringLiteral("clearingSearchByClearing")),
                     int(ZVNClearingSearch::ByClearing));
    m_popup->addItem(localizedMiscString(QStringLiteral("clearingSearchByBankName")),
                     int(ZVNClearingSearch::ByBankName));
    m_popup->addItem(localizedMiscString(QStringLiteral("clearingSearchByTown")),
                     int(ZVNClearingSearch::ByTownAndZip));
    m_input = new QLineEdit(this);
    m_input->setClearButtonEnabled(true);
    m_searchButton = new QPushButton(localizedMiscString(QStringLiteral("clearingSearchButton")), this);
    m_searchButton->setAutoDefault(false);

    m_model = new ZVNClearingSearchModel(search, this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);

    m_hint = new QLabel(localizedMiscString(QStringLiteral("clearingSearchHint")), this);
    m_hint->setWordWrap(true);
    m_hint->setForegroundRole(QPalette::PlaceholderText);

    auto* buttons = new QDialogButtonBox(this);
    m_cancelButton = buttons->addButton(localizedMiscString(QStringLiteral("clearingSearchCancel")),
                                        QDialogButtonBox::RejectRole);
    m_chooseButton = buttons->addButton(localizedMiscString(QStringLiteral("clearingSearchChoose")),
                                        QDialogButtonBox::AcceptRole);
    m_chooseButton->setDefault(false);
    m_chooseButton->setAutoDefault(false);
    m_cancelButton->setAutoDefault(false);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    searchRow->addWidget(m_popup);
    searchRow->addWidget(m_input, 1);
    searchRow->addWidget(m_searchButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addLayout(searchRow);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_hint);
    layout->addWidget(buttons);
    resize(560, 360);

    setTabOrder(m_popup, m_input);
    setTabOrder(m_input, m_searchButton);
    setTabOrder(m_searchButton, m_table);
    setTabOrder(m_table, m_cancelButton);
    setTabOrder(m_cancelButton, m_chooseButton);

    search.setReloadHandler([this] { m_model->reload(); });
    search.setBeepHandler([] { QApplication::beep(); });
    connect(m_searchButton, &QPushButton::clicked, this, &WindowClearingController::searchClicked);
    connect(m_input, &QLineEdit::returnPressed, this, &WindowClearingController::searchClicked);
    connect(m_chooseButton, &QPushButton::clicked, this, &WindowClearingController::chooseClearing);
    connect(m_cancelButton, &QPushButton::clicked, this, &WindowClearingController::cancel);
    connect(m_table, &QTableView::doubleClicked, this, &WindowClearingController::chooseClearing);
    refreshFromSearch();
}

WindowClearingController::~WindowClearingController()
{
    m_search.setReloadHandler({});
    m_search.setBeepHandler({});
}

void WindowClearingController::refreshFromSearch()
{
    m_input->setText(m_search.searchText());
    const int index = m_popup->findData(m_search.criterion());
    if (index >= 0)
        m_popup->setCurrentIndex(index);
    m_model->reload();
    if (m_search.numberOfRows() > 0) {
        m_table->selectRow(0);
        m_table->setFocus();
    } else {
        m_input->setFocus();
    }
}

void WindowClearingController::searchClicked()
{
    m_search.setSearchText(m_input->text());
    m_search.setCriterion(m_popup->currentData().toInt());
    m_search.search();
    if (m_search.numberOfRows() > 0)
        m_table->selectRow(0);
}

void WindowClearingController::chooseClearing()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (!m_search.chooseClearing(rows.isEmpty() ? -1 : rows.first().row()))
        return;
    done(1);
}

void WindowClearingController::cancel()
{
    done(0);
}
