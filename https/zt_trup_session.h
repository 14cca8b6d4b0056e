#pragma once

#include "zt_trup_transport.h"

#include <QHash>
#include <QNetworkReply>
#include <QSslConfiguration>

class QNetworkAccessManager;
class QNetworkRequest;
class ZT_trupFileClient;

// The server client's requests over HTTPS: every one bounded by the reply guard, its outcome
// handed back to the client.
class zt_trup_session : public zt_trup_transport
{
    Q_OBJECT
public:
    zt_trup_session(zt_trup_listener *listener, QObject *parent);

    void configure(const QString &qsServiceBase,
                   const QString &qsDownloadPrefix,
                   const QByteArray &qbaKeyPassphrase,
                   QStringList *problems) override;
    void get(zt_trup_request request, const QString &qsPath) override;
    void post(zt_trup_request request, const QString &qsPath, const QByteArray &qbaBody) override;
    void postForm(zt_trup_request request,
                  const QString &qsPath,
                  const QList<QPair<QString, QString>> &fields) override;
    void download(const ZT_FILE_LIST_ITEM &item) override;

private slots:
    void finished(QNetworkReply *pReply);
    void replySslErrors(const QList<QSslError> &errors);

private:
    QNetworkRequest request(const QString &qsPath) const;
    void watch(QNetworkReply *pReply, zt_trup_request request);
    // Network failure of a reply: the error code and the text for the user, or 0.
    int networkOutcome(QNetworkReply *pReply, QString *pqsMessage) const;
    QNetworkAccessManager *manager();

    zt_trup_listener *m_listener;
    QString m_serviceBase;
    QString m_downloadPrefix;
    QSslConfiguration m_sslConfiguration;
    int m_timeoutMs = 60000;
    QNetworkAccessManager *m_manager = nullptr;
    ZT_trupFileClient *m_fileClient = nullptr;
    QHash<QNetworkReply *, zt_trup_request> m_requests;
};
