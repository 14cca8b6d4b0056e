/*
 * Checks how a raw device-change message ends up as an edit of a device list, without needing any
 * real drive. Records built byte by byte go through decode, which yields a kind and the drives
 * concerned; drives of that form are what addArrivedDrives and removeDrives then take, with a fake
 * identifier answering for the hardware and a callback noting every entry announced. Parsing of
 * INQUIRY replies, the vendor setting and the refusal of paths that are no block device are
 * checked separately. Where a _data function exists, the test of the same name runs once for each
 * of its rows.
 */
#include "zt_devicechange.h"
#include "zt_settings.h"
#include "zt_usbstorage.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace ZT_DeviceChange;

// The test tables keep Kind in a QVariant, which addColumn and QFETCH can do only for a type
// declared to the meta-type system.
Q_DECLARE_METATYPE(ZT_DeviceChange::Kind)

namespace {

// A broadcast record as the system lays it out: size, device type, reserved, unit mask, flags.
QByteArray volumeRecord(quint32 size, quint32 deviceType, quint32 unitMask, quint16 flags)
{
    // Four 4-byte fields and the 2-byte flags fill 18 bytes; the last two stay zero. The buffer is
    // 20 bytes long whatever size says, so a row can claim a shorter record without making the
    // test read past its end.
    QByteArray record(20, '\0');
    const quint32 reserved = 0;
    // Copied in the machine's own byte order at fixed offsets, so the layout does not depend on
    // how a struct would be padded.
    std::memcpy(record.data(), &size, 4);
    std::memcpy(record.data() + 4, &deviceType, 4);
    std::memcpy(record.data() + 8, &reserved, 4);
    std::memcpy(record.data() + 12, &unitMask, 4);
    std::memcpy(record.data() + 16, &flags, 2);
    return record;
}

// Stands in for the INQUIRY step: the maker's devices by drive, and every drive asked.
struct FakeDrives
{
    QMap<QString, QString> makerDevices;
    QStringList asked;

    DriveIdentifier identifier()
    {
        // The lambda holds a pointer to this object, so the FakeDrives must outlive the
        // identifier. A drive missing from makerDevices yields a null string, which stands for
        // "not one of the maker's devices".
        return [this](const QString &drive) {
            asked.append(drive);
            return makerDevices.value(drive);
        };
    }
};

// Builds a 36-byte reply: byte 4 holds the number of bytes that follow it, the vendor stands at 8
// to 15, the product at 16 to 31 and the revision at 32 to 35. The default of 31 declares the
// whole reply valid, as 5 + 31 = 36.
QByteArray inquiryReply(const QByteArray &vendor, const QByteArray &product, int additional = 31)
{
    QByteArray reply(36, '\0');
    reply[4] = char(additional);
    // Padding and cutting to exactly 8 characters keeps replace from changing the length, which
    // would shift every later field.
    reply.replace(8, 8, vendor.leftJustified(8, ' ', true));
    reply.replace(16, 16, product.leftJustified(16, ' ', true));
    reply.replace(32, 4, "1.00");
    return reply;
}

} // namespace

class tst_DeviceChange : public QObject
{
    Q_OBJECT
private slots:
    void decodeMessage_data();
    void decodeMessage();
    void arrivalAddsOnlyMakerDevices_data();
    void arrivalAddsOnlyMakerDevices();
    void arrivalRunsHookAfterAppending();
    void removalTakesEveryEntryOfTheDrive_data();
    void removalTakesEveryEntryOfTheDrive();
    void productFromInquiry_data();
    void productFromInquiry();
    void vendorComesFromSetting();
    void inquiryRefusesWhatIsNoBlockDevice();
};

void tst_DeviceChange::decodeMessage_data()
{
    QTest::addColumn<quint32>("message");
    QTest::addColumn<quint32>("event");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<ZT_DeviceChange::Kind>("kind");
    QTest::addColumn<QStringList>("drives");

    const QByteArray none;
    QTest::newRow("device tree changed")
        << 0x0219u << 0x0007u << none << Kind::TreeChanged << QStringList();
    QTest::newRow("other window message")
        << 0x0001u << 0x0007u << none << Kind::Ignored << QStringList();
    // Bit n of the unit mask stands for the nth letter counted from A = 0, so 1 << 4 is E.
    QTest::newRow("volume E arrived") << 0x0219u << 0x8000u << volumeRecord(20, 2, 1u << 4, 0)
                                      << Kind::VolumeArrived << QStringList{"E"};
    QTest::newRow("volumes A and Z arrived")
        << 0x0219u << 0x8000u << volumeRecord(20, 2, 1u | (1u << 25), 0) << Kind::VolumeArrived
        << QStringList{"A", "Z"};
    // 0xFC000000 sets bits 26 to 31, past Z at bit 25. Only 0x4, bit 2, names a drive, and that is
    // C.
    QTest::newRow("bits above Z ignored")
        << 0x0219u << 0x8000u << volumeRecord(20, 2, 0xFC000000u | 0x4u, 0) << Kind::VolumeArrived
        << QStringList{"C"};
    QTest::newRow("volume D removed") << 0x0219u << 0x8004u << volumeRecord(20, 2, 1u << 3, 0)
                                      << Kind::VolumeRemoved << QStringList{"D"};
    // The same record as for the arrival of E except for the flags: a non-zero value here is
    // enough to have it ignored.
    QTest::newRow("media change") << 0x0219u << 0x8000u << volumeRecord(20, 2, 1u << 4, 0x0001)
                                  << Kind::Ignored << QStringList();
    QTest::newRow("network volume") << 0x0219u << 0x8004u << volumeRecord(20, 2, 1u << 4, 0x0002)
                                    << Kind::Ignored << QStringList();
    QTest::newRow("port arrived") << 0x0219u << 0x8000u << volumeRecord(20, 3, 1u << 4, 0)
                                  << Kind::Ignored << QStringList();
    // The size field claims 12 bytes, so the unit mask at offset 12 lies outside the record even
    // though the buffer holds one. The decoder has to go by the declared size.
    QTest::newRow("record shorter than a volume")
        << 0x0219u << 0x8000u << volumeRecord(12, 2, 1u << 4, 0) << Kind::Ignored << QStringList();
    QTest::newRow("arrival without record")
        << 0x0219u << 0x8000u << none << Kind::Ignored << QStringList();
    QTest::newRow("query remove") << 0x0219u << 0x8001u << volumeRecord(20, 2, 1u << 4, 0)
                                  << Kind::Ignored << QStringList();
}

void tst_DeviceChange::decodeMessage()
{
    QFETCH(quint32, message);
    QFETCH(quint32, event);
    QFETCH(QByteArray, record);
    QFETCH(ZT_DeviceChange::Kind, kind);
    QFETCH(QStringList, drives);

    // An empty QByteArray still returns a non-null pointer from constData, so the rows without a
    // record need an explicit nullptr.
    const Event decoded = decode(message, event, record.isEmpty() ? nullptr : record.constData());
    QCOMPARE(decoded.kind, kind);
    QCOMPARE(decoded.drives, drives);
}

void tst_DeviceChange::arrivalAddsOnlyMakerDevices_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("drives");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("maker device") << QStringList() << QStringList{"E"}
                                  << QStringList{"E:SONDRY KEY"};
    QTest::newRow("other device") << QStringList() << QStringList{"F"} << QStringList();
    // E and H are known to the fake and F is not, so F is asked about but leaves no trace. New
    // entries go behind the existing one, in the order of the drives.
    QTest::newRow("mixed volumes") << QStringList{"G:BOOT"} << QStringList{"E", "F", "H"}
                                   << QStringList{"G:BOOT", "E:SONDRY KEY", "H:DONGLE"};
    // The drive is still queried, but an entry equal to one already in the list is neither
    // appended nor announced again.
    QTest::newRow("already listed")
        << QStringList{"E:SONDRY KEY"} << QStringList{"E"} << QStringList{"E:SONDRY KEY"};
    QTest::newRow("device node") << QStringList() << QStringList{"/dev/sdc"}
                                 << QStringList{"/dev/sdc:SONDRY KEY"};
}

void tst_DeviceChange::arrivalAddsOnlyMakerDevices()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, drives);
    QFETCH(QStringList, after);

    FakeDrives fake;
    fake.makerDevices = {{"E", "SONDRY KEY"}, {"H", "DONGLE"}, {"/dev/sdc", "SONDRY KEY"}};
    QStringList list = before;
    QStringList announced;
    addArrivedDrives(list, drives, fake.identifier(),
                     [&](const QString &entry) { announced.append(entry); });

    QCOMPARE(list, after);
    // Each drive is asked exactly once and in the given order, including those that turn out to be
    // foreign or already listed.
    QCOMPARE(fake.asked, drives);
    // What should be announced is the difference between after and before. For "mixed volumes",
    // taking away G:BOOT leaves the entries of E and H.
    QStringList added = after;
    for (const QString &entry : before)
        added.removeOne(entry);
    QCOMPARE(announced, added);
}

void tst_DeviceChange::arrivalRunsHookAfterAppending()
{
    FakeDrives fake;
    fake.makerDevices = {{"E", "ONE"}, {"F", "TWO"}};
    QStringList list;
    QList<QStringList> seenByHook;
    // The callback copies the whole list each time it runs. One entry in the first copy and two in
    // the second show that each entry is appended just before its own call, not all of them ahead
    // of the first.
    addArrivedDrives(list, {"E", "F"}, fake.identifier(),
                     [&](const QString &) { seenByHook.append(list); });

    QCOMPARE(seenByHook, (QList<QStringList>{{"E:ONE"}, {"E:ONE", "F:TWO"}}));
}

void tst_DeviceChange::removalTakesEveryEntryOfTheDrive_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("drives");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("every entry of E")
        << QStringList{"E:ONE", "F:TWO", "E:THREE"} << QStringList{"E"}
        << QStringList{"E:ONE", "E:THREE"} << QStringList{"F:TWO"};
    // Removals are announced in the order of the drives asked for, G before E, not in the order of
    // the list.
    QTest::newRow("two drives") << QStringList{"E:ONE", "F:TWO", "G:THREE"} << QStringList{"G", "E"}
                                << QStringList{"G:THREE", "E:ONE"} << QStringList{"F:TWO"};
    QTest::newRow("drive not listed")
        << QStringList{"E:ONE"} << QStringList{"K"} << QStringList() << QStringList{"E:ONE"};
    // The drive ends at the first colon; later colons belong to the name.
    QTest::newRow("name with colon") << QStringList{"E:A:B", "F:C"} << QStringList{"E"}
                                     << QStringList{"E:A:B"} << QStringList{"F:C"};
    // /dev/sdb is also the beginning of /dev/sdb1, so a bare prefix comparison would take the
    // partition's entry too.
    QTest::newRow("disk, not its partition")
        << QStringList{"/dev/sdb:KEY", "/dev/sdb1:PART"} << QStringList{"/dev/sdb"}
        << QStringList{"/dev/sdb:KEY"} << QStringList{"/dev/sdb1:PART"};
}

void tst_DeviceChange::removalTakesEveryEntryOfTheDrive()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, drives);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, after);

    QStringList list = before;
    QStringList announced;
    removeDrives(list, drives, [&](const QString &entry) { announced.append(entry); });
    QCOMPARE(announced, removed);
    QCOMPARE(list, after);
}

void tst_DeviceChange::productFromInquiry_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("product");

    QTest::newRow("maker device") << inquiryReply("KESTA", "SONDRY KEY") << "KESTA"
                                  << "SONDRY KEY";
    QTest::newRow("vendor in other case") << inquiryReply("KESTA", "KEY") << "kesta"
                                          << "KEY";
    QTest::newRow("other vendor") << inquiryReply("GENERIC", "FLASH DISK") << "KESTA"
                                  << "";
    // The whole trimmed vendor field has to match, not just its beginning.
    QTest::newRow("vendor only a prefix") << inquiryReply("KESTAX", "KEY") << "KESTA"
                                          << "";
    QTest::newRow("empty vendor setting") << inquiryReply("", "KEY") << ""
                                          << "";
    // Byte 4 still promises 36 bytes, but the data stops at 31, one byte short of the end of the
    // product field.
    QTest::newRow("reply too short") << inquiryReply("KESTA", "KEY").left(31) << "KESTA"
                                     << "";
    // A declared 20 makes 5 + 20 = 25 bytes valid. The product field runs to byte 31, so it is
    // refused although its text is in the buffer.
    QTest::newRow("product beyond the valid length") << inquiryReply("KESTA", "KEY", 20) << "KESTA"
                                                     << "";
}

void tst_DeviceChange::productFromInquiry()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, vendor);
    QFETCH(QString, product);

    // The qualified name is needed because the test method of the same name hides the function
    // inside this class.
    QCOMPARE(ZT_DeviceChange::productFromInquiry(reply, vendor), product);
}

void tst_DeviceChange::vendorComesFromSetting()
{
    QCOMPARE(ZT_UsbStorage::makerVendor(), QStringLiteral("KESTA"));
    // Blanks around the stored vendor are dropped before use.
    writeSetting(QLatin1String(ZT_UsbStorage::VendorSettingKey), QStringLiteral(" ACME "));
    QCOMPARE(ZT_UsbStorage::makerVendor(), QStringLiteral("ACME"));
    // Storing an empty value brings the built-in vendor back rather than leaving none.
    writeSetting(QLatin1String(ZT_UsbStorage::VendorSettingKey), QString());
    QCOMPARE(ZT_UsbStorage::makerVendor(), QStringLiteral("KESTA"));
}

void tst_DeviceChange::inquiryRefusesWhatIsNoBlockDevice()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("disk");
    QFile plain(file);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    // The file's content would pass as a reply from the right vendor, so the refusal below must
    // come from what kind of file it is.
    plain.write(inquiryReply("KESTA", "KEY"));
    plain.close();

    QCOMPARE(ZT_UsbStorage::inquiry(file), QByteArray());
    QCOMPARE(ZT_UsbStorage::inquiry(dir.filePath("missing")), QByteArray());
    // This one exists and is a device node, but a character device, so being under /dev is not
    // enough.
    QCOMPARE(ZT_UsbStorage::inquiry(QStringLiteral("/dev/null")), QByteArray());
    QCOMPARE(ZT_UsbStorage::internalName(file), QString());
}

QTEST_GUILESS_MAIN(tst_DeviceChange)
#include "tst_devicechange.moc"
