// Drives the module logic with arbitrary answers and page events, and
// checks the requests it sends and the texts it hands to the pages.
//
// The input is a list of pieces (FuzzSupport.h). The first byte of each piece
// chooses an event, the rest is its data: a synchronisation tick (while the
// module's timer runs, as the timer would bring it), a 0x0E or
// 0x01 answer, a refresh, a parameter command, opening or closing one of the
// function pages, a progress report, a calibration start or tick. The same
// answer bytes also go straight through the answer readers on their own.
#include "FuzzSupport.h"

#include "iomodule/AppIoModule.h"
#include "iomodule/CalibrationCommand.h"
#include "iomodule/ModuleVersions.h"
#include "iomodule/PageCalibration.h"
#include "iomodule/ParameterCommand.h"
#include "iomodule/StatusDownload.h"
#include "iomodule/StatusRecord.h"
#include "iomodule/SyncPayloads.h"
#include "items/ItemText.h"

#include <QGuiApplication>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <array>

// Native stand-ins for the window, the main menu and the function pages, with
// the names, properties, functions and signals the module logic uses. (QML
// stand-ins would do too, but keep their objects where the leak checker
// cannot see them.)
class MenuStandIn : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void enable_func() {}
    Q_INVOKABLE void disable_func() {}
    Q_INVOKABLE void enable_calibration(QVariant) {}
signals:
    void menu_funcpage_create(int type, QVariant widget);
};

class PageStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant paramlist MEMBER paramlist)
    Q_PROPERTY(QVariant statusinfo MEMBER statusinfo)
    Q_PROPERTY(QVariant appinfo MEMBER appinfo)
    Q_PROPERTY(QVariant bootinfo MEMBER bootinfo)
    Q_PROPERTY(QString bin_path MEMBER bin_path)
    Q_PROPERTY(QString bin_name MEMBER bin_name)
    Q_PROPERTY(QString bin_model MEMBER bin_model)
public:
    static QStringList empty_texts(int count) { return QVector<QString>(count).toList(); }

    // Back to what a new page shows. The lists are made once and shared, so
    // a reset allocates nothing.
    void reset()
    {
        static const QVariant eight_texts = empty_texts(8);
        static const QVariant three_texts = empty_texts(3);
        paramlist = eight_texts;
        statusinfo = eight_texts;
        appinfo = three_texts;
        bootinfo = three_texts;
        bin_path.clear();
        bin_name.clear();
        bin_model.clear();
    }

    QVariant paramlist = empty_texts(8);
    QVariant statusinfo = empty_texts(8);
    QVariant appinfo = empty_texts(3);
    QVariant bootinfo = empty_texts(3);
    QString bin_path;
    QString bin_name;
    QString bin_model;
    Q_INVOKABLE void set_update_info(QVariant) {}
    Q_INVOKABLE void enable_select() {}
    Q_INVOKABLE void ui_show_param_result(QVariant) {}
    Q_INVOKABLE void end_calibration() {}
signals:
    void selfDelete();
    void firmware_select(QString path);
    void ui_param_cfg(int type);
    void dev_status_refresh();
    void start_calibration();
    void param_cfg_timeout();
};

namespace {

struct StandIns
{
    QObject window;
    MenuStandIn *menu = new MenuStandIn;
    ItemText *module_type = new ItemText;  // the module finds its model line by type
    std::array<PageStandIn, 4> pages;

    StandIns()
    {
        window.setObjectName("main_win");
        window.setProperty("app_bin_path", QString());
        window.setProperty("app_bin_name", QString());
        menu->setObjectName("ui_pagemainmenu");
        menu->setParent(&window);
        module_type->setObjectName("ui_moduletype");
        module_type->setParent(menu);
    }
};

StandIns *stand_ins = nullptr;

void check_request(const QByteArray &dat)
{
    fuzz::require(dat.size() == 3 || dat.size() == 66, "application data of 3 or 66 bytes");
    if (dat.size() != 66 || dat.at(0) != StatusDownload::request_code)
        return;
    const int offset = quint8(dat.at(2)) | quint8(dat.at(3)) << 8;
    const int count = quint8(dat.at(4));
    fuzz::require(count > 0 && count <= StatusDownload::chunk_max, "status chunk of 1 to 60 bytes");
    fuzz::require(offset + count <= StatusRecord::size, "status chunk inside the record");
}

void check_page_lists()
{
    fuzz::require(stand_ins->pages[1].paramlist.toStringList().size() == 8, "eight parameters");
    fuzz::require(stand_ins->pages[2].statusinfo.toStringList().size() == 8, "eight status texts");
}

// The answer readers on their own, on bytes of any length.
void read_answer_alone(const QByteArray &answer)
{
    StatusDownload download;
    download.take_answer(answer);
    fuzz::require(download.received() <= StatusRecord::size, "status download inside the record");
    fuzz::require(download.record().bytes().size() == StatusRecord::size, "status record keeps its size");
    CalibrationCommand::is_end(answer);
    ParameterCommand::is_success(answer);
    fuzz::require(SyncPayloads::model_name(answer).size() <= qMax(0, answer.size() - 2), "model name inside the answer");
    fuzz::require(ModuleVersions::Texts::from_block(answer).rows().size() == 3, "version texts of three rows");
    const StatusRecord record(answer);
    fuzz::require(record.status_texts().size() == 8 && record.parameter_texts().size() == 8, "record texts");
}

void open_page(AppIoModule &module, int id)
{
    QObject *page = id < 4 ? &stand_ins->pages[id] : nullptr;
    module.on_menu_page_create(id, QVariant::fromValue(page));
}

void close_pages(AppIoModule &module)
{
    for (PageStandIn &page : stand_ins->pages)
        emit page.selfDelete();
    module.on_menu_page_destory();
}

void calibration_event(int what)
{
    PageStandIn &page = stand_ins->pages[3];
    if (what & 1) {
        emit page.start_calibration();
        return;
    }
    for (PageCalibration *calibration : page.findChildren<PageCalibration *>())
        calibration->on_run_tick_trigger();
}

// An update's ending as the engine reports it: any code, any state, the
// text from the input.
UpdateOutcome outcome_of(int argument, const QByteArray &data)
{
    UpdateOutcome outcome;
    outcome.code = argument % (UpdateOutcome::stopped + 1);
    outcome.state = UpdateOutcome::ModuleState(argument % 5);
    outcome.found_in_boot_loader = argument & 0x80;
    outcome.text = QString::fromLatin1(data);
    return outcome;
}

void run_event(AppIoModule &module, quint8 event, const QByteArray &data)
{
    const int argument = data.isEmpty() ? 0 : quint8(data.at(0));
    switch (event % 10) {
    case 0:
        // A tick comes only from the running synchronisation timer.
        if (module.tick_interval_ms() > 0)
            module.on_app_workhandle();
        break;
    case 1: module.on_app_data_in(data); break;
    case 2: module.on_app_tag00_in(data); break;
    case 3: module.dev_sync(); break;
    case 4: module.on_ui_param_cfg(argument % 4); break;
    case 5: open_page(module, argument % 5); break;
    case 6: close_pages(module); break;
    case 7: module.on_firmware_proc(uchar(argument)); break;
    case 8: calibration_event(argument); break;
    default: module.on_update_outcome(outcome_of(argument, data)); break;
    }
}

// Run after each input, so that an input leaves nothing behind: state kept
// from one input to the next would make runs depend on their order, and
// memory it holds would look like a leak to libFuzzer, which then runs the
// input again under a full leak check.
void reset_stand_ins()
{
    stand_ins->module_type->setProperty("txt", QString());
    for (PageStandIn &page : stand_ins->pages)
        page.reset();
    qDeleteAll(stand_ins->pages[3].findChildren<PageCalibration *>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start_application<QGuiApplication>(argc, argv);
    stand_ins = new StandIns;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        AppIoModule module(&stand_ins->window);
        // Service log lines are built and written, into nothing.
        module.set_service_log(QString(), QString(), QStringLiteral("/dev/null"));
        QObject::connect(&module, &AppIoModule::app_data_out, &check_request);
        QObject::connect(&module, &AppIoModule::app_tag00_out, [](const QByteArray &dat) {
            fuzz::require(dat.size() == 1 && (dat.at(0) == '\0' || dat.at(0) == '\1'), "info query of one byte");
        });
        fuzz::Pieces pieces(data, size);
        QByteArray piece;
        bool flag = false;
        while (pieces.next(piece, flag)) {
            const quint8 event = piece.isEmpty() ? 0 : quint8(piece.at(0));
            const QByteArray answer = piece.mid(1);
            run_event(module, event, answer);
            if (flag)
                read_answer_alone(answer);
            check_page_lists();
        }
        close_pages(module);
    }
    reset_stand_ins();
    return 0;
}

#include "fuzz_module.moc"
