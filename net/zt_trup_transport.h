#pragma once

#include "zt_file_list_item.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QStringList;

// What the server client asks of the service.
enum class zt_trup_request {
    ServerTime,
    FileList,
    RemoteCall,
    Log,
    DataUpload,
    VerifyPassword,
    UpdatePassword
};

// How a request ended: 0 and the reply's body, or the failure's code and its text for the user.
struct zt_trup_answer
{
    int error = 0;
    QString message;
    QByteArray body;
};

// Where the transport hands back what came; called in the client's thread.
class zt_trup_listener
{
public:
    virtual void answered(zt_trup_request request, const zt_trup_answer &answer) = 0;
    virtual void downloadProgress(uint u32Progress, const QString &qsMessage) = 0;
    virtual void downloadMessage(const QString &qsMessage) = 0;
    virtual void downloadDone(int i32Error, const ZT_FILE_LIST_ITEM &item) = 0;

protected:
    ~zt_trup_listener() = default;
};

// The server client's HTTPS half. It is made only once a service is configured, and comes from
// a module of its own in the program, so that an installation without a service never loads
// the network and TLS libraries.
class zt_trup_transport : public QObject
{
public:
    using QObject::QObject;

    // Reads the TLS files and the deadline the settings name; what is wrong goes to *problems.
    virtual void configure(const QString &qsServiceBase,
                           const QString &qsDownloadPrefix,
                           const QByteArray &qbaKeyPassphrase,
                           QStringList *problems)
        = 0;
    virtual void get(zt_trup_request request, const QString &qsPath) = 0;
    // A form-encoded body.
    virtual void post(zt_trup_request request, const QString &qsPath, const QByteArray &qbaBody)
        = 0;
    // A multi-part form of these fields, in this order.
    virtual void postForm(zt_trup_request request,
                          const QString &qsPath,
                          const QList<QPair<QString, QString>> &fields)
        = 0;
    virtual void download(const ZT_FILE_LIST_ITEM &item) = 0;
};

struct zt_trup_transport_factory
{
    // The transport, a child of parent that answers to listener.
    zt_trup_transport *(*make)(zt_trup_listener *listener, QObject *parent);
};

namespace zt_trup_transports {

// Where the factory comes from: the program loads it from its HTTPS module, a program that
// links the transport in registers it (zt_https_builtin.cpp). Asked once, by the first client
// with a service configured; nullptr with the reason (in English, as the client's other
// configuration problems) when it cannot be had.
using Source = const zt_trup_transport_factory *(*)(QString *error);
void setSource(Source source);

const zt_trup_transport_factory *factory(QString *error);

// The HTTPS module beside the program or in its installed library folder.
const zt_trup_transport_factory *loadModule(QString *error);

} // namespace zt_trup_transports
