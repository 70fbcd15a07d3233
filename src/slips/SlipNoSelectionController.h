// The form with nothing to show: the slip box's content while no payment is selected (and, until a kind
// has its own form and map, while one is). It fills nothing and commits nothing.
#pragma once

#include "slips/AbstractSC.h"

#include <QVariantList>

class SlipNoSelectionController : public AbstractSC
{
    Q_OBJECT

public:
    explicit SlipNoSelectionController(QObject* parent = nullptr);

    QString nibName() const override { return QStringLiteral("SlipNoSelection"); }
    void setupFormatters() override {}
    void displaySummary() {}
    QVariantMap summaryDictionary() const { return QVariantMap(); }
    QVariantList datasourceArray() const { return datasourceArray_; }

private:
    QVariantList datasourceArray_;
};
