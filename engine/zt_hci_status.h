#pragma once

#include <QString>
#include <QtGlobal>

// Controller error codes in words, and the lines that explain a failed reply with them.
namespace zt_hci {

// The name of a controller error code in English ("Invalid HCI Command Parameters"); codes
// not assigned read "Reserved for future use". Stable: tools print it in their JSON.
QString statusName(quint8 status);
// The same name in the language the program shows.
QString statusNameText(quint8 status);

// The line after a failed status: "Status 0x12: Invalid HCI Command Parameters".
QString statusLine(quint8 status);
// The line after a reply that was a Command Status event instead of a Command Complete.
QString commandStatusLine(quint8 status);

// The status a worker line reports: "return code: 0x0", "ERROR: Test failed, return
// code = 0x12" or the Command Status line (in English); -1 for any other line.
int statusFromLine(const QString &qsLine);

} // namespace zt_hci
