#pragma once

#include <QString>
#include <QtGlobal>

// The name the system's Bluetooth library gives a company identifier; empty where the system
// has no such table (or the identifier is not assigned).
namespace zt_company {
QString companyName(quint16 identifier);
}
