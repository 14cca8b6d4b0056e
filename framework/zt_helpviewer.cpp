#include "zt_helpviewer.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

ZT_HelpViewer::ZT_HelpViewer(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("helpViewer"));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setOpenExternalLinks(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    connect(new QShortcut(QKeySequence::Close, this), &QShortcut::activated, this, &QWidget::close);
    resize(760, 600);
}

bool ZT_HelpViewer::shows(const QString &qsFile)
{
    static const QStringList suffixes{QStringLiteral("html"), QStringLiteral("htm"),
                                      QStringLiteral("txt")};
    return suffixes.contains(QFileInfo(qsFile).suffix(), Qt::CaseInsensitive);
}

bool ZT_HelpViewer::showDocument(const QString &qsFile, const QString &qsCaption)
{
    const QFileInfo info(qsFile);
    if (!info.isFile() || !info.isReadable())
        return false;
    // Guides refer to each other and to their pictures by relative names.
    m_browser->setSearchPaths({info.absolutePath()});
    m_browser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    setWindowTitle(qsCaption);
    show();
    raise();
    activateWindow();
    return true;
}
