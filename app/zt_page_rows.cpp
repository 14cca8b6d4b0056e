#include "zt_page_rows.h"

#include <QComboBox>
#include <QFontDatabase>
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

QString Row::name() const
{
    return label->text().trimmed();
}

Row addRow(QWidget *page, QVBoxLayout *layout, const QString &qsLabel, const QStringList &entries)
{
    Row row;
    row.label = new QLabel(qsLabel, page);
    // The texts carry leading blanks to line up on their right edge, which needs equal columns.
    QFont font = row.label->font();
    static const QString fixedFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    font.setFamily(fixedFamily);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    row.label->setFont(font);
    row.list = new QComboBox(page);
    row.list->setEditable(false);
    // Entries change with the command ("LE Coded PHY with S=2"): the list grows to fit them.
    // Asking for that builds the list's popup at once, which the first paint does not need;
    // until the event loop turns, the list is as wide as its entries at its first show, the
    // same width.
    QMetaObject::invokeMethod(
        row.list, [list = row.list] { list->setSizeAdjustPolicy(QComboBox::AdjustToContents); },
        Qt::QueuedConnection);
    // Equally wide captions, so the lists of all rows start in one column.
    row.list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row.list->addItems(entries);
    row.label->setObjectName(row.name() + QStringLiteral("_label"));
    row.list->setObjectName(row.name());

    auto *line = new QHBoxLayout;
    line->addWidget(row.label);
    line->addWidget(row.list);
    layout->addLayout(line);
    return row;
}

} // namespace zt_page_rows
