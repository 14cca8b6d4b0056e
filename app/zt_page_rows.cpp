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
    // The texts carry leading blanks to line up on their right edge, which needs equal columns.
    QFont font = (*label)->font();
    font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    (*label)->setFont(font);
    *list = new QComboBox(page);
    (*list)->setEditable(false);
    // Entries change with the command ("LE Coded PHY with S=2"): the list grows to fit them.
    (*list)->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Equally wide captions, so the lists of all rows start in one column.
    (*list)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    (*list)->addItems(entries);
    (*label)->setObjectName(rowName(*label) + QStringLiteral("_label"));
    (*list)->setObjectName(rowName(*label));

    auto *line = new QHBoxLayout;
    line->addWidget(*label);
    line->addWidget(*list);
    layout->addLayout(line);
}

} // namespace zt_page_rows
