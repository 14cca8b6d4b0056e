#include "cli_output.h"

#include "zt_hci_status.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace sondry_cli {

Severity severityOf(const QColor &qColor)
{
    const QRgb rgb = qColor.rgb();
    if (rgb == QColor(Qt::red).rgb())
        return Severity::Error;
    if (rgb == QColor(Qt::darkGreen).rgb())
        return Severity::Success;
    if (rgb == QColor(Qt::blue).rgb())
        return Severity::Echo;
    return Severity::Info;
}

QString severityName(Severity severity)
{
    switch (severity) {
    case Severity::Error:
        return QStringLiteral("error");
    case Severity::Success:
        return QStringLiteral("success");
    case Severity::Echo:
        return QStringLiteral("echo");
    case Severity::Info:
        break;
    }
    return QStringLiteral("info");
}

QByteArray plainLine(const QString &qsText)
{
    return qsText.toUtf8() + '\n';
}

QByteArray ansiLine(const QString &qsText, Severity severity)
{
    // Information stays in the terminal's own foreground, as black does on the window's white.
    const char *colour = nullptr;
    switch (severity) {
    case Severity::Error:
        colour = "\033[31m";
        break;
    case Severity::Success:
        colour = "\033[32m";
        break;
    case Severity::Echo:
        colour = "\033[34m";
        break;
    case Severity::Info:
        return plainLine(qsText);
    }
    return QByteArray(colour) + qsText.toUtf8() + "\033[0m\n";
}

namespace {

void addStatus(QJsonObject *object, int status)
{
    if (status < 0 || status > 0xFF)
        return;
    object->insert(QStringLiteral("status"), status);
    object->insert(QStringLiteral("status_name"), zt_hci::statusName(quint8(status)));
}

} // namespace

QByteArray jsonLine(const QString &qsText, Severity severity, int status)
{
    QJsonObject object{{QStringLiteral("text"), qsText},
                       {QStringLiteral("severity"), severityName(severity)}};
    addStatus(&object, status);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray jsonResult(int exitCode, qint32 i32TestCode, int status, qint64 packets)
{
    QJsonObject object{{QStringLiteral("result"), exitCode}, {QStringLiteral("code"), i32TestCode}};
    addStatus(&object, status);
    if (packets >= 0)
        object.insert(QStringLiteral("packets"), packets);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace sondry_cli
