/*
 * Turns the codes and states of an outcome into words: fixed names for records, translated
 * sentences for the user and short English meanings for the exit status list. The codes go through
 * one table indexed by the code itself, with a bounds check in front of it, while the states are
 * handled by switches. Translation happens at the time of the call, so the texts follow the
 * translator installed then.
 */
#include "firmware/UpdateOutcome.h"

#include <QCoreApplication>

#include <iterator>

// These names are not translated, so whatever reads them sees the same word in any user language;
// state_text() is the version for people.
QString UpdateOutcome::state_name(ModuleState state)
{
    switch (state) {
    case ModuleState::new_image: return QStringLiteral("new_image");
    case ModuleState::earlier_application: return QStringLiteral("earlier_application");
    case ModuleState::boot_loader: return QStringLiteral("boot_loader");
    case ModuleState::installed_unconfirmed: return QStringLiteral("installed_unconfirmed");
    case ModuleState::unknown: return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return QStringLiteral("unknown");
}

QString UpdateOutcome::state_text(ModuleState state)
{
    switch (state) {
    case ModuleState::new_image: return QCoreApplication::translate("UpdateOutcome", "模块运行新固件");
    case ModuleState::earlier_application:
        return QCoreApplication::translate("UpdateOutcome", "模块仍运行原来的程序，未作改动");
    case ModuleState::boot_loader:
        return QCoreApplication::translate("UpdateOutcome", "模块停留在引导程序中，请用该型号的固件重新升级");
    case ModuleState::installed_unconfirmed:
        return QCoreApplication::translate("UpdateOutcome", "固件已写入，模块可能已运行新固件，请重新连接检查");
    case ModuleState::unknown: return QCoreApplication::translate("UpdateOutcome", "模块状态未知，请重新连接检查");
    }
    return QString();
}

// Gives the hint only if the run failed, the port itself was not the cause, no stop was asked for
// and the module never answered.
QString UpdateOutcome::advice() const
{
    // A failed port and a stop on request say what happened themselves.
    const bool line_or_user = code == port_open_failed || code == port_failed || code == stopped;
    // One answer of any kind is proof that port, cable and power work, so a single filled fact is
    // enough to hold the hint back.
    const bool module_answered = !identity.isEmpty() || !module_block.isEmpty() || model_told;
    if (succeeded() || line_or_user || module_answered)
        return QString();
    return QCoreApplication::translate("UpdateOutcome", "请检查串口、接线和模块电源");
}

namespace {

// The one table of the outcome codes: the user's text (a source text of the
// translations) and, for the command line's list of exit statuses, what the
// code means in a few English words; in the order of the codes.
struct CodeEntry
{
    // Holds the untranslated source text, which also serves as the key for the lookup in
    // code_text().
    const char *text;
    const char *meaning;
};
// A row's position is its code, so a new code needs its row at the same place. QT_TRANSLATE_NOOP
// only marks a text for the translation tools and leaves the literal as it is, which is what lets
// the table be constexpr.
constexpr CodeEntry code_table[] = {
    {QT_TRANSLATE_NOOP("UpdateOutcome", "升级成功"), "success"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "获取MAC标签失败"), "the module did not give its identity"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "BIN文件大小异常"), "image file missing"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "BIN文件打开异常"), "image file cannot be opened"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "BIN文件未知"), "not an application image"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "进入升级模式失败"), "boot-in not confirmed"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "开始升级失败"), "start not confirmed"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "发送升级包数据失败"), "packet transfer failed"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "结束升级失败"), "end not confirmed"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "版本查询未响应"), "version query unanswered"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "通讯口打开异常!"),
     "the port cannot be opened (also: it is in use by another program)"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "通讯口异常!"), "the port failed while in use (e.g. the adapter was pulled)"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "模块未响应"),
     "the module left a request unanswered (scan: no module answered)"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "当前固件不匹配!"),
     "the image is for another model, or the module is in its boot loader and cannot tell its model "
     "(see --force), there is no image for the module's model, or the module is of the wrong kind"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "配置失败,请重试!"), "the module refused a parameter command"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "新固件未运行!"),
     "after an update the module did not come back running the image within 15 s"},
    {QT_TRANSLATE_NOOP("UpdateOutcome", "升级已中断"), "stopped on request"},
};
// With last_code 16 the table must have 17 rows. This catches a missing or extra row, but not two
// rows that changed places.
static_assert(std::size(code_table) == UpdateOutcome::last_code + 1, "one entry per code");

const CodeEntry *code_entry(int code)
{
    // Code 16 gives the last row; -1 and 17 give null, so callers must test the result before
    // using it.
    return code >= UpdateOutcome::success && code <= UpdateOutcome::last_code ? &code_table[code] : nullptr;
}

}  // namespace

// Works for any int, so a caller need not check the code first.
QString UpdateOutcome::code_text(int code)
{
    const CodeEntry *entry = code_entry(code);
    // A code no table row defines still gets a line of its own.
    return entry ? QCoreApplication::translate("UpdateOutcome", entry->text) : unknown_code_text(code);
}

QString UpdateOutcome::unknown_code_text(int code)
{
    // The number is put in after translation, so a single source text serves all unknown codes; 42
    // appears as 42 in the sentence.
    return QCoreApplication::translate("UpdateOutcome", "未知升级错误%1").arg(code);
}

// Unlike code_text(), this does not go through the translator and has no substitute for an unknown
// code, so an empty result tells that the table has no such row.
QString UpdateOutcome::code_meaning(int code)
{
    const CodeEntry *entry = code_entry(code);
    return entry ? QString::fromUtf8(entry->meaning) : QString();
}
