#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QVBoxLayout;
class QWidget;

// Pieces the test pages share: one caption-and-list row each, read and echoed the same way.
namespace zt_page_rows {

// The selected entry's position, the first one when nothing is selected.
quint8 position(const QComboBox *list);

// Colour of an information line in the log.
QColor infoColour();

// The caption without its aligning blanks: the settings key and the echo's caption.
QString rowName(const QLabel *label);

// Adds a caption and a fixed list of entries as one line of the page, both named after the row.
void addRow(QWidget *page,
            QVBoxLayout *layout,
            const QString &qsLabel,
            const QStringList &entries,
            QLabel **label,
            QComboBox **list);

} // namespace zt_page_rows
