#pragma once

#include "zt_error.h"
#include "zt_file_list_item.h"
#include "zt_trup_transport.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

class QThread;

// Client of the maker's HTTPS web service; lives in a thread of its own.
// Its configuration comes from the "SERVER/" group of the settings file, read at construction;
// the signing secret and the key's pass phrase only from the credentials file named there.
// The requests themselves go through a transport made only when a service is configured.
class ZT_trupClient : public QObject, public zt_common, private zt_trup_listener
{
    Q_OBJECT
public:
    explicit ZT_trupClient(QObject *parent = nullptr);
    ~ZT_trupClient() override;

    // Moves the client and its transport to thread.
    void moveToThreadAll(QThread *thread);

    // False when nothing is configured: no request is ever sent and no reply signalled.
    bool isEnabled() const { return !m_serviceBase.isEmpty(); }
    // Empty when the TLS files and the credentials file could be used.
    QString configurationError() const { return m_configError; }

    // Thread-safe reads of what the replies left behind.
    QList<ZT_FILE_LIST_ITEM> fileList() const;
    qint64 requestMark() const;
    qint64 replyMark() const;
    qint64 serverTime() const;
    qint64 serverClockOffset() const;
    int remoteCallRetcode() const;
    QString remoteCallOutput() const;

    void setFileListLimit(uint u32Limit);
    void setAutoDownload(bool bEnabled);
    void setExtraFormFields(const QMap<QString, QString> &fields);

    // Every handled reply wakes all waiters on this condition (under this mutex).
    QMutex *replyMutex() { return &m_waitMutex; }
    QWaitCondition *replyCondition() { return &m_replyCondition; }

signals:
    void doInvokeServerCall(QString qsFunc, QString qsArgs);
    void doQuertServerTime();
    void doQueryServerFileList(QString qsCustomerID, QString qsFileName);
    void doGetFirmwareFromServer(ZT_FILE_LIST_ITEM fwItem);

    void serverTimeReply(int i32Error, QString qsErrorMessage);
    void logReply(int i32Error, QString qsErrorMessage);
    void fileListReply(int i32Error, QString qsErrorMessage);
    void invokeServerCallReply(int i32Error, QString qsErrorMessage);
    void verifyUserPasswordReply(int i32Error, QString qsErrorMessage);
    void updateUserPasswordReply(int i32Error, QString qsErrorMessage);
    void dataUploadingReply(int i32Error, QString qsErrorMessage);

    void dataUploadProgress(int i32Progress);
    void dataUploading(QString qsReadMe, QString qsFileName, QByteArray qbaData);
    void fileDownloadProgress(uint u32Progress, QString qsMessage);
    void fileDownloadMessage(QString qsMessage);
    void fileDownloadDone(int i32Error, ZT_FILE_LIST_ITEM firmwareItem);

public slots:
    void invokeServerCall(QString qsFunc, QString qsArgs);
    void quertServerTime();
    void queryServerFileList(QString qsCustomerID, QString qsFileName);
    void getFirmwareFromServer(ZT_FILE_LIST_ITEM fwItem);

private:
    void loadConfiguration();
    int report(void (ZT_trupClient::*signal)(int, QString), int i32Error, const QString &qsText);
    // Wakes every waiter on the reply condition.
    void done();

    void answered(zt_trup_request request, const zt_trup_answer &answer) override;
    void downloadProgress(uint u32Progress, const QString &qsMessage) override;
    void downloadMessage(const QString &qsMessage) override;
    void downloadDone(int i32Error, const ZT_FILE_LIST_ITEM &item) override;
    void serverTimeAnswered(const zt_trup_answer &answer);
    void fileListAnswered(const zt_trup_answer &answer);
    void remoteCallAnswered(const zt_trup_answer &answer);
    void dataUploadAnswered(const zt_trup_answer &answer);
    // 0 when the service said "ok", else the code, with the text in *pqsMessage.
    int passwordOutcome(const zt_trup_answer &answer, QString *pqsMessage) const;

    QString m_serviceBase;
    QString m_timePath;
    QString m_fileListPath;
    QString m_downloadPrefix;
    QString m_apiKey;
    QString m_apiSecret;
    QString m_configError;
    zt_trup_transport *m_transport = nullptr;

    mutable QMutex m_dataMutex;
    QList<ZT_FILE_LIST_ITEM> m_fileList;
    uint m_fileListLimit = 1;
    bool m_autoDownload = false;
    qint64 m_requestMark = 0;
    qint64 m_replyMark = 0;
    qint64 m_serverTime = 0;
    qint64 m_serverClockOffset = 0;
    QMap<QString, QString> m_extraFormFields;
    int m_remoteRetcode = -51;
    QString m_remoteOutput;

    QMutex m_waitMutex;
    QWaitCondition m_replyCondition;
};
