#pragma once

#include "zt_error.h"
#include "zt_file_list_item.h"

#include <QObject>
#include <QString>

class QThread;

// Client of the maker's HTTPS web service; lives in a thread of its own.
class ZT_trupClient : public QObject, public zt_common
{
    Q_OBJECT
public:
    explicit ZT_trupClient(QObject *parent = nullptr);
    ~ZT_trupClient() override;

    // Moves the client, its network managers and the file client to thread.
    void moveToThreadAll(QThread *thread);

signals:
    void doInvokeServerCall(QString qsFunc, QString qsArgs);
    void doQuertServerTime();
    void doQueryServerFileList(QString qsCustomerID, QString qsFileName);
    void doGetFirmwareFromServer(ZT_FILE_LIST_ITEM fwItem);

    void serverTimeReply(int i32Error, QString qsErrorMessage);
    void fileListReply(int i32Error, QString qsErrorMessage);
    void fileDownloadDone(int i32Error, ZT_FILE_LIST_ITEM firmwareItem);

public slots:
    void quertServerTime();
    void queryServerFileList(QString qsCustomerID, QString qsFileName);
    void getFirmwareFromServer(ZT_FILE_LIST_ITEM fwItem);
};
