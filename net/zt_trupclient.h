#pragma once

#include "zt_error.h"
#include "zt_file_list_item.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QNetworkReply>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>

#include <QString>
#include <QWaitCondition>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;
class QThread;
class ZT_trupFileClient;

// Client of the maker's HTTPS web service; lives in a thread of its own.
// Its configuration comes from the "SERVER/" group of the settings file, read at construction;
// the signing secret and the key's pass phrase only from the credentials file named there.
class ZT_trupClient : public QObject, public zt_common
{
    Q_OBJECT
public:
    explicit ZT_trupClient(QObject *parent = nullptr);
    ~ZT_trupClient() override;

    // Moves the client, its network managers and the file client to thread.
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

private slots:
    void logFinished(QNetworkReply *pReply);
    void dataUploadFinished(QNetworkReply *pReply);
    void serverTimeFinished(QNetworkReply *pReply);
    void fileListFinished(QNetworkReply *pReply);
    void remoteCallFinished(QNetworkReply *pReply);
    void verifyPasswordFinished(QNetworkReply *pReply);
    void updatePasswordFinished(QNetworkReply *pReply);

    void _dataUploadProgress(qint64 i64Sent, qint64 i64Total);
    void _fileDownloadProgress(uint u32Progress, QString qsMessage);
    void _fileDownloadMessage(QString qsMessage);
    void _fileDownloadDone(int i32Error, ZT_FILE_LIST_ITEM firmwareItem);

    void replyError(QNetworkReply::NetworkError code);
    void replySslErrors(const QList<QSslError> &errors);

private:
    void loadConfiguration();
    QNetworkRequest request(const QString &qsPath) const;
    void watch(QNetworkReply *pReply);
    // Network failure of a reply: the error code and the text for the user, or 0.
    int networkOutcome(QNetworkReply *pReply, QString *pqsMessage) const;
    int report(void (ZT_trupClient::*signal)(int, QString), int i32Error, const QString &qsText);
    void done(QNetworkReply *pReply);
    int handlePasswordReply(QNetworkReply *pReply, QString *pqsMessage) const;

    QString m_serviceBase;
    QString m_timePath;
    QString m_fileListPath;
    QString m_downloadPrefix;
    QString m_apiKey;
    QString m_apiSecret;
    QString m_configError;
    // Made only once a service is configured: a default one loads the TLS library.
    std::optional<QSslConfiguration> m_sslConfiguration;
    int m_timeoutMs = 60000;

    void ensureManagers();

    QNetworkAccessManager *m_logManager = nullptr;
    QNetworkAccessManager *m_dataUploadManager = nullptr;
    QNetworkAccessManager *m_serverTimeManager = nullptr;
    QNetworkAccessManager *m_fileListManager = nullptr;
    QNetworkAccessManager *m_remoteCallManager = nullptr;
    QNetworkAccessManager *m_verifyPasswordManager = nullptr;
    QNetworkAccessManager *m_updatePasswordManager = nullptr;
    ZT_trupFileClient *m_fileClient = nullptr;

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
