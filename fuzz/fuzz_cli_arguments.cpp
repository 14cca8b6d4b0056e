// Arguments of the command-line tool, one per zero byte of the input: a request comes out
// checked and whole, or an error text comes out; nothing is touched before that.
#include "fuzz_common.h"
#include "zt_cli_options.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    QStringList arguments;
    for (const QByteArray &part : input.split('\0'))
        arguments << QString::fromUtf8(part);

    const zt_cli::ParseResult result = zt_cli::parseArguments(arguments);
    if (!result.ok) {
        require(result.error.startsWith(QLatin1String("ERROR: ")));
    } else {
        const zt_cli::Request &request = result.request;
        require(request.repeatCount >= 0 && request.repeatInterval >= 0);
        if (request.kind == zt_cli::Kind::Ble || request.kind == zt_cli::Kind::Edr) {
            require(!request.test.frame.isEmpty());
            require(request.test.expectedHeader.size() == zt_hci::HeaderLength);
        }
    }

    return 0;
}
