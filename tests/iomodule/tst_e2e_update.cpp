#include "ModuleWindow.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// An application image of 8 KiB for `model` whose version text is `version`.
QByteArray application_image(const QByteArray &model, const QByteArray &version)
{
    QByteArray image(8192, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 7) & 0x7F);
    QByteArray block(64, '\0');
    block.replace(0, 8, "APP.PX30");
    block.replace(22, version.size(), version);
    block.replace(31, 10, "2026-06-01");
    block.replace(43, 5, "HW1.0");
    block.replace(52, 7, "QH-PX30");
    image.replace(1536, 64, block);
    QByteArray name(128, '\0');
    name.replace(0, model.size(), model);
    image.replace(1664, 128, name);
    return image;
}

QString write_file(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}
}  // namespace

// An identified adapter with its update page open.
class UpdateBench
{
public:
    explicit UpdateBench(const QStringList &sim_args = {}) : window(sim_args) {}

    bool open()
    {
        if (!window.connect_module() || !window.wait_for_sequence())
            return false;
        page = window.open_page(AppIoModule::UpdatePage);
        if (!page)
            return false;
        status_line = new TextRecorder(ModuleWindow::page_part(page, "updateinfo"), "text", page);
        return true;
    }

    void start(const QString &path)
    {
        page->setProperty("bin_path", path);
        QMetaObject::invokeMethod(page, "update_handle");
    }

    bool unlocked() const { return ModuleWindow::page_part(page, "select")->property("enabled").toBool(); }
    QString status() const { return status_line->values.isEmpty() ? QString() : status_line->values.last(); }

    ModuleWindow window;
    QObject *page = nullptr;
    TextRecorder *status_line = nullptr;
};

class TestUpdateEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void successful_update_shows_new_version()
    {
        QTemporaryDir dir;
        const QString path = write_file(dir, "new image.bin", application_image("PX30-RTU-MT", "V2.0.0"));
        UpdateBench bench;
        QVERIFY(bench.open());
        QCOMPARE(bench.page->property("appinfo").toStringList().value(0), QString("V1.0.0"));
        bench.start(path);
        QVERIFY(!bench.unlocked());
        QTRY_COMPARE_WITH_TIMEOUT(bench.status(), QString("success"), 30000);
        QVERIFY(bench.unlocked());

        // Progress texts rise from 0 % and none follows "success".
        QList<int> percents;
        static const QRegularExpression progress("^升级中：(\\d+)%$");
        for (const QString &text : bench.status_line->values) {
            const QRegularExpressionMatch match = progress.match(text);
            if (match.hasMatch())
                percents << match.captured(1).toInt();
        }
        QVERIFY(percents.size() > 2);
        QCOMPARE(percents.first(), 0);
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QVERIFY(percents.last() < 100);
        QCOMPARE(bench.status_line->values.first(), QString("更新准备中...."));

        // The sequence runs again and the page shows the module's new version.
        QTRY_COMPARE_WITH_TIMEOUT(bench.page->property("appinfo").toStringList().value(0), QString("V2.0.0"), 10000);
        QCOMPARE(bench.window.root->property("app_bin_path").toString(), path);
        QCOMPARE(bench.window.root->property("app_bin_name").toString(), QString("new image.bin"));
    }

    void image_for_another_model_refused()
    {
        QTemporaryDir dir;
        const QString path = write_file(dir, "other.bin", application_image("PX30-RTU-EC", "V2.0.0"));
        UpdateBench bench;
        QVERIFY(bench.open());
        bench.start(path);
        QCOMPARE(bench.status(), QString("当前固件不匹配!"));
        QVERIFY(bench.unlocked());
        QTest::qWait(300);
        QCOMPARE(bench.window.received("04"), QStringList());  // nothing of an update was sent
        QCOMPARE(bench.window.root->property("app_bin_path").toString(), QString());
    }

    void failing_update_shows_its_error()
    {
        QTemporaryDir dir;
        const QString path = write_file(dir, "image.bin", application_image("PX30-RTU-MT", "V2.0.0"));
        UpdateBench bench({"--no-confirm", "1"});
        QVERIFY(bench.open());
        bench.start(path);
        QTRY_COMPARE_WITH_TIMEOUT(bench.status(), QString("进入升级模式失败"), 30000);
        QVERIFY(bench.unlocked());
    }
};

QTEST_MAIN(TestUpdateEndToEnd)
#include "tst_e2e_update.moc"
