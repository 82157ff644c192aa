/*
 * Checks the byte-level rules of a firmware update without a module: the progress percentage, the
 * check value, the layout of the 70-byte requests, and which files are accepted as an image.
 * Expected values are mostly literals, so a changed offset or byte order shows up here. The two
 * helpers build a version block and put it into an image, which check_image_file then reads back
 * from a file in a temporary directory. Qt Test calls each function ending in _data first and runs
 * its partner once per row.
 */
#include "firmware/Check16.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareUpdate.h"
#include "HostileFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray version_block(const QByteArray &text1, const QByteArray &text5)
{
    QByteArray block(VersionBlock::size, '\0');
    block.replace(0, text1.size(), text1);
    block.replace(52, text5.size(), text5);
    return block;
}

// The replacement can make the array longer than `size`, so the final cut is what makes a
// truncated file. With 1536 + 53 bytes the block loses everything after its first 53 bytes,
// leaving only the Q of a text 5 "QH".
QByteArray image_with_block(const QByteArray &block, int size = 4096)
{
    QByteArray image(size, char(0x5A));
    image.replace(VersionBlock::image_offset, block.size(), block);
    return image.left(size);
}

}  // namespace

class TestFirmwareImage : public QObject
{
    Q_OBJECT

private:
    // Shared by all test functions and removed with the object, so files written by different rows
    // need different names.
    QTemporaryDir m_dir;

    // Returns an empty path on failure, a short write included, and the caller must check it: a
    // QVERIFY in here would leave only this helper.
    QString write_file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

private Q_SLOTS:
    void progress_data()
    {
        QTest::addColumn<quint32>("number");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("expected");
        // A packet carries 64 bytes, so 12800 bytes make 200 packets of half a percent each. The
        // result is rounded down: packet 3 is 1.5 and gives 1, packet 199 is 99.5 and gives 99.
        QTest::newRow("12800 first") << 0u << qint64(12800) << 0;
        QTest::newRow("12800 packet 1") << 1u << qint64(12800) << 0;
        QTest::newRow("12800 packet 2") << 2u << qint64(12800) << 1;
        QTest::newRow("12800 packet 3") << 3u << qint64(12800) << 1;
        QTest::newRow("12800 packet 4") << 4u << qint64(12800) << 2;
        QTest::newRow("12800 packet 199") << 199u << qint64(12800) << 99;
        QTest::newRow("12800 end") << 200u << qint64(12800) << 100;
        QTest::newRow("256 KiB end") << 4096u << qint64(256 * 1024) << 100;
        // The 101st packet carries a single byte but counts as 64: 6464 of 6401 bytes is 100.98
        // percent, which still has to read 100.
        QTest::newRow("6401 end") << 101u << qint64(6401) << 100;
        QTest::newRow("6400 end") << 100u << qint64(6400) << 100;
        // The plain formula gives 102 and 128 here.
        QTest::newRow("1000 end limited") << 16u << qint64(1000) << 100;
        QTest::newRow("100 end limited") << 2u << qint64(100) << 100;
        QTest::newRow("1000 before end") << 15u << qint64(1000) << 96;
        // With a size of 0 there is nothing to divide by, so the expected answer is fixed at 100.
        QTest::newRow("empty image") << 0u << qint64(0) << 100;
    }

    void progress()
    {
        QFETCH(quint32, number);
        QFETCH(qint64, size);
        QFETCH(int, expected);
        QCOMPARE(int(update_requests::progress(number, size)), expected);
    }

    // Values worked out by hand from the routine's definition: the polynomial
    // goes in when the bit shifted out is 0, so a zero byte only shifts.
    void check16_values_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty is the start value") << QByteArray() << 0xFFFF;
        QTest::newRow("zero byte") << QByteArray(1, '\0') << 0x00FF;
        QTest::newRow("one") << QByteArray::fromHex("01") << 0xC03E;
        QTest::newRow("all ones") << QByteArray::fromHex("FF") << 0x40BF;
        // The same twelve bytes go into the boot-in request below, where 0x8BA9 has to appear as
        // A9 8B.
        QTest::newRow("identity") << QByteArray::fromHex("0A1B2C3D4E5F60718293A4B5") << 0x8BA9;
        QTest::newRow("digits") << QByteArray("123456789") << 0x3B33;
        // Bytes from 0x80 up are negative where char is signed; a sign extension would spoil the
        // upper half of the check value.
        QByteArray every_byte;
        for (int value = 0; value < 256; ++value)
            every_byte.append(char(value));
        QTest::newRow("every byte value") << every_byte << 0x8A2C;
    }

    void check16_values()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expected);
        QCOMPARE(int(check16(bytes)), expected);
    }

    // A request is 2 bytes of code, 64 of data and 4 of packet number. Here 40 data bytes leave 24
    // to fill, from offset 42 to 65, and the number starts at 66.
    void packet_request_fills_last_packet()
    {
        const QByteArray bytes(40, char(0x11));
        const QByteArray request = update_requests::packet_request(bytes, 15);
        QCOMPARE(request.size(), 70);
        QCOMPARE(request.left(2), QByteArray::fromHex("0403"));
        QCOMPARE(request.mid(2, 40), bytes);
        QCOMPARE(request.mid(42, 24), QByteArray(24, char(0xFF)));
        QCOMPARE(request.mid(66), QByteArray::fromHex("0F000000"));
    }

    // Four different bytes in the number make any wrong order visible, and a full 64-byte packet
    // must get no fill.
    void packet_number_little_endian()
    {
        const QByteArray request = update_requests::packet_request(QByteArray(64, 'x'), 0x01020304);
        QCOMPARE(request.mid(66), QByteArray::fromHex("04030201"));
        QCOMPARE(request.mid(2, 64), QByteArray(64, 'x'));
    }

    void boot_in_request_carries_identity_check()
    {
        const QByteArray identity = QByteArray::fromHex("0A1B2C3D4E5F60718293A4B5");
        const QByteArray request = update_requests::boot_in_request(identity);
        QCOMPARE(request.size(), 70);
        QCOMPARE(request.left(2), QByteArray::fromHex("0401"));
        QCOMPARE(request.mid(2, 12), identity);
        const quint16 check = check16(identity);
        QCOMPARE(quint8(request.at(14)), quint8(check & 0xFF));
        QCOMPARE(quint8(request.at(15)), quint8(check >> 8));
        QCOMPARE(request.mid(16), QByteArray(54, '\0'));
    }

    // 70000 is 0x00011170, sent low byte first as 70 11 01 00. It does not fit into 16 bits, so a
    // size field cut to two bytes would fail here.
    void start_request_carries_size_and_check()
    {
        const QByteArray image = image_with_block(version_block("APP", "QH"), 70000);
        const QByteArray request = update_requests::start_request(image);
        QCOMPARE(request.size(), 70);
        QCOMPARE(request.left(6), QByteArray::fromHex("040270110100"));
        const quint16 check = check16(image);
        QCOMPARE(quint8(request.at(6)), quint8(check & 0xFF));
        QCOMPARE(quint8(request.at(7)), quint8(check >> 8));
        QCOMPARE(request.mid(8), QByteArray(62, '\0'));
    }

    void end_and_reboot_requests_are_zero_filled()
    {
        QCOMPARE(update_requests::step_request(FirmwareUpdate::step_end, {}),
                 QByteArray::fromHex("0404") + QByteArray(68, '\0'));
        QCOMPARE(update_requests::step_request(FirmwareUpdate::step_reboot, {}),
                 QByteArray::fromHex("0405") + QByteArray(68, '\0'));
    }

    void identity_text()
    {
        QCOMPARE(update_requests::identity_text(QByteArray::fromHex("0A1B2C3D4E5F60718293A4B5")),
                 QStringLiteral("0A-1B-2C-3D-4E-5F-60-71-82-93-A4-B5"));
    }

    void image_model_name_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QByteArray>("model");
        QByteArray image(4096, '\0');
        image.replace(1664, 8, "PX30-8TC");
        QTest::newRow("zero terminated") << image << QByteArray("PX30-8TC");
        // The name field ends after 128 bytes, so the last two of these 130 letters must not be
        // taken into the name.
        QByteArray full(4096, '\0');
        full.replace(1664, 130, QByteArray(130, 'M'));
        QTest::newRow("128 bytes without zero") << full << QByteArray(128, 'M');
        QTest::newRow("too short") << QByteArray(1600, 'M') << QByteArray();
        QTest::newRow("cut by the end of the file") << QByteArray(1664, '\0') + "PX3" << QByteArray("PX3");
    }

    void image_model_name()
    {
        QFETCH(QByteArray, image);
        QFETCH(QByteArray, model);
        QCOMPARE(FirmwareImage::model_name_of(image), model);
    }

    void check_image_file_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("error");
        QTest::newRow("application") << image_with_block(version_block("APP.PX30", "QH-PX30")) << 0;
        QTest::newRow("X instead of Q") << image_with_block(version_block("APP.PX30", "XH-PX30")) << 4;
        QTest::newRow("boot loader") << image_with_block(version_block("KWQ.BOOT.PX30", "QH-PX30")) << 4;
        QTest::newRow("truncated before block") << image_with_block(version_block("APP", "QH"), 1500) << 4;
        // Text 5 starts at 52 in the block: 53 bytes keep only its Q and are refused, while 54
        // keep "QH" and are enough, although the block's last 10 bytes are missing.
        QTest::newRow("truncated inside text 5") << image_with_block(version_block("APP", "QH"), 1536 + 53) << 4;
        QTest::newRow("block just fits") << image_with_block(version_block("APP", "QH"), 1536 + 54) << 0;
        QTest::newRow("empty") << QByteArray() << 4;
    }

    void check_image_file()
    {
        QFETCH(QByteArray, image);
        QFETCH(int, error);
        const QString path = write_file(QTest::currentDataTag(), image);
        QVERIFY(!path.isEmpty());
        VersionBlock block;
        QCOMPARE(int(FirmwareUpdate::check_image_file(path, &block)), error);
        // The block is filled in for refused files too, with zeros for what the file lacks. The
        // 1500-byte image ends before offset 1536, so all 64 bytes are zero.
        QCOMPARE(block.bytes(), image.mid(1536, 64).leftJustified(64, '\0'));
    }

    // A path that leads to nothing gives 2; one that exists but cannot be read as a file, here the
    // directory itself, gives 3.
    void check_image_file_missing_or_unreadable()
    {
        QCOMPARE(int(FirmwareUpdate::check_image_file(m_dir.filePath("absent.bin"))), 2);
        QCOMPARE(int(FirmwareUpdate::check_image_file(m_dir.path())), 3);
    }

    // Files that are no image are refused at once: a FIFO or a device would
    // block or never end, and an image too large to read whole would be
    // announced with a wrong size and check value.
    void files_that_are_no_image_data()
    {
        QTest::addColumn<hostile_files::Kind>("kind");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("error");
        // Widened before the shift, because 2 to the power 31 does not fit into a 32-bit int.
        const qint64 two_gib = qint64(1) << 31;
        QTest::newRow("fifo") << hostile_files::Fifo << qint64(0) << 3;
        QTest::newRow("link to the zero device") << hostile_files::LinkToDevZero << qint64(0) << 3;
        QTest::newRow("directory") << hostile_files::Directory << qint64(0) << 3;
        QTest::newRow("2 GiB") << hostile_files::Sparse << two_gib << 2;
        // One byte over the limit is the smallest size that must be refused.
        QTest::newRow("just under 2 GiB") << hostile_files::Sparse << FirmwareImage::max_size + 1 << 2;
        // Cut to 32 bits this size would be 100, so the row fails if the length is narrowed before
        // it is compared.
        QTest::newRow("over 4 GiB") << hostile_files::Sparse << 2 * two_gib + 100 << 2;
    }

    void files_that_are_no_image()
    {
        QFETCH(hostile_files::Kind, kind);
        QFETCH(qint64, size);
        QFETCH(int, error);
        const QString path = m_dir.filePath(QStringLiteral("hostile-%1").arg(QTest::currentDataTag()));
        // This head passes in check_image_file, so a large file that begins with it can only be
        // refused for its size.
        const QByteArray head = image_with_block(version_block("APP.PX30", "QH-PX30"));
        QVERIFY(hostile_files::make(kind, path, head, size));
        QCOMPARE(int(FirmwareUpdate::check_image_file(path)), error);
    }
};

// No test needs a window, so a QCoreApplication is enough and the program runs without a display.
QTEST_GUILESS_MAIN(TestFirmwareImage)
#include "tst_firmwareimage.moc"
