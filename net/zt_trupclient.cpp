// Placeholder until the web client lands: answers nothing, sends nothing.
#include "zt_trupclient.h"

#include <QThread>

ZT_trupClient::ZT_trupClient(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<ZT_FILE_LIST_ITEM>("ZT_FILE_LIST_ITEM");
}

ZT_trupClient::~ZT_trupClient() = default;

void ZT_trupClient::moveToThreadAll(QThread *thread) { moveToThread(thread); }

void ZT_trupClient::quertServerTime() {}

void ZT_trupClient::queryServerFileList(QString, QString) {}

void ZT_trupClient::getFirmwareFromServer(ZT_FILE_LIST_ITEM) {}
