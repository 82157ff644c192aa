#include "firmware/UpdateOutcome.h"

#include "firmware/FirmwareRunCheck.h"
#include "firmware/FirmwareUpdate.h"

#include <QCoreApplication>

QString UpdateOutcome::state_name(ModuleState state)
{
    switch (state) {
    case ModuleState::new_image: return QStringLiteral("new_image");
    case ModuleState::earlier_application: return QStringLiteral("earlier_application");
    case ModuleState::boot_loader: return QStringLiteral("boot_loader");
    case ModuleState::installed_unconfirmed: return QStringLiteral("installed_unconfirmed");
    case ModuleState::unknown: return QStringLiteral("unknown");
    }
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

QString UpdateOutcome::advice() const
{
    // A failed port and a stop on request say what happened themselves.
    const bool line_or_user = code == port_open_failed || code == port_failed || code == stopped;
    const bool module_answered = !identity.isEmpty() || !module_block.isEmpty() || model_told;
    if (succeeded() || line_or_user || module_answered)
        return QString();
    return QCoreApplication::translate("UpdateOutcome", "请检查串口、接线和模块电源");
}

QString UpdateOutcome::code_text(int code)
{
    switch (code) {
    case success: return QCoreApplication::translate("UpdateOutcome", "升级成功");
    case port_open_failed: return QCoreApplication::translate("UpdateOutcome", "通讯口打开失败");
    case port_failed: return QCoreApplication::translate("UpdateOutcome", "通讯口异常!");
    case no_answer: return QCoreApplication::translate("UpdateOutcome", "模块未响应");
    case model_mismatch: return QCoreApplication::translate("UpdateOutcome", "当前固件不匹配!");
    case refused: return QCoreApplication::translate("UpdateOutcome", "配置失败,请重试!");
    case firmware_not_running: return FirmwareRunCheck::failure_text();
    case stopped: return QCoreApplication::translate("UpdateOutcome", "升级已中断");
    default: return FirmwareUpdate::error_text(quint8(code));
    }
}
