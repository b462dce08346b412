#pragma once

#include "Statistics.h"

#include <QAbstractTableModel>

namespace editor {

// The records as the viewer's table: the columns 1 to 7 of the statistics table are the model's columns 0 to
// 6, the titles its horizontal header and the row numbers (column 0) its vertical header, so the titles and
// numbers stay in place while the rest scrolls. Nothing is copied per cell: a view asks only for what it shows.
class StatisticTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetRecords(TStatistic records);
    const TStatistic& Records() const { return m_records; }

    // A cell of the statistics table: row 0 the titles, column 0 the numbers.
    QString Cell(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TStatistic m_records;
};

} // namespace editor
