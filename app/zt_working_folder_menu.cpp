/*
 * A menu with one action that opens the current directory on the desktop. Its texts are rebuilt at
 * construction, at each opening and on a language change; a failed opening is reported through the
 * parent window's message signal.
 */
#include "zt_working_folder_menu.h"

#include "zt_desktop.h"
#include "zt_mainwindow.h"

#include <QAction>
#include <QDir>
#include <QEvent>

zt_working_folder_menu::zt_working_folder_menu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("workingFolderMenu"));
    m_openAction = addAction(QString());
    m_openAction->setObjectName(QStringLiteral("openWorkingFolderAction"));
    connect(m_openAction, &QAction::triggered, this, &zt_working_folder_menu::openFolder);
    // The folder is read when the menu opens, so the caption never names a stale one.
    connect(this, &QMenu::aboutToShow, this, &zt_working_folder_menu::retranslate);
    // aboutToShow comes too late for the title, which a menu bar shows before the menu is opened.
    retranslate();
}

void zt_working_folder_menu::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMenu::changeEvent(event);
}

void zt_working_folder_menu::retranslate()
{
    setTitle(tr("&Files"));
    QString folder = QDir::toNativeSeparators(QDir::currentPath());
    // A single "&" would mark a shortcut letter, so a folder "R&D" is written "R&&D" to show one
    // "&".
    folder.replace(QLatin1Char('&'), QLatin1String("&&"));
    m_openAction->setText(tr("Open the working folder %1").arg(folder));
    m_openAction->setStatusTip(tr("Settings, logs and the trace of this program are kept here"));
}

void zt_working_folder_menu::openFolder()
{
    const QString folder = QDir::currentPath();
    if (zt_desktop::openWithDesktop(folder))
        return;
    // A desktop without a file manager still learns where to look.
    if (auto *window = qobject_cast<ZT_MainWindow *>(parentWidget()))
        emit window->showMessageBox(
            tr("ERROR: The working folder %1 cannot be opened on this desktop")
                .arg(QDir::toNativeSeparators(folder)));
}
