#include "StatisticTableModel.h"

#include "StatisticText.h"

#include <utility>

namespace editor {

void StatisticTableModel::SetRecords(TStatistic records)
{
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

QString StatisticTableModel::Cell(int row, int column) const
{
    if (row == 0)
        return StatisticColumnTitle(column);
    return FromCp1251(StatisticCell(m_records, row, column));
}

int StatisticTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : StatisticRowCount(m_records);
}

int StatisticTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : StatisticColumnCount - 1;
}

QVariant StatisticTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return Cell(index.row() + 1, index.column() + 1);
}

QVariant StatisticTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return StatisticColumnTitle(section + 1);
    return Cell(section + 1, 0);
}

Qt::ItemFlags StatisticTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace editor
