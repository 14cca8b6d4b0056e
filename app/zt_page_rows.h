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

// One line of a page: a caption and the list it names.
struct Row
{
    QLabel *label = nullptr;
    QComboBox *list = nullptr;
    // The caption without its aligning blanks: the settings key and the echo's caption.
    QString name() const;
};

// Adds a caption and a fixed list of entries as one line of the page, both named after the row.
Row addRow(QWidget *page, QVBoxLayout *layout, const QString &qsLabel, const QStringList &entries);

} // namespace zt_page_rows
