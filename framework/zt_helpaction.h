#pragma once

#include <QAction>
#include <QString>

// A help-menu entry that remembers which document it opens.
class ZT_HelpAction : public QAction
{
    Q_OBJECT
public:
    explicit ZT_HelpAction(const QString &qsText,
                           const QString &qsHelpFile,
                           QObject *parent = nullptr);

    QString helpFile() const { return m_helpFile; }

signals:
    void triggered(QString qsHelpFile);

private slots:
    void triggeredPrivate();

private:
    QString m_helpFile;
};
