#pragma once

#include "zt_file_list_item.h"

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

class QNetworkReply;

// Downloads one offered file and checks its length and MD5 against the item.
class ZT_trupFileClient : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit ZT_trupFileClient(QObject *parent = nullptr);

    void setServiceBase(const QString &qsBase) { m_serviceBase = qsBase; }
    void setDownloadPrefix(const QString &qsPrefix) { m_downloadPrefix = qsPrefix; }
    void setSslConfiguration(const QSslConfiguration &config) { m_sslConfiguration = config; }
    // Whole-download deadline in milliseconds.
    void setTimeout(int i32TimeoutMs) { m_timeoutMs = i32TimeoutMs; }

    void download(const ZT_FILE_LIST_ITEM &item);

signals:
    void fileDownloadProgress(uint u32Progress, QString qsMessage);
    void fileDownloadMessage(QString qsMessage);
    void fileDownloadDone(int i32Error, ZT_FILE_LIST_ITEM firmwareItem);

private slots:
    void downloadProgress(qint64 i64Received, qint64 i64Total);
    void replyFinished(QNetworkReply *pReply);
    void sslErrors(QList<QSslError> errors);

private:
    void finish(int i32Error, const ZT_FILE_LIST_ITEM &item, const QString &qsReason = QString());

    QString m_serviceBase;
    QString m_downloadPrefix;
    QSslConfiguration m_sslConfiguration;
    int m_timeoutMs = 60000;
    // Each running download keeps its own item, so two downloads never mix their checks.
    QHash<QNetworkReply *, ZT_FILE_LIST_ITEM> m_items;
};
