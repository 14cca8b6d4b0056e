#include "zt_page_rows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zt_page_rows {

quint8 position(const QComboBox *list)
{
    return quint8(qMax(0, list->currentIndex()));
}

QColor infoColour()
{
    return QColor(QStringLiteral("black"));
}

QString rowName(const QLabel *label)
{
    return label->text().trimmed();
}

void addRow(QWidget *page,
            QVBoxLayout *layout,
            const QString &qsLabel,
            const QStringList &entries,
            QLabel **label,
            QComboBox **list)
{
    *label = new QLabel(qsLabel, page);
    *list = new QComboBox(page);
    (*list)->setEditable(false);
    (*list)->addItems(entries);
    (*label)->setObjectName(rowName(*label) + QStringLiteral("_label"));
    (*list)->setObjectName(rowName(*label));

    auto *line = new QHBoxLayout;
    line->addWidget(*label);
    line->addWidget(*list);
    layout->addLayout(line);
}

} // namespace zt_page_rows
