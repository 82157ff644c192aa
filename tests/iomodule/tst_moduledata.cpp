/*
 * Feeds hand-built bytes and files to the code that reads model lists, model names, version
 * blocks, calibration answers and firmware images, and compares the results with fixed values; no
 * window or module takes part. Qt Test runs a method once for each row of the `_data` method with
 * its name, so a new case is mostly a new row. Files go into one temporary directory that lasts
 * for the whole run, and rows that use the same file name overwrite each other's file. The cases
 * lean on edges: a text without its ending zero, a size at or just past a limit, a path that is no
 * regular file.
 */
#include "iomodule/CalibrationCommand.h"
#include "firmware/FirmwareImage.h"
#include "iomodule/ModelList.h"
#include "iomodule/ModuleVersions.h"
#include "iomodule/SyncPayloads.h"
#include "HostileFiles.h"

#include <QTemporaryDir>
#include <QtTest>

class TestModuleData : public QObject
{
    Q_OBJECT

private:
    // Shared by all cases: "none.json" and "missing.bin" must never be written here, since their
    // cases rely on the files being absent.
    QTemporaryDir m_dir;

    // Returns an empty path when the file cannot be opened or is written short. The QFile closes
    // on return, so the content is on disk before the caller reads it.
    QString write_file(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }

    // An image of `size` bytes with `name` at the model offset.
    static QByteArray image_with_model(const QByteArray &name, int size = 4096)
    {
        // The filler is not zero, so a name ends only where a zero is put on purpose.
        QByteArray image(size, '\x11');
        image.replace(int(FirmwareImage::model_name_offset), name.size(), name);
        // The ending zero is written only if there is room: "PX30-RTU-MT" in 4096 bytes gets it at
        // 1664 + 11 = 1675, while "PX30" in 1668 bytes fills the file to its end and gets none.
        if (FirmwareImage::model_name_offset + name.size() < size)
            image[int(FirmwareImage::model_name_offset) + name.size()] = '\0';
        return image;
    }

private Q_SLOTS:
    void model_list_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty: no file
        QTest::addColumn<QStringList>("adapters");
        QTest::addColumn<QStringList>("io_modules");
        const QStringList adapters = ModelList::built_in_adapters();
        const QStringList io_modules = ModelList::built_in_io_modules();
        QTest::newRow("no file") << QByteArray() << adapters << io_modules;
        QTest::newRow("both keys") << QByteArray(R"({"Adapter":["A1","A2"],"IoModule":["M1"]})")
                                   << QStringList({"A1", "A2"}) << QStringList({"M1"});
        // A valid object replaces both lists: the key it lacks gives an empty list, not the
        // built-in names.
        QTest::newRow("adapter only") << QByteArray(R"({"Adapter":["X-1"]})") << QStringList({"X-1"})
                                      << QStringList();
        // Valid JSON, but no object at the top, so it falls back to the built-in names just as
        // broken JSON does.
        QTest::newRow("array") << QByteArray(R"(["PX30-RTU-MT"])") << adapters << io_modules;
        QTest::newRow("broken json") << QByteArray(R"({"Adapter":[)") << adapters << io_modules;
    }

    void model_list()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, adapters);
        QFETCH(QStringList, io_modules);
        const QString path = content.isEmpty() ? m_dir.filePath("none.json") : write_file("list.json", content);
        const ModelList list = ModelList::load(path);
        QCOMPARE(list.adapters(), adapters);
        QCOMPARE(list.io_modules(), io_modules);
    }

    // A list that is no regular file, or too large to be one, is not read:
    // the built-in names are used, and nothing blocks or fills memory.
    void model_list_that_is_no_list_data()
    {
        QTest::addColumn<hostile_files::Kind>("kind");
        // Used by the Sparse row alone; the other kinds have no size to choose and pass 0.
        QTest::addColumn<qint64>("size");
        QTest::newRow("fifo") << hostile_files::Fifo << qint64(0);
        QTest::newRow("link to the zero device") << hostile_files::LinkToDevZero << qint64(0);
        QTest::newRow("directory") << hostile_files::Directory << qint64(0);
        // The smallest size that is refused; model_list_of_exactly_1_mb_is_read holds the other
        // side of the limit.
        QTest::newRow("over 1 MB") << hostile_files::Sparse << ModelList::max_file_size + 1;
    }

    void model_list_that_is_no_list()
    {
        QFETCH(hostile_files::Kind, kind);
        QFETCH(qint64, size);
        // Each row has a path of its own, because a FIFO or directory left by one row could not be
        // overwritten as a file by the next.
        const QString path = m_dir.filePath(QStringLiteral("list-%1.json").arg(QTest::currentDataTag()));
        if (kind == hostile_files::Sparse) {
            // A valid list, padded with spaces past the limit.
            QByteArray content = R"({"Adapter":["A1"]})";
            // JSON allows trailing spaces, so the list still parses and its size alone can cause
            // the fallback. The text has 18 bytes; the padding is size - 18.
            content.append(QByteArray(int(size) - content.size(), ' '));
            QVERIFY(!write_file(QStringLiteral("list-%1.json").arg(QTest::currentDataTag()), content).isEmpty());
        } else {
            QVERIFY(hostile_files::make(kind, path));
        }
        const ModelList list = ModelList::load(path);
        QCOMPARE(list.adapters(), ModelList::built_in_adapters());
        QCOMPARE(list.io_modules(), ModelList::built_in_io_modules());
    }

    void model_list_of_exactly_1_mb_is_read()
    {
        QByteArray content = R"({"Adapter":["A1"]})";
        content.append(QByteArray(int(ModelList::max_file_size) - content.size(), ' '));
        QCOMPARE(ModelList::load(write_file("big.json", content)).adapters(), QStringList({"A1"}));
    }

    void built_in_lists()
    {
        // A model added to or taken from the built-in lists changes these counts too.
        QCOMPARE(ModelList::built_in_adapters().size(), 6);
        QCOMPARE(ModelList::built_in_io_modules().size(), 10);
        // A default-constructed list holds the built-in names, without any file.
        const ModelList list;
        QCOMPARE(list.kind("PX30-RTU-MT"), ModelList::Adapter);
        QCOMPARE(list.kind("PX30-8TC"), ModelList::IoModule);
        // Names are matched exactly, case included; a name in neither list is Other, however much
        // it looks like a module's.
        QCOMPARE(list.kind("px30-8tc"), ModelList::Other);
        QCOMPARE(list.kind("PX30-16DI"), ModelList::Other);
    }

    void model_name_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("name");
        // 66 bytes: a two-byte head, then 64 bytes for the name, padded with zeros.
        QByteArray full(66, '\0');
        full.replace(0, 2, QByteArray::fromHex("0301"));
        full.replace(2, 11, "PX30-RTU-MT");
        QTest::newRow("zero ended") << full << "PX30-RTU-MT";
        QTest::newRow("runs to the end") << QByteArray("\x03\x01") + QByteArray(64, 'N') << QString(64, 'N');
        // The answer has 72 bytes; the name still stops after 64, so bytes from 66 on are ignored.
        QTest::newRow("past the 66 bytes") << QByteArray("\x03\x01") + QByteArray(70, 'N') << QString(64, 'N');
        QTest::newRow("empty name") << QByteArray(66, '\0') << "";
        // Too short even for the head: the result is an empty name, and nothing is read past the
        // end.
        QTest::newRow("short answer") << QByteArray("\x03") << "";
    }

    void model_name()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, name);
        QCOMPARE(SyncPayloads::model_name(answer), name);
    }

    void version_texts()
    {
        // Texts start at fixed offsets, each ended by a zero. rows() gives those at 22, 31 and 43;
        // the ones at 0 and 52 are filled in but do not appear.
        QByteArray block(64, '\0');
        block.replace(0, 8, "APP.PX30");
        block.replace(22, 6, "V1.2.3");
        block.replace(31, 10, "2026-01-01");
        block.replace(43, 5, "HW1.0");
        block.replace(52, 7, "QH-PX30");
        QCOMPARE(ModuleVersions::Texts::from_block(block).rows(), QStringList({"V1.2.3", "2026-01-01", "HW1.0"}));
        QCOMPARE(ModuleVersions::Texts::from_block(QByteArray(64, '\0')).rows(), QStringList({"", "", ""}));
        // A full block without zero bytes: texts run on but stop at byte 63.
        QCOMPARE(ModuleVersions::Texts::from_block(QByteArray(64, 'x')).rows(),
                 QStringList({QString(42, 'x'), QString(33, 'x'), QString(21, 'x')}));
    }

    void requests()
    {
        // These are the exact bytes of the requests; the two version queries differ only in their
        // single byte.
        QCOMPARE(SyncPayloads::identification_request().toHex(' '), QByteArray("03 00 00"));
        QCOMPARE(SyncPayloads::boot_info_query().toHex(), QByteArray("01"));
        QCOMPARE(SyncPayloads::application_info_query().toHex(), QByteArray("00"));
    }

    void calibration_commands()
    {
        const QByteArray start = CalibrationCommand::start();
        const QByteArray poll = CalibrationCommand::poll();
        // Two command bytes and 64 zeros; start and poll differ only in the second byte.
        QCOMPARE(start.size(), 66);
        QCOMPARE(poll.size(), 66);
        QCOMPARE(start.left(2).toHex(), QByteArray("fc01"));
        QCOMPARE(poll.left(2).toHex(), QByteArray("fc00"));
        QCOMPARE(start.mid(2), QByteArray(64, '\0'));
        QCOMPARE(poll.mid(2), QByteArray(64, '\0'));
    }

    void calibration_end_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("end");
        QTest::newRow("still running") << QByteArray::fromHex("FC01") + QByteArray(64, '\0') << false;
        QTest::newRow("ended") << QByteArray::fromHex("FC00") + QByteArray(64, '\0') << true;
        // In an answer of the right length, FC01 alone means still running; another value counts
        // as the end, so a poll loop cannot wait on it forever.
        QTest::newRow("any other value ends") << QByteArray::fromHex("0002") + QByteArray(64, '\0') << true;
        // The length is checked first: FC00 would mean ended, but 2 or 67 bytes instead of 66 are
        // not taken as an end.
        QTest::newRow("short answer") << QByteArray::fromHex("FC00") << false;
        QTest::newRow("long answer") << QByteArray::fromHex("FC00") + QByteArray(65, '\0') << false;
    }

    void calibration_end()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, end);
        QCOMPARE(CalibrationCommand::is_end(answer), end);
    }

    void image_model_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::newRow("matching name") << image_with_model("PX30-RTU-MT") << "PX30-RTU-MT";
        QTest::newRow("1000 bytes") << QByteArray(1000, 'x') << "";
        // 1664 bytes, so the name would begin one byte past the last: the result is empty, as for
        // the shorter file.
        QTest::newRow("exactly to offset") << QByteArray(int(FirmwareImage::model_name_offset), 'x') << "";
        // The name fills bytes 1664 to 1791, all 128 of its field; the helper's zero lands at
        // 1792, outside it.
        QTest::newRow("128 bytes no zero") << image_with_model(QByteArray(128, 'M'), 1664 + 200) << QString(128, 'M');
        QTest::newRow("cut by file end") << image_with_model("PX30", 1664 + 4) << "PX30";
    }

    void image_model()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        const FirmwareImage image = FirmwareImage::read(write_file("image.bin", content));
        // Holds for the rows without a name as well: a file too short to name a model still counts
        // as read, and only its model name is empty.
        QCOMPARE(image.status(), FirmwareImage::Read);
        QCOMPARE(QString::fromLocal8Bit(image.model_name()), name);
        QCOMPARE(image.problem_text(), QString());
    }

    void image_problems()
    {
        QCOMPARE(FirmwareImage::read(m_dir.filePath("missing.bin")).problem_text(), QString("固件不存在!"));
        QCOMPARE(FirmwareImage::read(QString()).problem_text(), QString("固件不存在!"));
        QCOMPARE(FirmwareImage::read(m_dir.path()).status(), FirmwareImage::Unreadable);
        // A FIFO would block the window in open() until a writer came.
        const QString fifo = m_dir.filePath("fifo.bin");
        QVERIFY(hostile_files::make(hostile_files::Fifo, fifo));
        QCOMPARE(FirmwareImage::read(fifo).problem_text(), QString("固件打开异常!"));
        // An image too large to be sent is refused as one of a wrong size.
        const QString huge = m_dir.filePath("huge.bin");
        // Starts with a valid model name and is one byte over the limit, so size is the only
        // ground for refusal.
        QVERIFY(hostile_files::make(hostile_files::Sparse, huge, image_with_model("PX30-RTU-MT"),
                                    FirmwareImage::max_size + 1));
        QCOMPARE(FirmwareImage::read(huge).status(), FirmwareImage::TooLarge);
        // The text is the same as for a missing file; only status() tells the two apart.
        QCOMPARE(FirmwareImage::read(huge).problem_text(), QString("固件不存在!"));
        const QString locked = write_file("locked.bin", image_with_model("PX30-RTU-MT"));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        QFile probe(locked);
        // Root can read the file in spite of its permissions, which would make the checks below
        // fail. QSKIP leaves the method, so this part stays last: checks placed after it would be
        // skipped too.
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("running with rights that ignore file permissions");
        const FirmwareImage image = FirmwareImage::read(locked);
        QCOMPARE(image.status(), FirmwareImage::Unreadable);
        QCOMPARE(image.problem_text(), QString("固件打开异常!"));
    }
};

// Needs no display: the macro creates only a QCoreApplication, which is enough for code that
// handles files and bytes.
QTEST_GUILESS_MAIN(TestModuleData)
#include "tst_moduledata.moc"
