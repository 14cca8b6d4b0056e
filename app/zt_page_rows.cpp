#include "zt_page_rows.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// Entries change with the command ("LE Coded PHY with S=2"): a list grows to fit them. Until its
// window has first painted, though, it is as wide as its longest entry's characters: fitting
// every entry lays out each one's text (a length list has 256) and builds the popup, neither of
// which the first paint needs. Fitted, it is as wide as it always was.
class PageList : public QComboBox
{
public:
    PageList(const QStringList &entries, QWidget *parent)
        : QComboBox(parent)
    {
        addItems(entries);
        // What the first paint lays out by: the longest entry in characters, an "X" wide each.
        for (const QString &qsEntry : entries)
            m_longest = qMax(m_longest, qsEntry.size());
        window()->installEventFilter(this);
    }
    QSize sizeHint() const override { return m_fitted ? QComboBox::sizeHint() : estimate(); }
    QSize minimumSizeHint() const override
    {
        return m_fitted ? QComboBox::minimumSizeHint() : estimate();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, &PageList::fit);
        }
        return QComboBox::eventFilter(watched, event);
    }

private:
    void fit()
    {
        setSizeAdjustPolicy(QComboBox::AdjustToContents);
        m_fitted = true;
        updateGeometry();
    }

    QSize estimate() const
    {
        const QFontMetrics metrics = fontMetrics();
        const QSize text(m_longest * metrics.horizontalAdvance(QLatin1Char('X')),
                         qMax(qCeil(QFontMetricsF(metrics).height()), 14) + 2);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
    }

    int m_longest = 0;
    bool m_fitted = false;
};

} // namespace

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
    font.setStyleHint(QFont::TypeWriter, font.styleStrategy());
    font.setFixedPitch(true);
    row.label->setFont(font);
    row.list = new PageList(entries, page);
    row.list->setEditable(false);
    // Equally wide captions, so the lists of all rows start in one column.
    row.list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row.label->setObjectName(row.name() + QStringLiteral("_label"));
    row.list->setObjectName(row.name());

    auto *line = new QHBoxLayout;
    line->addWidget(row.label);
    line->addWidget(row.list);
    layout->addLayout(line);
    return row;
}

} // namespace zt_page_rows
