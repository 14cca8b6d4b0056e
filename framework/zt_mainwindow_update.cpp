// Placeholder until the update chain lands.
#include "zt_mainwindow.h"

void ZT_MainWindow::serverTimeReply(qint32, QString) {}

void ZT_MainWindow::fileListReply(qint32, QString) {}

void ZT_MainWindow::handleFileDownloadDone(qint32, ZT_FILE_LIST_ITEM) {}

void ZT_MainWindow::startUpdateCheck(bool) {}

void ZT_MainWindow::newProgramExists(const QString &) {}

void ZT_MainWindow::newProgramDownloaded(const QString &) {}
