// Values from the settings file a user may edit. The input is taken as a single value (baud
// text, a page entry as typed or stored); when its first byte is a multiple of four, also as the
// whole INI file, read by the worker (repeat count and interval), the serial group's baud field
// and both pages' restore. That path writes the file many times, so it runs for a part only.
#include "fuzz_common.h"
#include "serialsettings.h"
#include "zt_ble_widget.h"
#include "zt_edr_widget.h"
#include "zt_hci.h"
#include "zt_settings.h"
#include "zt_sondry_test.h"
#include "zt_test_values.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz_settings_values";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Settings live in the working directory: the file path runs in a scratch one, and the
// fuzzer's own directory comes back before it looks for its corpus paths again.
class InScratch
{
public:
    InScratch()
        : m_previous(QDir::currentPath())
    {
        static QTemporaryDir dir;
        require(dir.isValid());
        require(QDir::setCurrent(dir.path()));
    }
    ~InScratch() { QDir::setCurrent(m_previous); }
    InScratch(const InScratch &) = delete;
    InScratch &operator=(const InScratch &) = delete;

private:
    QString m_previous;
};

void singleValue(const QString &qsText)
{
    if (const auto baud = SerialSettings::parseBaudText(qsText))
        require(SerialSettings::parseBaudText(QString::number(*baud)) == baud);

    for (const QString &name : zt_hci::bleCommandNames()) {
        zt_hci::BleCommand command = zt_hci::BleCommand::TestEnd;
        require(zt_hci::bleCommandFromName(name, &command));
        for (zt_test_values::BleField field : zt_test_values::bleFields(command)) {
            const zt_test_values::Value value = zt_test_values::bleValue(command, field, qsText);
            if (value.ok)
                require(zt_test_values::bleTexts(command, field).contains(value.text));
            else
                require(value.error.startsWith(QLatin1String("ERROR: ")));
        }
    }
    for (zt_test_values::EdrField field : zt_test_values::edrFields()) {
        const zt_test_values::Value value = zt_test_values::edrValue(field, qsText);
        if (value.ok)
            require(zt_test_values::edrTexts(field).contains(value.text));
        else
            require(value.error.startsWith(QLatin1String("ERROR: ")));
    }
}

// Every list of a page shows one of its own entries after the restore.
void requireSoundLists(const QWidget &page)
{
    const QList<QComboBox *> lists = page.findChildren<QComboBox *>();
    require(!lists.isEmpty());
    for (const QComboBox *list : lists) {
        require(list->currentIndex() >= 0);
        require(list->findText(list->currentText()) >= 0);
    }
}

void settingsFile(const QByteArray &qbaFile)
{
    const InScratch scratch;
    {
        QFile file(settingsFileName());
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        require(file.write(qbaFile) == qbaFile.size());
    }

    const QString baudText = readSetting(SerialSettings::baudRateKey());
    if (const auto baud = SerialSettings::parseBaudText(baudText))
        require(*baud == baudText.toUInt(nullptr, 0));

    {
        zt_sondry_test worker;
        require(worker.repeatCount() >= 1
                && worker.repeatCount() <= zt_sondry_test::MaxRepeatCount);
        require(worker.repeatInterval() >= 1
                && worker.repeatInterval() <= zt_sondry_test::MaxRepeatInterval);
    }

    {
        zt_ble_widget ble;
        zt_edr_widget edr;
        QCoreApplication::processEvents();
        requireSoundLists(ble);
        requireSoundLists(edr);
        require(ble.buildCommand().size() > 0);
        require(ble.buildExpectedHeader().size() == zt_hci::HeaderLength);
        require(edr.buildCommand().size() > 0);
    }

    // The pages wrote their choices back; the file must still read as settings.
    QSettings check(settingsFileName(), QSettings::IniFormat);
    require(check.status() == QSettings::NoError);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    application();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    singleValue(QString::fromUtf8(bytes));
    if (size > 0 && data[0] % 4 == 0)
        settingsFile(bytes);
    return 0;
}
