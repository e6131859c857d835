#include "app/ListTableModel.h"

#include "res/ResourceIds.h"
#include "res/StringTable.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>

#include <algorithm>

namespace {

QString ToQt(const std::string &text)
{
    return QString::fromStdString(text);
}

const std::string &CellText(const ListRow &row, int column)
{
    switch (column) {
    case ListTableModel::kName:
        return row.name;
    case ListTableModel::kHost:
        return row.host;
    case ListTableModel::kStart:
        return row.start;
    case ListTableModel::kProgress:
        return row.progress;
    case ListTableModel::kSpeed:
        return row.speed;
    case ListTableModel::kTimeLeft:
        return row.timeLeft;
    default:
        return row.state;
    }
}

} // namespace

ListTableModel::ListTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void ListTableModel::SetRows(const std::vector<ListRow> &rows)
{
    const int had = static_cast<int>(m_rows.size());
    const int has = static_cast<int>(rows.size());
    if (has < had) {
        beginRemoveRows({}, has, had - 1);
        m_rows.resize(rows.size());
        endRemoveRows();
    }
    const int kept = std::min(had, has);
    for (int row = 0; row < kept; ++row) {
        const auto place = static_cast<std::size_t>(row);
        if (m_rows[place] == rows[place])
            continue;
        m_rows[place] = rows[place];
        emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
    }
    if (has > had) {
        beginInsertRows({}, had, has - 1);
        m_rows.insert(m_rows.end(), rows.begin() + had, rows.end());
        endInsertRows();
    }
}

int ListTableModel::RowOf(std::uint64_t id) const
{
    const auto found = std::find_if(
        m_rows.begin(), m_rows.end(), [id](const ListRow &row) { return row.id == id; });
    return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
}

int ListTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ListTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ListTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ListRow &row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return ToQt(CellText(row, index.column()));
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        if (index.column() == kName)
            return ToQt(row.sentence);
        return {};
    case Qt::ForegroundRole:
        if (row.finished)
            return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case kPercentRole:
        if (index.column() == kProgress)
            return row.percent;
        return {};
    case kEntryIdRole:
        return QVariant::fromValue<qulonglong>(row.id);
    default:
        return {};
    }
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= kColumnCount)
        return {};
    return ToQt(ResourceStringPart(kIdsListColumns, section));
}
