// Values from the settings file a user may edit. Behind its first byte, which picks the field,
// the input is taken as a single value (baud text, a page entry as typed or stored); when that
// byte is a multiple of sixteen, the whole input is also taken as the INI file, read by the worker
// (repeat count and interval), the serial group's baud field and both pages' restore. That path
// writes the file, so it runs for a part only.
#include "fuzz_common.h"
#include "zt_ble_widget.h"
#include "zt_edr_widget.h"
#include "zt_hci.h"
#include "zt_serial_settings.h"
#include "zt_settings.h"
#include "zt_sondry_test.h"
#include "zt_test_values.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QVector>

#include <cstdint>
#include <cstdlib>

namespace {

QApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz_settings_values";
    static char *argv[] = {name, nullptr};
    // Never torn down by exit: Qt's per-thread font caches are gone by then, and what the
    // application would still free through them would be reported as leaked.
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// Every settings write is flushed to the disk; in memory that costs nothing, and the writes are
// most of an input's time.
QString scratchTemplate()
{
    const QString memory = QStringLiteral("/dev/shm");
    const QString base
        = QFileInfo(memory).isDir() && QFileInfo(memory).isWritable() ? memory : QDir::tempPath();
    return base + QStringLiteral("/fuzz_settings_values-XXXXXX");
}

// Settings live in the working directory: the file path runs in a scratch one, and the
// fuzzer's own directory comes back before it looks for its corpus paths again.
class InScratch
{
public:
    InScratch()
        : m_previous(QDir::currentPath())
    {
        static QTemporaryDir dir(scratchTemplate());
        require(dir.isValid());
        require(QDir::setCurrent(dir.path()));
    }
    ~InScratch() { QDir::setCurrent(m_previous); }
    InScratch(const InScratch &) = delete;
    InScratch &operator=(const InScratch &) = delete;

private:
    QString m_previous;
};

// One field a value can be typed or stored for: a BLE command's, or a BR/EDR one.
struct Field
{
    bool edr = false;
    zt_hci::BleCommand command = zt_hci::BleCommand::TestEnd;
    zt_test_values::BleField bleField = zt_test_values::BleField::Channel;
    zt_test_values::EdrField edrField = zt_test_values::EdrField::Mode;
};

const QVector<Field> &allFields()
{
    static const QVector<Field> fields = [] {
        QVector<Field> made;
        for (const QString &name : zt_hci::bleCommandNames()) {
            Field field;
            require(zt_hci::bleCommandFromName(name, &field.command));
            for (zt_test_values::BleField bleField : zt_test_values::bleFields(field.command)) {
                field.bleField = bleField;
                made.append(field);
            }
        }
        for (zt_test_values::EdrField edrField : zt_test_values::edrFields()) {
            Field field;
            field.edr = true;
            field.edrField = edrField;
            made.append(field);
        }
        return made;
    }();
    return fields;
}

// The value as the baud field and as the chosen field of a page would take it.
void singleValue(quint8 selector, const QString &qsText)
{
    if (const auto baud = zt_serial_settings::parseBaudText(qsText))
        require(zt_serial_settings::parseBaudText(QString::number(*baud)) == baud);

    const Field &field = allFields().at(selector % allFields().size());
    const zt_test_values::Value value
        = field.edr ? zt_test_values::edrValue(field.edrField, qsText)
                    : zt_test_values::bleValue(field.command, field.bleField, qsText);
    if (value.ok) {
        const QStringList texts = field.edr
                                      ? zt_test_values::edrTexts(field.edrField)
                                      : zt_test_values::bleTexts(field.command, field.bleField);
        require(texts.contains(value.text));
    } else {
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

// Both pages are made once; every file read afterwards goes through their reload, as a new
// page's restore would.
struct Pages
{
    zt_ble_widget ble;
    zt_edr_widget edr;
};

// Kept to the end of the process, like the application.
Pages &pages()
{
    static Pages *made = new Pages;
    return *made;
}

void settingsFile(const QByteArray &qbaFile)
{
    const InScratch scratch;
    Pages &made = pages();
    {
        QFile file(settingsFileName());
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        require(file.write(qbaFile) == qbaFile.size());
    }

    const QString baudText = readSetting(zt_serial_settings::baudRateKey());
    if (const auto baud = zt_serial_settings::parseBaudText(baudText))
        require(*baud == baudText.toUInt(nullptr, 0));

    {
        // The bounds are what is checked here; a repair would only be one more write of the
        // kind the pages make below.
        zt_sondry_test worker(zt_sondry_test::SettingsUse::ReadOnly);
        require(worker.repeatCount() >= 1
                && worker.repeatCount() <= zt_sondry_test::MaxRepeatCount);
        require(worker.repeatInterval() >= 1
                && worker.repeatInterval() <= zt_sondry_test::MaxRepeatInterval);
    }

    made.ble.reloadChoices();
    made.edr.reloadChoices();
    QCoreApplication::processEvents();
    requireSoundLists(made.ble);
    requireSoundLists(made.edr);
    require(made.ble.buildCommand().size() > 0);
    require(made.ble.buildExpectedHeader().size() == zt_hci::HeaderLength);
    require(made.edr.buildCommand().size() > 0);
    made.ble.saveChoices();
    made.edr.saveChoices();

    // The pages wrote their choices back; the file must still read as settings.
    QSettings check(settingsFileName(), QSettings::IniFormat);
    require(check.status() == QSettings::NoError);
}

} // namespace

// The application object is made once per process, on the offscreen platform unless told
// otherwise, so no display is needed.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    singleValue(data[0], QString::fromUtf8(bytes.mid(1)));
    if (data[0] % 16 == 0)
        settingsFile(bytes);
    return 0;
}
